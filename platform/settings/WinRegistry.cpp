/*
 * Presents registry-style keys and values on top of a sectioned key store. Key operations turn a
 * root and path into one section name through SectionName, so differently delimited spellings of a
 * path meet in the same section. Edits change only the loaded store in memory; they last beyond
 * the process once Save succeeds.
 */
#include "platform/settings/WinRegistry.h"

#include <vector>

#include "platform/files/FolderTree.h"
#include "platform/files/WinPath.h"
#include "platform/text/Gbk.h"

namespace platform {

WinRegistry::WinRegistry(std::string storeWinPath) : store_(std::move(storeWinPath)) {}

std::string WinRegistry::StorePath(std::string_view installFolder) {
  return JoinWinPath(JoinWinPath(installFolder, "config"), "registry.ini");
}

bool WinRegistry::Load() { return store_.Load(); }

// Strips delimiters at both ends only: "\SOFTWARE\App\" under LocalMachine becomes
// "HKEY_LOCAL_MACHINE\SOFTWARE\App", and an empty key names the root itself.
std::string WinRegistry::SectionName(RegistryRoot root, std::string_view key) {
  while (!key.empty() && IsPathDelimiter(key.front())) key.remove_prefix(1);
  while (!key.empty() && IsPathDelimiter(key.back())) key.remove_suffix(1);
  std::string name = root == RegistryRoot::CurrentUser ? "HKEY_CURRENT_USER" : "HKEY_LOCAL_MACHINE";
  if (!key.empty()) name += "\\" + std::string(key);
  return name;
}

bool WinRegistry::KeyExists(RegistryRoot root, std::string_view key) const {
  return store_.SectionExists(SectionName(root, key));
}

bool WinRegistry::CreateKey(RegistryRoot root, std::string_view key) {
  return store_.AddSection(SectionName(root, key));
}

std::optional<std::string> WinRegistry::ReadString(RegistryRoot root, std::string_view key,
                                                   std::string_view name) const {
  const std::string section = SectionName(root, key);
  // Tested separately so that a value stored as empty text returns "" rather than nullopt.
  if (!store_.ValueExists(section, name)) return std::nullopt;
  return store_.ReadString(section, name, "");
}

bool WinRegistry::WriteString(RegistryRoot root, std::string_view key, std::string_view name,
                              std::string_view value) {
  return store_.WriteString(SectionName(root, key), name, value);
}

bool WinRegistry::RenameValue(RegistryRoot root, std::string_view key, std::string_view from, std::string_view to) {
  const std::string section = SectionName(root, key);
  if (!store_.ValueExists(section, from) || store_.ValueExists(section, to)) return false;
  const std::string value = store_.ReadString(section, from, "");
  // The new name is written before the old one goes, so a refused write leaves `from` in place.
  if (!store_.WriteString(section, to, value)) return false;
  store_.DeleteKey(section, from);
  return true;
}

bool WinRegistry::DeleteKey(RegistryRoot root, std::string_view key) {
  const std::string section = SectionName(root, key);
  if (!store_.SectionExists(section)) return false;
  // The closing "\" limits the match to real subkeys: deleting "SOFTWARE\App" leaves
  // "SOFTWARE\App2" alone.
  const std::string subkeyPrefix = GbkUpperAscii(section + "\\");
  for (const std::string& name : store_.ReadSections()) {
    if (GbkUpperAscii(name).starts_with(subkeyPrefix)) store_.EraseSection(name);
  }
  store_.EraseSection(section);
  return true;
}

bool WinRegistry::Save() {
  // The folder must exist before the store can be written into it.
  if (!ForceFolders(ExtractFileDir(store_.Path()))) return false;
  return store_.Save();
}

}  // namespace platform
