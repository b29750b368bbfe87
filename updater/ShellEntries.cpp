/*
 * Moves an installation's shortcuts and its uninstall entry from the 2014 names to the 2015 ones.
 * Folders come from the registry store, or from the user's XDG settings where the store has no
 * value; ReadShellFolders makes that choice for the other methods. The shortcut writers all go
 * through WriteShortcut, which returns the name of a desktop launcher it could not save. Only
 * WriteUninstallEntry changes the store, and it reports failure by throwing.
 */
#include "updater/ShellEntries.h"

#include <cstdlib>
#include <fstream>
#include <optional>

#include "platform/files/FolderTree.h"
#include "platform/text/Gbk.h"
#include "platform/system/ProgramStart.h"
#include "platform/system/DesktopLauncher.h"
#include "platform/files/WinFile.h"
#include "platform/files/WinPath.h"
#include "platform/settings/WinRegistry.h"
#include "updater/UpdateError.h"

namespace updater {
namespace {

constexpr const char* kShellFoldersKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
// Ends in a backslash so that a program's key name can be appended directly.
constexpr const char* kUninstallKey = "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  return home != nullptr ? home : "";
}

std::string DataHome() {
  // A variable that is set but empty counts as unset, as the XDG base directory rules ask.
  const char* data = std::getenv("XDG_DATA_HOME");
  return data != nullptr && *data != '\0' ? std::string(data) : HomeFolder() + "/.local/share";
}

std::string ConfigHome() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  return config != nullptr && *config != '\0' ? std::string(config) : HomeFolder() + "/.config";
}

// XDG_DESKTOP_DIR of the user's user-dirs.dirs ("$HOME/..." or an absolute path).
std::optional<std::string> XdgDesktopFolder() {
  const std::string file = ConfigHome() + "/user-dirs.dirs";
  // When the file is missing the first getline fails, so the function returns nothing and the
  // caller falls back to "Desktop" in the home folder.
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    // The prefix test runs first and proves the line is not empty, which back() requires.
    if (!line.starts_with("XDG_DESKTOP_DIR=\"") || line.back() != '"') continue;
    // The prefix is 17 characters long and the closing quote is one more.
    // XDG_DESKTOP_DIR="$HOME/Desk" has 28 characters, so 10 are taken: $HOME/Desk.
    std::string value = line.substr(17, line.size() - 18);
    if (value.starts_with("$HOME")) value = HomeFolder() + value.substr(5);
    // A value that is still not absolute is passed over and the search goes on with the next line.
    if (value.starts_with("/")) return value;
  }
  return std::nullopt;
}

std::string DefaultDesktop() {
  return platform::LinuxPathToWin(XdgDesktopFolder().value_or(HomeFolder() + "/Desktop"));
}

// The desktop's applications menu, made when missing.
std::string DefaultPrograms() {
  const std::string folder = platform::LinuxPathToWin(DataHome() + "/applications");
  platform::ForceFolders(folder);
  return folder;
}

constexpr const char* kGroupName = "Tovusys2015";
constexpr const char* kGroupCategory = "X-Tovusys2015";

bool IsFolder(const std::string& winPath) {
  const int32_t attributes = platform::WinGetFileAttributes(winPath);
  // Negative values must be ruled out before the bit test: -1, for instance, has every bit set and
  // would pass as a folder.
  return attributes >= 0 && (attributes & platform::kFileAttributeDirectory) != 0;
}

std::string GroupFolder(const std::string& programs, const char* release) {
  return programs + "\\Tovusys" + release;
}

// An empty desktop or group leaves its part out of the sentence, so the text names only places
// that are in use.
std::string LinuxRemoval(const std::string& folder, const std::string& desktop, const std::string& group) {
  std::string text = "在 Linux 上卸载：删除安装文件夹 " + platform::WinPathToLinux(folder);
  if (!desktop.empty()) text += "，桌面文件夹 " + platform::WinPathToLinux(desktop) + " 中的 Tovusys2015 启动器";
  if (!group.empty()) text += "，以及菜单文件夹 " + platform::WinPathToLinux(group);
  return platform::Gbk(text);
}

std::string StoreError() { return platform::Gbk("无法写入注册表"); }

}  // namespace

ShellEntries::ShellEntries(std::string registryStore) : registryStore_(std::move(registryStore)) {}

// Not a pure read: without a "Start Menu" value, DefaultPrograms creates the applications folder.
ShellEntries::ShellFolders ShellEntries::ReadShellFolders() const {
  platform::WinRegistry registry(registryStore_);
  registry.Load();  // an unreadable store has no values: the defaults hold
  const auto desktop = registry.ReadString(platform::RegistryRoot::CurrentUser, kShellFoldersKey, "DeskTop");
  const auto startMenu = registry.ReadString(platform::RegistryRoot::CurrentUser, kShellFoldersKey, "Start Menu");
  // A desktop value that is present but empty is kept as empty, which the callers take as no
  // desktop; only a missing value brings the default.
  ShellFolders folders{desktop ? *desktop : DefaultDesktop(), ""};
  // Three cases: a missing value means the desktop's own menu and sets desktopMenu, an empty value
  // leaves programs empty so that no menu entries are written, and another value is a Start menu
  // whose programs subfolder is used.
  if (!startMenu) {
    folders.programs = DefaultPrograms();
    folders.desktopMenu = true;
  } else if (!startMenu->empty()) {
    folders.programs = *startMenu + platform::Gbk("\\程序");
  }
  return folders;
}

std::string ShellEntries::DesktopFolder() const { return ReadShellFolders().desktop; }
std::string ShellEntries::ProgramsFolder() const { return ReadShellFolders().programs; }

