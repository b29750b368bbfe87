#pragma once
// ShellEntries: the release's shortcuts on the desktop and in the Start menu and its
// uninstall entry, written by the update in place of the older release's.
//
// The shortcuts are launchers a Linux desktop starts (XDG .desktop files, see
// platform/system/DesktopLauncher.h). The desktop folder D is the current user's "DeskTop"
// shell folder in the key store of the installation (under the key
// Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders), else the desktop's own folder (the
// XDG user folder, else ~/Desktop). The Start menu's program folder is the key
// store's "Start Menu" + "\程序", else the desktop's applications menu
// ($XDG_DATA_HOME/applications); the release's program group is its subfolder
// Tovusys2015, and in the desktop's own menu also a menu folder of that name
// ($XDG_CONFIG_HOME/menus/applications-merged, $XDG_DATA_HOME/desktop-directories)
// that gathers the group's launchers. A value that is empty names no folder: the
// files under it are skipped rather than written at the root of the file system.
// Every routine reads the folders anew.
//
// Launchers start the installed files of the installation folder; a desktop launcher
// that cannot be written (no desktop folder) is named to the caller, a menu launcher or
// group folder that cannot be written or removed is passed over. The
// uninstall entry throws UpdateError when the key store cannot be read or written.

#include <string>

namespace updater {

class ShellEntries {
 public:
  // `registryStore`: the key store file (platform::WinRegistry::StorePath of the
  // installation).
  explicit ShellEntries(std::string registryStore);

  // Deletes the older release's five shortcuts (Windows shortcut files, .lnk) and
  // then its program group folder (which stays when something else is left in it).
  void RemoveOldShortcuts() const;
  // The three shortcut writers; `folder` is the installation folder without a
  // trailing "\". Each gives the name of its desktop launcher when that could not be
  // written, "" otherwise.
  std::string WriteMainShortcuts(const std::string& folder) const;
  std::string WriteStatisticsShortcuts(const std::string& folder) const;
  std::string WriteUninstallShortcut(const std::string& folder) const;
  // The release's uninstall entry, the older one's removed. Beside the uninstaller's
  // command it names, in "Comments", how the installation is removed on Linux.
  void WriteUninstallEntry(const std::string& folder) const;

  // The shell folders as the routines read them: D, and the Start menu's program
  // folder.
  std::string DesktopFolder() const;
  std::string ProgramsFolder() const;

 private:
  struct ShellFolders {
    std::string desktop, programs;
    bool desktopMenu = false;  // the programs folder is the desktop's own applications menu
  };
  ShellFolders ReadShellFolders() const;
  // Saves the launcher named `desktopName` on the desktop (when not empty) and the one
  // named `groupName` in the release's program group; the desktop name when that
  // launcher could not be saved.
  std::string WriteShortcut(const std::string& target, const std::string& workingFolder, const std::string& desktopName,
                     const std::string& groupName) const;

  std::string registryStore_;
};

}  // namespace updater
