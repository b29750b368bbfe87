#include "platform/settings/DriveSettings.h"

#include <filesystem>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "platform/files/WinPath.h"
#include "platform/tests/TempTestFolder.h"
#include "platform/text/Gbk.h"

using namespace platform;

// A settings file that cannot be read stops the program's start with a message that
// names the file as it lies on this system, never in a backslash form.
TEST(DriveSettingsTest, AnUnreadableSettingsFileIsNamedAsItLies) {
  TempTestFolder folder;
  std::filesystem::create_directories(folder.Linux("config/Winzur20.ini"));  // a folder holds its name
  try {
    LoadDriveSettings(IncludeTrailingBackslash(folder.Win("")));
    FAIL() << "the settings were read";
  } catch (const std::runtime_error& error) {
    EXPECT_EQ(GbkToUtf8(error.what()), "安装设置文件无法读取：" + folder.Linux("config/Winzur20.ini"));
  }
}
