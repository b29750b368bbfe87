#pragma once
// ShellEntries: the release's shortcuts on the desktop and in the Start menu and its
// uninstall entry, written by the update in place of the older release's.
//
// The desktop folder D and the Start-menu folder S are the current user's shell
// folders in the key store of the installation ("DeskTop" and "Start Menu" under
// Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders), read anew by every
// routine. A value missing from the store reads as the desktop's own folder (the XDG
// user folder, else ~/Desktop) and as a Start menu of the suite
// ($XDG_DATA_HOME/retiree-suite/Start Menu, made with its "程序" folder). A value that
// is empty names no folder: the files under it are skipped rather than written at the
// root of the file system.
//
// Shortcuts point at the installed files of the installation folder; a desktop shortcut
// that cannot be written (no desktop folder) is named to the caller, a Start-menu
// shortcut or group folder that cannot be written or removed is passed over. The
// uninstall entry throws UpdateError when the key store cannot be read or written.

#include <string>

namespace updater {

class ShellEntries {
 public:
  // `registryStore`: the key store file (platform::WinRegistry::StorePath of the
  // installation).
  explicit ShellEntries(std::string registryStore);

  // Deletes the older release's five shortcuts and then its program group folder
  // (which stays when something else is left in it).
  void RemoveOldShortcuts() const;
  // The three shortcut writers; `folder` is the installation folder without a
  // trailing "\". Each gives the name of its desktop shortcut when that could not be
  // written, "" otherwise.
  std::string WriteMainShortcuts(const std::string& folder) const;
  std::string WriteStatisticsShortcuts(const std::string& folder) const;
  std::string WriteUninstallShortcut(const std::string& folder) const;
  // The release's uninstall entry, the older one's removed.
  void WriteUninstallEntry(const std::string& folder) const;

  // The shell folders as the routines read them (D, S).
  std::string DesktopFolder() const;
  std::string StartMenuFolder() const;

 private:
  struct ShellFolders {
    std::string desktop, startMenu;
  };
  ShellFolders ReadShellFolders() const;
  // Saves the link under the desktop (when `desktopName` is not empty) and in the
  // release's program group; the desktop name when that link could not be saved.
  std::string WriteShortcut(const std::string& target, const std::string& workingFolder, const std::string& desktopName,
                     const std::string& groupName) const;

  std::string registryStore_;
};

}  // namespace updater
