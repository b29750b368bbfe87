/*
 * Checks how an internal backslash path is turned into the text shown to the user, once plain and
 * once with the real folder added in full-width brackets. The results depend on process-wide
 * state: the drive settings and XDG_DATA_HOME. The test sets both before the cases run and clears
 * them at the end, and the folders it names lie in a temporary folder.
 */
#include "platform/files/ShownPath.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/files/WinPath.h"
#include "platform/tests/TempTestFolder.h"
#include "platform/text/Gbk.h"

using namespace platform;
namespace fs = std::filesystem;

// A message names a file as the user knows it: never the backslash form of a Linux
// path, a drive letter only where the installation's drive settings map that drive.
TEST(ShownPath, NamesFilesAsTheUserKnowsThem) {
  TempTestFolder tmp;
  const std::string medium = tmp.Linux("usb");
  const std::string home = tmp.Linux("home");
  fs::create_directories(medium);
  fs::create_directories(home + "/Backup");
  // The file lies on disk in lower case while the first case asks for it in capitals, so that case
  // passes only if the name is looked up in the folder.
  std::ofstream(home + "/Backup/tovu_dat.bak") << "x";
  // Drive D must have no setting here, or its case would not fall back to the folder under
  // XDG_DATA_HOME.
  ClearDriveRoots();
  SetDriveRoot('A', medium);
  setenv("XDG_DATA_HOME", tmp.Linux("xdg").c_str(), 1);  // where unset drives lie

  const std::string homeWin = LinuxPathToWin(home);
  struct Case {
    const char* what;
    std::string internal, shown, withFolder;
  } cases[] = {
      {"rooted Linux path, in the case the file system holds", homeWin + "\\BACKUP\\TOVU_DAT.BAK",
       Utf8ToGbk(home) + "/Backup/tovu_dat.bak", Utf8ToGbk(home) + "/Backup/tovu_dat.bak"},
      {"a set drive keeps its letter", "A:\\sbtb5.dat", "A:\\sbtb5.dat",
       "A:\\sbtb5.dat" + Gbk("（") + Utf8ToGbk(medium) + "/sbtb5.dat" + Gbk("）")},
      {"a chosen folder inside a set drive's folder reads as the drive",
       LinuxPathToWin(medium) + "\\dat5\\sb12.dat", "A:\\dat5\\sb12.dat",
       "A:\\dat5\\sb12.dat" + Gbk("（") + Utf8ToGbk(medium) + "/dat5/sb12.dat" + Gbk("）")},
      {"a drive without a setting is the folder it stands for", "D:\\x.dat",
       Utf8ToGbk(tmp.Linux("xdg")) + "/retiree-suite/drive_d/x.dat",
       Utf8ToGbk(tmp.Linux("xdg")) + "/retiree-suite/drive_d/x.dat"},
      {"GBK names stay GBK", homeWin + "\\" + Gbk("数据") + "\\t.dat", Utf8ToGbk(home) + "/" + Gbk("数据") + "/t.dat",
       Utf8ToGbk(home) + "/" + Gbk("数据") + "/t.dat"},
      {"relative paths", "public\\data.dat", "public/data.dat", "public/data.dat"},
      {"nothing", "", "", ""},
  };
  for (const Case& c : cases) {
    // EXPECT does not leave the test on a failure, so the clearing after the loop still runs.
    EXPECT_EQ(ShownPath(c.internal), c.shown) << c.what;
    EXPECT_EQ(ShownPathWithFolder(c.internal), c.withFolder) << c.what;
    // Backslashes may appear only together with the drive letter; A is the one drive set here.
    EXPECT_EQ(ShownPath(c.internal).find('\\') != std::string::npos, c.shown.starts_with("A:")) << c.what;
  }
  unsetenv("XDG_DATA_HOME");
  ClearDriveRoots();
}
