/*
 * Saves launchers and a menu folder into a temporary folder and judges the written files from
 * outside: by the validator program, by reading their keys back and by starting a launcher as a
 * desktop would. Paths go in as Windows paths and the Chinese name in GBK, while the files are
 * read back through Linux paths as UTF-8.
 */
#include "platform/system/DesktopLauncher.h"

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/tests/CommandOutput.h"
#include "platform/tests/DesktopEntryRun.h"
#include "platform/tests/TempTestFolder.h"
#include "platform/text/Gbk.h"

using namespace platform;

namespace {

// desktop-file-validate's verdict: "" when it accepts the file, else its report.
std::string ValidatorObjects(const std::string& path) {
  // CommandOutput gives back just the text, so the shell adds the validator's exit status as a
  // last line. Without a validator on the machine that line is rc=127 and the test fails.
  const std::string report = tests::CommandOutput("desktop-file-validate '" + path + "' 2>&1; echo \"rc=$?\"");
  return report.ends_with("rc=0\n") && report.find("error") == std::string::npos ? "" : report;
}

TEST(DesktopLauncherTest, EachLauncherStartsItsProgramInItsFolderAndTheValidatorAcceptsIt) {
  TempTestFolder root;
  // Folder names a desktop's Exec line must quote, or would otherwise read as a
  // variable, a field code or the end of the program's name.
  const char* const folders[] = {"Tovu2015", "统计 程序", "quote\"d", "$HOME", "100%", "back`tick"};
  for (const char* folder : folders) {
    SCOPED_TRACE(folder);
    const std::string linuxFolder = root.Linux(folder);
    std::filesystem::create_directories(linuxFolder);
    const std::string program = linuxFolder + "/Tovu2015";
    // The stand-in program notes the folder it was started in.
    root.WriteText(std::string(folder) + "/Tovu2015", "#!/bin/sh\npwd > \"$(dirname \"$0\")/started-in\"\n");
    ::chmod(program.c_str(), 0755);
    const DesktopLauncher launcher{Gbk("统计汇总系统Winzur 2015"), LinuxPathToWin(program), LinuxPathToWin(linuxFolder) + "\\",
                                   "X-Tovusys2015"};
    const std::string file = root.Linux("launcher.desktop");
    ASSERT_TRUE(SaveDesktopLauncher(LinuxPathToWin(file), launcher));
    EXPECT_EQ(ValidatorObjects(file), "");
    const auto keys = tests::DesktopEntryKeys(file);
    EXPECT_EQ(keys.at("Name"), "统计汇总系统Winzur 2015");
    EXPECT_EQ(keys.at("TryExec"), program);
    EXPECT_EQ(keys.count("Icon"), 0u);  // the installation has no icon for it
    // The space in "统计 程序" would split the path into two arguments if it were not quoted, and the
    // quote mark in "quote"d" would vanish if it were not escaped.
    EXPECT_EQ(tests::ExecArguments(keys.at("Exec")), std::vector<std::string>{program});
    EXPECT_EQ(tests::RunDesktopEntry(file), 0);
    // The program finds this file's place through $0, so a start in the wrong folder still writes
    // it, but with a different text.
    EXPECT_EQ(root.ReadText(std::string(folder) + "/started-in"), linuxFolder + "\n");
  }
}

TEST(DesktopLauncherTest, AnIconBesideTheProgramIsShownAndAMissingFolderFails) {
  TempTestFolder root;
  root.WriteText("Tovu2015.png", "png");
  const DesktopLauncher launcher{"Tovusys2015", root.Win("Tovu2015"), root.Win(""), ""};
  // The save must replace this older file, as the keys are read from it next.
  root.WriteText("a.desktop", "old");
  ASSERT_TRUE(SaveDesktopLauncher(root.Win("a.desktop"), launcher));
  // The icon is found by the program's path with .png added; the program itself does not exist
  // here.
  EXPECT_EQ(tests::DesktopEntryKeys(root.Linux("a.desktop")).at("Icon"), root.Linux("Tovu2015.png"));
  EXPECT_EQ(tests::DesktopEntryKeys(root.Linux("a.desktop")).count("Categories"), 0u);
  EXPECT_FALSE(SaveDesktopLauncher(root.Win("missing\\a.desktop"), launcher));
}

TEST(DesktopLauncherTest, AMenuFolderGathersItsCategoryUnderItsName) {
  TempTestFolder root;
  ASSERT_TRUE(SaveMenuFolder(root.Win("Tovusys2015.menu"), root.Win("Tovusys2015.directory"), "Tovusys2015", "X-Tovusys2015"));
  EXPECT_EQ(ValidatorObjects(root.Linux("Tovusys2015.directory")), "");
  EXPECT_EQ(tests::DesktopEntryKeys(root.Linux("Tovusys2015.directory")).at("Name"), "Tovusys2015");
  const std::string menu = root.ReadText("Tovusys2015.menu");
  EXPECT_NE(menu.find("<Directory>Tovusys2015.directory</Directory>"), std::string::npos) << menu;
  EXPECT_NE(menu.find("<Category>X-Tovusys2015</Category>"), std::string::npos) << menu;
  // Without xmllint this check is left out. With --noout it prints nothing for well-formed XML, so
  // empty output is the pass.
  if (!tests::CommandOutput("command -v xmllint").empty()) {
    EXPECT_EQ(tests::CommandOutput("xmllint --noout '" + root.Linux("Tovusys2015.menu") + "' 2>&1"), "");
  }
}

}  // namespace
