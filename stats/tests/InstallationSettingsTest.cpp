// The drive settings of an installation: [Drives] of config\Winzur20.ini names the
// folder each drive letter stands for; a drive without one keeps its default.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "platform/files/WinPath.h"
#include "platform/tests/TempTestFolder.h"
#include "platform/text/Gbk.h"
#include "stats/InstallationSettings.h"

namespace {

TEST(DriveSettingsTest, FoldersOfTheDrivesSection) {
  platform::TempTestFolder folder;
  std::filesystem::create_directories(folder.Linux("config"));
  const std::string exeDir = platform::IncludeTrailingBackslash(platform::LinuxPathToWin(folder.Path()));
  struct Case {
    const char* name;
    std::string ini;
    std::map<char, std::string> drives;
  };
  const Case cases[] = {
      {"no section", "[Login]\r\nAdministratorName=x\r\n", {}},
      {"absolute", "[Drives]\r\nA=/media/usb\r\n", {{'A', "/media/usb"}}},
      {"lower-case letter, blanks", "[drives]\r\na = /mnt/floppy \r\n", {{'A', "/mnt/floppy"}}},
      {"relative to the installation", "[Drives]\r\nA=medium\r\n", {{'A', folder.Path() + "/medium"}}},
      {"GBK folder", platform::Gbk("[Drives]\r\nB=/软盘\r\n"), {{'B', "/软盘"}}},
      // "\" of a folder written in Windows form; 俓 ends in the byte of "\" in GBK.
      {"relative in Windows form", platform::Gbk("[Drives]\r\nA=media\\俓\\usb\r\n"),
       {{'A', folder.Path() + "/media/俓/usb"}}},
      {"absolute in Windows form", "[Drives]\r\nA=\\mnt\\usb\r\n", {{'A', "/mnt/usb"}}},
      {"empty value, long key", "[Drives]\r\nA=\r\nAB=/x\r\n1=/y\r\n", {}},
  };
  for (const Case& c : cases) {
    folder.WriteText("config/Winzur20.ini", c.ini);
    EXPECT_EQ(stats::LoadDriveSettings(exeDir), c.drives) << c.name;
  }

  const std::string fallback = platform::DriveRoot('a');
  folder.WriteText("config/Winzur20.ini", "[Drives]\r\nA=/media/usb\r\n");
  stats::ApplyDriveSettings(exeDir);
  EXPECT_EQ(platform::WinPathToLinux("A:\\sbtb5.dat"), "/media/usb/sbtb5.dat");
  EXPECT_EQ(platform::DriveRoot('c'), fallback.substr(0, fallback.size() - 1) + "c");
  platform::ClearDriveRoots();
}

}  // namespace
