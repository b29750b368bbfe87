/*
 * Checks how Windows-style paths in GBK bytes are split, joined and mapped to Linux paths and
 * back. The splitting tests work on strings alone, while the mixed-case test builds real folders
 * because the result takes its spelling from disk. Drive roots are state shared by the whole
 * process, so tests that set one clear it before they end, and the fallback test clears them
 * before it starts.
 */
#include "platform/files/WinPath.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/text/Gbk.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {
// Owns a fresh folder under /tmp and deletes it with its contents when the test's scope ends, even
// after a failed assertion.
class TempFolder {
 public:
  TempFolder() {
    // mkdtemp overwrites the six X's in place, so the template must be a writable array.
    char tmpl[] = "/tmp/winpathXXXXXX";
    path_ = ::mkdtemp(tmpl);
  }
  ~TempFolder() { fs::remove_all(path_); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};
}  // namespace

TEST(WinPath, SplitsAndJoins) {
  struct Case {
    const char* path;
    const char* dir;
    const char* name;
    const char* ext;
  } cases[] = {
      {"C:\\x\\Public\\Data.dat", "C:\\x\\Public", "Data.dat", ".dat"},
      {"public\\data.dat", "public", "data.dat", ".dat"},
      {"C:\\tb", "C:\\", "tb", ""},
      {"noext", "", "noext", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ExtractFileDir(c.path), c.dir) << c.path;
    EXPECT_EQ(ExtractFileName(c.path), c.name) << c.path;
    EXPECT_EQ(ExtractFileExt(c.path), c.ext) << c.path;
  }
  EXPECT_EQ(JoinWinPath("C:\\a\\", "b.dat"), "C:\\a\\b.dat");
  EXPECT_EQ(JoinWinPath("C:\\a", "b.dat"), "C:\\a\\b.dat");
  EXPECT_EQ(IncludeTrailingBackslash("x"), "x\\");
  EXPECT_EQ(ExcludeTrailingBackslash("x\\"), "x");
  EXPECT_EQ(ChangeFileExt("d\\tb.dat", ".IDX"), "d\\tb.IDX");
}

TEST(WinPath, GbkTrailBackslashIsNotASeparator) {
  // 誠 is 0x95 0x5C in GBK: its trail byte is the backslash.
  std::string name = Gbk("誠");
  ASSERT_EQ(name[1], '\\');
  // A bytewise search would take the trail byte for a separator, giving an empty file name here
  // and adding no backslash below.
  EXPECT_EQ(ExtractFileName("d\\" + name), name);
  EXPECT_EQ(IncludeTrailingBackslash(name), name + "\\");
}

TEST(WinPath, ResolvesMixedCaseAgainstRealFolders) {
  TempFolder tmp;
  fs::create_directories(tmp.path() + "/x/public");
  std::ofstream(tmp.path() + "/x/public/data.dat") << "1";
  fs::create_directories(tmp.path() + "/x/" + GbkToUtf8(Gbk("数据")));
  SetDriveRoot('C', tmp.path());

  EXPECT_EQ(WinPathToLinux("C:\\x\\Public\\Data.DAT"), tmp.path() + "/x/public/data.dat");
  // New.Dat is not on disk, so it keeps the caller's spelling, while X and PUBLIC still become x
  // and public.
  EXPECT_EQ(WinPathToLinux("c:\\X\\PUBLIC\\New.Dat"), tmp.path() + "/x/public/New.Dat");
  EXPECT_EQ(WinPathToLinux("C:\\x\\" + Gbk("数据") + "\\t.dat"), tmp.path() + "/x/数据/t.dat");
  std::string rooted = LinuxPathToWin(tmp.path()) + "\\X\\public";
  EXPECT_EQ(WinPathToLinux(rooted), tmp.path() + "/x/public");
  ClearDriveRoots();
}

TEST(WinPath, LinuxPathsInsideADriveFolderAreNamedByTheDrive) {
  TempFolder tmp;
  // The root's trailing slash must not matter: d without one still maps to D:\.
  SetDriveRoot('D', tmp.path() + "/d/");
  SetDriveRoot('E', tmp.path() + "/d/inner");
  const std::string d = tmp.path() + "/d";
  struct Case {
    std::string linuxPath, winPath;
  } cases[] = {
      {d + "/Tovu2014", "D:\\Tovu2014"},
      {d, "D:\\"},
      {d + "/", "D:\\"},
      {d + "/" + GbkToUtf8(Gbk("软件")) + "/x", "D:\\" + Gbk("软件") + "\\x"},
      {d + "/inner/x", "E:\\x"},    // the deepest drive folder
      {d + "x/Tovu2014", LinuxPathToWin(d + "x/Tovu2014")},  // a sibling with a longer name
      {"/elsewhere/x", "\\elsewhere\\x"},
  };
  for (const Case& c : cases) EXPECT_EQ(LinuxPathToDriveWin(c.linuxPath), c.winPath) << c.linuxPath;
  ClearDriveRoots();
}

TEST(WinPath, UnmappedDriveUsesDataHome) {
  ClearDriveRoots();
  setenv("XDG_DATA_HOME", "/tmp/xdgtest", 1);
  EXPECT_EQ(DriveRoot('a'), "/tmp/xdgtest/retiree-suite/drive_a");
  unsetenv("XDG_DATA_HOME");
}
