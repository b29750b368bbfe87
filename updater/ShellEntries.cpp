#include "updater/ShellEntries.h"

#include <cstdlib>
#include <fstream>
#include <optional>

#include "platform/FolderTree.h"
#include "platform/Gbk.h"
#include "platform/ProgramStart.h"
#include "platform/ShellLink.h"
#include "platform/WinFile.h"
#include "platform/WinPath.h"
#include "platform/WinRegistry.h"
#include "updater/UpdateError.h"

namespace updater {
namespace {

constexpr const char* kShellFoldersKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
constexpr const char* kUninstallKey = "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  return home != nullptr ? home : "";
}

// XDG_DESKTOP_DIR of the user's user-dirs.dirs ("$HOME/..." or an absolute path).
std::optional<std::string> XdgDesktopFolder() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const std::string file = (config != nullptr && *config != '\0' ? std::string(config) : HomeFolder() + "/.config") +
                           "/user-dirs.dirs";
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.starts_with("XDG_DESKTOP_DIR=\"") || line.back() != '"') continue;
    std::string value = line.substr(17, line.size() - 18);
    if (value.starts_with("$HOME")) value = HomeFolder() + value.substr(5);
    if (value.starts_with("/")) return value;
  }
  return std::nullopt;
}

std::string DefaultDesktop() {
  return platform::LinuxPathToWin(XdgDesktopFolder().value_or(HomeFolder() + "/Desktop"));
}

std::string DefaultStartMenu() {
  const char* data = std::getenv("XDG_DATA_HOME");
  const std::string base = data != nullptr && *data != '\0' ? std::string(data) : HomeFolder() + "/.local/share";
  const std::string folder = platform::LinuxPathToWin(base + "/retiree-suite/Start Menu");
  platform::ForceFolders(platform::JoinWinPath(folder, platform::Gbk("程序")));
  return folder;
}

bool IsFolder(const std::string& winPath) {
  const int32_t attributes = platform::WinGetFileAttributes(winPath);
  return attributes >= 0 && (attributes & platform::kFileAttributeDirectory) != 0;
}

std::string GroupFolder(const std::string& startMenu, const char* release) {
  return startMenu + platform::Gbk("\\程序\\Tovusys") + release;
}

std::string StoreError() { return platform::Gbk("无法写入注册表"); }

}  // namespace

ShellEntries::ShellEntries(std::string registryStore) : registryStore_(std::move(registryStore)) {}

ShellEntries::ShellFolders ShellEntries::ReadShellFolders() const {
  platform::WinRegistry registry(registryStore_);
  registry.Load();  // an unreadable store has no values: the defaults hold
  const auto desktop = registry.ReadString(platform::RegistryRoot::CurrentUser, kShellFoldersKey, "DeskTop");
  const auto startMenu = registry.ReadString(platform::RegistryRoot::CurrentUser, kShellFoldersKey, "Start Menu");
  return {desktop ? *desktop : DefaultDesktop(), startMenu ? *startMenu : DefaultStartMenu()};
}

std::string ShellEntries::DesktopFolder() const { return ReadShellFolders().desktop; }
std::string ShellEntries::StartMenuFolder() const { return ReadShellFolders().startMenu; }

void ShellEntries::RemoveOldShortcuts() const {
  const ShellFolders folders = ReadShellFolders();
  const std::string group = GroupFolder(folders.startMenu, "2014");
  std::vector<std::string> files;
  if (!folders.desktop.empty()) {
    files.push_back(folders.desktop + "\\Tovusys2014.lnk");
    files.push_back(folders.desktop + platform::Gbk("\\统计汇总系统Winzur 2014.lnk"));
  }
  if (!folders.startMenu.empty()) {
    files.push_back(group + platform::Gbk("\\卸载 Tovusys2014.lnk"));
    files.push_back(group + "\\Tovusys2014.lnk");
    files.push_back(group + platform::Gbk("\\统计汇总系统Winzur2014.lnk"));
  }
  for (const std::string& file : files) platform::WinDeleteFile(file);
  // Removed only when the deletes left it empty.
  if (!folders.startMenu.empty()) platform::WinRemoveDirectory(group);
}

std::string ShellEntries::WriteShortcut(const std::string& target, const std::string& workingFolder,
                                        const std::string& desktopName, const std::string& groupName) const {
  const ShellFolders folders = ReadShellFolders();
  std::string missed;
  if (!desktopName.empty()) {
    const bool saved = !folders.desktop.empty() && IsFolder(folders.desktop) &&
                       platform::SaveShellLink(folders.desktop + "\\" + desktopName, target, workingFolder);
    if (!saved) missed = desktopName;
  }
  if (folders.startMenu.empty()) return missed;
  const std::string group = GroupFolder(folders.startMenu, "2015");
  // One level: the Start menu's program folder must exist already.
  if (!IsFolder(group)) platform::WinCreateDirectory(group);
  platform::SaveShellLink(group + "\\" + groupName, target, workingFolder);
  return missed;
}

std::string ShellEntries::WriteMainShortcuts(const std::string& folder) const {
  return WriteShortcut(folder + "\\" + platform::InstalledProgramName("Tovu2015.exe"), folder + "\\", "Tovusys2015.lnk",
                "Tovusys2015.lnk");
}

std::string ShellEntries::WriteStatisticsShortcuts(const std::string& folder) const {
  return WriteShortcut(folder + "\\" + platform::InstalledProgramName("WinZUR.exe"), folder + "\\",
                platform::Gbk("统计汇总系统Winzur 2015.lnk"), platform::Gbk("统计汇总系统Winzur2015.lnk"));
}

std::string ShellEntries::WriteUninstallShortcut(const std::string& folder) const {
  return WriteShortcut(folder + "\\Unwise.exe", folder + "\\", "", platform::Gbk("卸载 Tovusys2015.lnk"));
}

void ShellEntries::WriteUninstallEntry(const std::string& folder) const {
  using platform::RegistryRoot;
  platform::WinRegistry registry(registryStore_);
  if (!registry.Load()) throw UpdateError(StoreError());
  const std::string key2014 = std::string(kUninstallKey) + "Tovusys2014";
  const std::string key2015 = std::string(kUninstallKey) + "Tovusys2015";
  // Quoted, so that a folder with blanks stays one argument.
  const std::string command = "\"" + folder + "\\UNWISE.EXE\" \"" + folder + "\\INSTALL.LOG\"";
  if (!registry.CreateKey(RegistryRoot::LocalMachine, kUninstallKey)) throw UpdateError(StoreError());
  registry.RenameValue(RegistryRoot::LocalMachine, kUninstallKey, "Tovusys2014", "Tovusys2015");  // when there is one
  if (!registry.WriteString(RegistryRoot::LocalMachine, key2015, "DisplayName", "Tovusys2015") ||
      !registry.WriteString(RegistryRoot::LocalMachine, key2015, "UninstallString", command)) {
    throw UpdateError(StoreError());
  }
  registry.DeleteKey(RegistryRoot::LocalMachine, key2014);
  // One save: the store holds the whole entry or the old one.
  if (!registry.Save()) throw UpdateError(StoreError());
}

}  // namespace updater
