/*
 * Checks the launchers and the uninstall entry that ShellEntries writes, by reading them back as a
 * desktop or the registry store would show them. The fixture builds an installation in D:\Tovu2015
 * whose store names a desktop and a start menu folder inside the test folder, and ShellEntries
 * finds its folders through the path of that store. Changes a test makes to the store must
 * therefore be saved before ShellEntries is used. The last test goes through UpdateProcedure to
 * show where a failing store stops the sequence.
 */
#include "updater/ShellEntries.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <optional>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/tests/CommandOutput.h"
#include "platform/tests/DesktopEntryRun.h"
#include "platform/settings/WinRegistry.h"
#include "updater/UpdateError.h"
#include "updater/UpdateProcedure.h"
#include "updater/tests/InstallationFixture.h"

namespace updater::tests {
namespace {

using platform::Gbk;
using platform::RegistryRoot;

constexpr const char* kUninstall = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

// What a launcher starts: "<program>|<working folder>" (Linux paths), as a desktop reads it.
std::string LauncherSays(const std::string& linuxPath) {
  // A missing key, or an Exec line that does not split into exactly one argument, reads as "?".
  // The comparison then fails with a readable text such as "?|/folder" where at() would throw.
  const auto keys = platform::tests::DesktopEntryKeys(linuxPath);
  const auto arguments = platform::tests::ExecArguments(keys.count("Exec") ? keys.at("Exec") : "");
  return (arguments.size() == 1 ? arguments[0] : "?") + "|" + (keys.count("Path") ? keys.at("Path") : "?");
}

// desktop-file-validate's verdict: "" when it accepts the file, else its report.
std::string ValidatorObjects(const std::string& path) {
  // The command's output is the one thing looked at, so stderr is folded into it and the exit
  // status is added as its last line.
  const std::string report = platform::tests::CommandOutput("desktop-file-validate '" + path + "' 2>&1; echo \"rc=$?\"");
  // Both conditions must hold: status 0 at the end and no "error" in the text. Remarks without
  // that word, given with status 0, are accepted.
  return report.ends_with("rc=0\n") && report.find("error") == std::string::npos ? "" : report;
}

// Starts from a folder that already bears the new name, the state in which the entries can be
// written without running the whole update.
class ShellEntriesTest : public InstallationFixture {
 protected:
  void SetUp() override {
    // Must come first: it maps drive D: and creates the folders and blobs that the tests rely on.
    InstallationFixture::SetUp();
    MakeInstallation(root.Linux("d/Tovu2015"), "log\r\n");
  }
  std::string Store() const { return platform::WinRegistry::StorePath("D:\\Tovu2015"); }
  // Loads the store from disk on every call, so a test sees what was saved by then; an object
  // fetched earlier does not show later writes. EXPECT is used because ASSERT cannot stand in a
  // function that returns a value.
  platform::WinRegistry Registry() const {
    platform::WinRegistry registry(Store());
    EXPECT_TRUE(registry.Load());
    return registry;
  }
};

TEST_F(ShellEntriesTest, LaunchersStartTheInstalledProgramsAndTheValidatorAcceptsThem) {
  const ShellEntries entries(Store());
  entries.WriteMainShortcuts("D:\\Tovu2015");
  entries.WriteStatisticsShortcuts("D:\\Tovu2015");
  entries.WriteUninstallShortcut("D:\\Tovu2015");
  const std::string installation = root.Linux("d/Tovu2015");
  struct Case {
    const char* file;
    const char* program;
  };
  // The statistics launcher has a space before 2015 on the desktop and none in the program group.
  // The uninstall launcher exists in the group alone.
  const Case cases[] = {
      {"desktop/Tovusys2015.desktop", "Tovu2015"},
      {"start/程序/Tovusys2015/Tovusys2015.desktop", "Tovu2015"},
      {"desktop/统计汇总系统Winzur 2015.desktop", "WinZUR"},
      {"start/程序/Tovusys2015/统计汇总系统Winzur2015.desktop", "WinZUR"},
      {"start/程序/Tovusys2015/卸载 Tovusys2015.desktop", "Unwise.exe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(LauncherSays(root.Linux(c.file)), installation + "/" + c.program + "|" + installation);
    EXPECT_EQ(ValidatorObjects(root.Linux(c.file)), "");
    // Started as a desktop starts it: a stand-in for the program notes where it ran.
    WriteBytes(installation + "/" + c.program, "#!/bin/sh\npwd > \"$(dirname \"$0\")/started\"\n");
    ::chmod((installation + "/" + c.program).c_str(), 0755);
    // Removes the note of the case before, which would otherwise let a launcher that starts
    // nothing pass.
    fs::remove(installation + "/started");
    EXPECT_EQ(platform::tests::RunDesktopEntry(root.Linux(c.file)), 0);
    // pwd ends its line with a newline. The match shows that the launcher's working folder was in
    // effect when the program ran.
    EXPECT_EQ(ReadBytes(installation + "/started"), installation + "\n");
  }
  EXPECT_EQ(platform::tests::DesktopEntryKeys(root.Linux("desktop/统计汇总系统Winzur 2015.desktop")).at("Name"),
            "统计汇总系统Winzur 2015");
  EXPECT_FALSE(fs::exists(root.Linux("desktop/卸载 Tovusys2015.desktop")));
  // An existing group folder takes them again without a word.
  entries.WriteMainShortcuts("D:\\Tovu2015");
  EXPECT_EQ(LauncherSays(root.Linux("start/程序/Tovusys2015/Tovusys2015.desktop")),
            installation + "/Tovu2015|" + installation);
}

TEST_F(ShellEntriesTest, RemoveOldShortcutsKeepsAGroupFolderWithAFileOfTheUsers) {
  // A file that is not one of the old shortcuts must keep its folder from being deleted.
  WriteBytes(root.Linux("start/程序/Tovusys2014/mine.txt"), "mine");
  const ShellEntries entries(Store());
  entries.RemoveOldShortcuts();
  for (const char* name : OldShortcuts()) EXPECT_FALSE(fs::exists(root.Linux(name))) << name;
  EXPECT_EQ(ReadBytes(root.Linux("start/程序/Tovusys2014/mine.txt")), "mine");

  fs::remove(root.Linux("start/程序/Tovusys2014/mine.txt"));
  entries.RemoveOldShortcuts();  // nothing left to delete is no error
  // With the user's file gone the group folder is empty, and the second call removes it.
  EXPECT_FALSE(fs::exists(root.Linux("start/程序/Tovusys2014")));
}

TEST_F(ShellEntriesTest, EmptyShellFoldersSkipTheirFilesInsteadOfWritingAtTheRoot) {
  platform::WinRegistry registry = Registry();
  const char* key = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
  // An empty value is not the same as a missing one: here the files are skipped, while a missing
  // value falls back to the desktop's own folders, as a later test shows.
  registry.WriteString(RegistryRoot::CurrentUser, key, "DeskTop", "");
  registry.WriteString(RegistryRoot::CurrentUser, key, "Start Menu", "");
  ASSERT_TRUE(registry.Save());
  const ShellEntries entries(Store());
  // The desktop shortcuts not written are named; the uninstall shortcut has none.
  EXPECT_EQ(entries.WriteMainShortcuts("D:\\Tovu2015"), "Tovusys2015.desktop");
  EXPECT_EQ(entries.WriteStatisticsShortcuts("D:\\Tovu2015"), Gbk("统计汇总系统Winzur 2015.desktop"));
  EXPECT_EQ(entries.WriteUninstallShortcut("D:\\Tovu2015"), "");
  entries.RemoveOldShortcuts();
  // An empty folder joined with "\Tovusys2015.desktop" would name a file at the root of the file
  // system; this and the next check show that none was written there.
  EXPECT_FALSE(fs::exists("/Tovusys2015.desktop"));
  EXPECT_FALSE(fs::exists("/程序"));
  EXPECT_FALSE(fs::exists(root.Linux("desktop/Tovusys2015.desktop")));
  // The old shortcuts stay, since without folder names there is nowhere to look for them.
  for (const char* name : OldShortcuts()) EXPECT_TRUE(fs::exists(root.Linux(name))) << name;
}

// Sets an environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    // The old value is copied, because the pointer from getenv may no longer be valid after
    // setenv. If the variable was not set, old_ stays empty.
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    // A variable that was not set before is removed again; setting it to "" would leave it present
    // but empty.
    if (old_) ::setenv(name_, old_->c_str(), 1);
    else ::unsetenv(name_);
  }

