#pragma once
// Shortcuts as a Linux desktop starts them: XDG desktop entries (.desktop launchers,
// Desktop Entry Specification 1.0) in the desktop folder and in the applications
// menu. A launcher starts one program with its working folder, shows the program's
// icon when the installation has one, and hides itself when its program is missing
// (TryExec). A Start-menu group is a menu folder: a menu file that gathers the
// launchers of the group's category under the group's name.

#include <string>
#include <string_view>

namespace platform {

struct DesktopLauncher {
  std::string name;           // what the desktop shows (GBK)
  std::string program;        // the program it starts (Windows form, GBK)
  std::string workingFolder;  // Windows form, GBK
  std::string category;       // the group's menu category ("X-..."), "" for none
};

// The text of the launcher's file (UTF-8). The program is quoted as the Exec key
// wants it, so that blanks, quotes, "$" or "%" in its path stay part of it.
std::string DesktopEntryText(const DesktopLauncher& launcher);

// Saves the launcher as the file at `fileWinPath`, replacing an existing one, as an
// executable file (desktops start only trusted, executable launchers from the
// desktop folder); false (reason in errno) when it cannot be written.
bool SaveDesktopLauncher(std::string_view fileWinPath, const DesktopLauncher& launcher);

// The menu folder named `groupName` (GBK) that shows the launchers of `category`:
// `menuFileWinPath` (an applications-merged menu file) and `directoryFileWinPath`
// (its .directory entry, whose file name the menu names). False when either cannot
// be written.
bool SaveMenuFolder(std::string_view menuFileWinPath, std::string_view directoryFileWinPath,
                    const std::string& groupName, const std::string& category);

// The shell's notification that file associations changed. Nothing on Linux holds
// them for the programs, so there is nobody to tell.
inline void NotifyAssociationsChanged() {}

}  // namespace platform
