#pragma once
// WinRegistry: the registry keys the programs read and write, kept in a key store file
// of the installation (config\registry.ini) in place of a system registry. Each key is
// one section named by its root and its path
// ("HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall"), its
// values are the section's keys; key paths and value names match without regard to
// ASCII case, and a key's subkeys are the sections whose names continue its own after
// a "\". Changes are made in memory and saved whole with Save, which writes the store
// aside and renames it over the old one, so a failed save keeps the old store.

#include <optional>
#include <string>
#include <string_view>

#include "platform/settings/IniFile.h"

namespace platform {

enum class RegistryRoot { CurrentUser, LocalMachine };

class WinRegistry {
 public:
  // `storeWinPath`: the store file (see StorePath). Nothing is read until Load.
  explicit WinRegistry(std::string storeWinPath);

  // The store of the installation in `installFolder` (Windows form).
  static std::string StorePath(std::string_view installFolder);

  // Reads the store; a missing store holds no key (true); false (reason in errno) when
  // it exists but cannot be read.
  bool Load();

  // Key paths may start and end with "\" ("\SOFTWARE\...\Uninstall\").
  bool KeyExists(RegistryRoot root, std::string_view key) const;
  // Opens the key, creating it when missing; false for a path the store cannot hold.
  bool CreateKey(RegistryRoot root, std::string_view key);
  // The text value, nothing when the key or the value is missing.
  std::optional<std::string> ReadString(RegistryRoot root, std::string_view key, std::string_view name) const;
  // Writes the value, creating the key when missing; false for a name or text the store
  // cannot hold.
  bool WriteString(RegistryRoot root, std::string_view key, std::string_view name, std::string_view value);
  // Gives the value `from` the name `to`; nothing happens (false) when there is no
  // value `from` or a value `to` exists already.
  bool RenameValue(RegistryRoot root, std::string_view key, std::string_view from, std::string_view to);
  // Deletes the key with every subkey under it; false when the key did not exist.
  bool DeleteKey(RegistryRoot root, std::string_view key);

  // Writes the store, making its folder when missing; false (reason in errno) when that
  // fails, the old store then being untouched.
  bool Save();

 private:
  static std::string SectionName(RegistryRoot root, std::string_view key);

  IniFile store_;
};

}  // namespace platform