 private:
  // Just the pointer is kept, so the name must outlive the object; the string literals passed in
  // this test do.
  const char* name_;
  std::optional<std::string> old_;
};

TEST_F(ShellEntriesTest, ShellFoldersMissingFromTheStoreAreTheDesktopsOwnAndItsMenu) {
  // These three lead the lookup into the test folder, away from the real home of whoever runs the
  // test, and must live until the test ends.
  const ScopedEnv home("HOME", root.Linux("home"));
  const ScopedEnv config("XDG_CONFIG_HOME", root.Linux("config"));
  const ScopedEnv data("XDG_DATA_HOME", root.Linux("data"));
  fs::create_directories(root.Linux("home/Desktop"));
  // No store exists at this path, so neither shell folder has a value.
  const ShellEntries entries(platform::WinRegistry::StorePath(root.Win("no-store")));
  EXPECT_EQ(entries.DesktopFolder(), root.Win("home/Desktop"));
  EXPECT_EQ(entries.ProgramsFolder(), root.Win("data/applications"));
  // The test did not create this folder; asking for the programs folder did.
  EXPECT_TRUE(fs::is_directory(root.Linux("data/applications")));

  // The same ShellEntries object answers with the new folder below, so the desktop is looked up
  // again on each call. $HOME in the file is replaced by the value set above.
  WriteBytes(root.Linux("config/user-dirs.dirs"), "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/桌面\"\n");
  fs::create_directories(root.Linux("home/桌面"));
  EXPECT_EQ(entries.DesktopFolder(), root.Win("home/桌面"));
  entries.WriteMainShortcuts("D:\\Tovu2015");
  const std::string installation = root.Linux("d/Tovu2015");
  EXPECT_EQ(LauncherSays(root.Linux("home/桌面/Tovusys2015.desktop")), installation + "/Tovu2015|" + installation);
  // The program group is a folder of the applications menu and a menu folder that
  // gathers its launchers by their category.
  const std::string launcher = root.Linux("data/applications/Tovusys2015/Tovusys2015.desktop");
  // X-Tovusys2015 is the link between the two files: the launcher carries it and the menu file
  // selects by it, so both must be spelled alike.
  EXPECT_EQ(platform::tests::DesktopEntryKeys(launcher).at("Categories"), "Office;X-Tovusys2015;");
  EXPECT_EQ(ValidatorObjects(root.Linux("data/desktop-directories/Tovusys2015.directory")), "");
  const std::string menu = ReadBytes(root.Linux("config/menus/applications-merged/Tovusys2015.menu"));
  EXPECT_NE(menu.find("<Category>X-Tovusys2015</Category>"), std::string::npos) << menu;
}

TEST_F(ShellEntriesTest, TheUninstallEntryNamesHowToRemoveTheInstallationOnLinux) {
  ShellEntries(Store()).WriteUninstallEntry("D:\\Tovu2015");
  const auto comments =
      Registry().ReadString(RegistryRoot::LocalMachine, std::string(kUninstall) + "\\Tovusys2015", "Comments");
  ASSERT_TRUE(comments.has_value());
  // The folders appear as Linux paths, although the entry was written for "D:\Tovu2015" and the
  // store keeps its text in GBK.
  EXPECT_EQ(platform::GbkToUtf8(*comments), "在 Linux 上卸载：删除安装文件夹 " + root.Linux("d/Tovu2015") + "，桌面文件夹 " +
                                                root.Linux("desktop") + " 中的 Tovusys2015 启动器，以及菜单文件夹 " +
                                                root.Linux("start/程序/Tovusys2015"));
}

TEST_F(ShellEntriesTest, TheUninstallEntryQuotesItsPathsAndReplacesTheOlderOne) {
  {
    platform::WinRegistry registry = Registry();
    // This is a value directly under Uninstall, not the key of the same name below. Its lower case
    // shows that the older name is found whatever its case.
    registry.WriteString(RegistryRoot::LocalMachine, kUninstall, "tovusys2014", "a value of the older release");
    registry.WriteString(RegistryRoot::LocalMachine, std::string(kUninstall) + "\\Tovusys2014", "DisplayName",
                         "Tovusys2014");
    // A key below the older one, to show that the deletion takes the whole branch.
    registry.WriteString(RegistryRoot::LocalMachine, std::string(kUninstall) + "\\Tovusys2014\\Sub", "A", "1");
    // An entry of another program, which must come through unchanged.
    registry.WriteString(RegistryRoot::LocalMachine, std::string(kUninstall) + "\\Other", "DisplayName", "Other");
    ASSERT_TRUE(registry.Save());
  }
  ShellEntries(Store()).WriteUninstallEntry("D:\\Tovu2015");
  // Loaded after the entry was written; the object in the block above holds the earlier state.
  const platform::WinRegistry registry = Registry();
  const std::string key = std::string(kUninstall) + "\\Tovusys2015";
  EXPECT_EQ(registry.ReadString(RegistryRoot::LocalMachine, key, "DisplayName"), "Tovusys2015");
  // Program and log are quoted separately, so a folder with a space in its name would still give
  // two arguments.
  EXPECT_EQ(registry.ReadString(RegistryRoot::LocalMachine, key, "UninstallString"),
            "\"D:\\Tovu2015\\UNWISE.EXE\" \"D:\\Tovu2015\\INSTALL.LOG\"");
  // The value keeps its data and moves to the new name, while the key of the older release is
  // deleted and not carried over.
  EXPECT_EQ(registry.ReadString(RegistryRoot::LocalMachine, kUninstall, "Tovusys2015"), "a value of the older release");
  EXPECT_EQ(registry.ReadString(RegistryRoot::LocalMachine, kUninstall, "Tovusys2014"), std::nullopt);
  EXPECT_FALSE(registry.KeyExists(RegistryRoot::LocalMachine, std::string(kUninstall) + "\\Tovusys2014"));
  EXPECT_FALSE(registry.KeyExists(RegistryRoot::LocalMachine, std::string(kUninstall) + "\\Tovusys2014\\Sub"));
  EXPECT_EQ(registry.ReadString(RegistryRoot::LocalMachine, std::string(kUninstall) + "\\Other", "DisplayName"),
            "Other");
}

// The fixture's store holds the shell folders and no uninstall keys, so there is nothing older to
// replace.
TEST_F(ShellEntriesTest, WithoutAnOlderKeyTheEntryIsWrittenAndNothingDeleted) {
  ShellEntries(Store()).WriteUninstallEntry("D:\\Tovu2015");
  EXPECT_EQ(Registry().ReadString(RegistryRoot::LocalMachine, std::string(kUninstall) + "\\Tovusys2015",
                                  "UninstallString"),
            "\"D:\\Tovu2015\\UNWISE.EXE\" \"D:\\Tovu2015\\INSTALL.LOG\"");
}

TEST_F(ShellEntriesTest, AStoreThatCannotBeWrittenEndsTheUpdateBeforeTheOldShortcutsGo) {
  // Adds a second installation next to the one from SetUp and writes the old shortcuts anew.
  MakeInstallation(root.Linux("d/Tovu2014"), "log\r\n");
  ::chmod(root.Linux("d/Tovu2014/config/registry.ini").c_str(), 0444);
  UpdateProcedure procedure(files, {});
  EXPECT_EQ(procedure.Run("D:\\Tovu2014"), UpdateProcedure::Result::Stopped);
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"无法写入注册表"});
  EXPECT_EQ(ProgramFiles(root.Linux("d/Tovu2014")), CarriedTargets());  // the files were replaced before
  // The store is written before the old shortcuts are removed, so a failure there leaves them in
  // place.
  for (const char* name : OldShortcuts()) EXPECT_TRUE(fs::exists(root.Linux(name))) << name;
  // Called directly, the same failure arrives as an exception; within the update it shows as the
  // message and the Stopped result above.
  EXPECT_THROW(ShellEntries(platform::WinRegistry::StorePath("D:\\Tovu2014")).WriteUninstallEntry("D:\\Tovu2014"),
               UpdateError);
}

}  // namespace
}  // namespace updater::tests