void ShellEntries::RemoveOldShortcuts() const {
  const ShellFolders folders = ReadShellFolders();
  // With no programs folder this would be a path at the root, so each use below is guarded by the
  // same test.
  const std::string group = GroupFolder(folders.programs, "2014");
  std::vector<std::string> files;
  if (!folders.desktop.empty()) {
    files.push_back(folders.desktop + "\\Tovusys2014.lnk");
    files.push_back(folders.desktop + platform::Gbk("\\统计汇总系统Winzur 2014.lnk"));
  }
  if (!folders.programs.empty()) {
    files.push_back(group + platform::Gbk("\\卸载 Tovusys2014.lnk"));
    files.push_back(group + "\\Tovusys2014.lnk");
    files.push_back(group + platform::Gbk("\\统计汇总系统Winzur2014.lnk"));
  }
  // Results are not looked at, so one missing shortcut does not keep the others from being
  // deleted.
  for (const std::string& file : files) platform::WinDeleteFile(file);
  // Removed only when the deletes left it empty.
  if (!folders.programs.empty()) platform::WinRemoveDirectory(group);
}

std::string ShellEntries::WriteShortcut(const std::string& target, const std::string& workingFolder,
                                        const std::string& desktopName, const std::string& groupName) const {
  const ShellFolders folders = ReadShellFolders();
  std::string missed;
  // An empty desktopName asks for a menu entry only and can never be reported as missed.
  if (!desktopName.empty()) {
    // The desktop folder must already exist; it is not created here, and its absence counts as a
    // missed launcher.
    const bool saved = !folders.desktop.empty() && IsFolder(folders.desktop) &&
                       platform::SaveDesktopLauncher(folders.desktop + "\\" + desktopName + ".desktop",
                                                     {desktopName, target, workingFolder, ""});
    if (!saved) missed = desktopName + ".desktop";
  }
  if (folders.programs.empty()) return missed;
  const std::string group = GroupFolder(folders.programs, "2015");
  // One level: the Start menu's program folder must exist already.
  if (!IsFolder(group)) platform::WinCreateDirectory(group);
  // Unlike the desktop launcher, this one carries the group's category, the same one given to
  // SaveMenuFolder below. A failure here is not part of the returned name.
  platform::SaveDesktopLauncher(group + "\\" + groupName + ".desktop", {groupName, target, workingFolder, kGroupCategory});
  // Only the default applications folder needs a menu description; a Start menu folder taken from
  // the store shows its group as a subfolder.
  if (folders.desktopMenu) {
    const std::string menus = platform::LinuxPathToWin(ConfigHome() + "/menus/applications-merged");
    const std::string directories = platform::LinuxPathToWin(DataHome() + "/desktop-directories");
    // Both folders are needed, since the menu and its directory entry are saved as a pair.
    if (platform::ForceFolders(menus) && platform::ForceFolders(directories)) {
      platform::SaveMenuFolder(menus + "\\" + kGroupName + ".menu", directories + "\\" + kGroupName + ".directory",
                               kGroupName, kGroupCategory);
    }
  }
  return missed;
}

std::string ShellEntries::WriteMainShortcuts(const std::string& folder) const {
  return WriteShortcut(folder + "\\" + platform::InstalledProgramName("Tovu2015.exe"), folder + "\\", "Tovusys2015",
                       "Tovusys2015");
}

std::string ShellEntries::WriteStatisticsShortcuts(const std::string& folder) const {
  return WriteShortcut(folder + "\\" + platform::InstalledProgramName("WinZUR.exe"), folder + "\\",
                       platform::Gbk("统计汇总系统Winzur 2015"), platform::Gbk("统计汇总系统Winzur2015"));
}

std::string ShellEntries::WriteUninstallShortcut(const std::string& folder) const {
  // With no desktop name given, the result is always empty.
  return WriteShortcut(folder + "\\Unwise.exe", folder + "\\", "", platform::Gbk("卸载 Tovusys2015"));
}

void ShellEntries::WriteUninstallEntry(const std::string& folder) const {
  using platform::RegistryRoot;
  platform::WinRegistry registry(registryStore_);
  // A store that cannot be loaded stops the work before any change, whereas ReadShellFolders
  // carries on with defaults.
  if (!registry.Load()) throw UpdateError(StoreError());
  const std::string key2014 = std::string(kUninstallKey) + "Tovusys2014";
  const std::string key2015 = std::string(kUninstallKey) + "Tovusys2015";
  const ShellFolders folders = ReadShellFolders();
  const std::string group = folders.programs.empty() ? "" : GroupFolder(folders.programs, "2015");
  // Quoted, so that a folder with blanks stays one argument.
  const std::string command = "\"" + folder + "\\UNWISE.EXE\" \"" + folder + "\\INSTALL.LOG\"";
  if (!registry.CreateKey(RegistryRoot::LocalMachine, kUninstallKey)) throw UpdateError(StoreError());
  registry.RenameValue(RegistryRoot::LocalMachine, kUninstallKey, "Tovusys2014", "Tovusys2015");  // when there is one
  // The first failed write ends the chain and throws before Save is reached.
  if (!registry.WriteString(RegistryRoot::LocalMachine, key2015, "DisplayName", "Tovusys2015") ||
      !registry.WriteString(RegistryRoot::LocalMachine, key2015, "UninstallString", command) ||
      !registry.WriteString(RegistryRoot::LocalMachine, key2015, "Comments", LinuxRemoval(folder, folders.desktop, group))) {
    throw UpdateError(StoreError());
  }
  // The old key goes only after the new values have been written.
  registry.DeleteKey(RegistryRoot::LocalMachine, key2014);
  // One save: the store holds the whole entry or the old one.
  if (!registry.Save()) throw UpdateError(StoreError());
}

}  // namespace updater
