/*
 * Exercises the file calls on real files in a temporary folder, created through their Linux paths
 * and then reached through Windows-style ones. It also checks the temporary folder's name, which
 * follows TMPDIR, and the computer name.
 */
#include "engine/base/OSCalls.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/tests/TempTestFolder.h"

using namespace korvel;

TEST(OSCalls, OpenModesChooseAccessAndSharing) {
  platform::TempTestFolder folder;
  std::ofstream(folder.Linux("m.dat")) << "x";
  const std::string path = folder.Win("m.dat");
  struct Case {
    uint8_t first, second;
    bool secondOpens;
  } cases[] = {
      {kOpenReadWriteShared, kOpenReadShared, true},
      {kOpenReadShared, kOpenReadWriteShared, true},
      {0x00, kOpenReadShared, false},  // sharing nibble 0 is none
      {kOpenReadShared, kOpenReadExclusive, false},
      {kOpenReadWriteExclusive, kOpenReadShared, false},
  };
  for (const Case& c : cases) {
    // The first handle stays open during the second call because sharing is judged against current
    // holders. In the fourth case the existing reader is what makes the exclusive open fail.
    int32_t first = OSOpenFile(path, c.first, false);
    ASSERT_GT(first, 0);
    int32_t second = OSOpenFile(path, c.second, false);
    EXPECT_EQ(second > 0, c.secondOpens) << int(c.first) << "/" << int(c.second);
    if (second > 0) OSCloseFile(second);
    OSCloseFile(first);
  }
  int32_t reader = OSOpenFile(path, kOpenReadShared, false);
  EXPECT_EQ(OSWriteAt(reader, 0, "y", 1), -1);
  OSCloseFile(reader);
}

TEST(OSCalls, FileAgeIsTheLocalDosDateTimeOfFilesOnly) {
  platform::TempTestFolder folder;
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  std::ofstream(folder.Linux("age.dat")) << "x";
  // UTIME_OMIT leaves the access time alone; the second entry sets the modification time, which
  // the age is read from.
  struct timespec times[2] = {{0, UTIME_OMIT}, {1700000000, 0}};  // 2023-11-14 22:13:20 UTC
  ASSERT_EQ(::utimensat(AT_FDCWD, folder.Linux("age.dat").c_str(), times, 0), 0);
  // The date fills the high 16 bits and the time the low 16. Seconds are stored halved, so 20
  // becomes 10.
  int32_t expected = static_cast<int32_t>((((2023 - 1980) << 9 | 11 << 5 | 14) << 16) | (22 << 11 | 13 << 5 | 10));
  EXPECT_EQ(OSFileAge(folder.Win("AGE.DAT")), expected);
  EXPECT_TRUE(OSFileExists(folder.Win("age.dat")));
  EXPECT_EQ(OSFileAge(folder.Win("none.dat")), -1);
  std::filesystem::create_directory(folder.Linux("sub"));
  EXPECT_EQ(OSFileAge(folder.Win("sub")), -1);
  EXPECT_FALSE(OSFileExists(folder.Win("sub")));
  // The folder does have attributes, so the -1 above means "not a file" rather than "not found".
  EXPECT_GE(OSFileAttributes(folder.Win("sub")), 0);
}

TEST(OSCalls, TempFolderAndComputerName) {
  const char* saved = std::getenv("TMPDIR");
  // Copied before setenv, which may invalidate the pointer getenv returned; afterwards that
  // pointer serves only as a null check.
  std::string original = saved ? saved : "";
  ::setenv("TMPDIR", "/var/tmp", 1);
  EXPECT_EQ(TempFolder(), "\\var\\tmp\\");
  ::unsetenv("TMPDIR");
  EXPECT_EQ(TempFolder(), "\\tmp\\");
  EXPECT_LE(LocalComputerName().size(), 15u);
  EXPECT_FALSE(LocalComputerName().empty());
  if (saved) ::setenv("TMPDIR", original.c_str(), 1);
}
