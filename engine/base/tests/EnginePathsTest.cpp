/*
 * Checks the helpers for Windows-style paths and the choice of names for temporary files. The path
 * tests cover delimiters, extensions and table names, including folder names in which a backslash
 * byte is half of a character. A temporary name is a prefix, a counter and an extension; the
 * counter goes up from 0 until a check function says that the name is free. The tests pass checks
 * of their own to see what the picker asks and when it gives up, and let two processes compete for
 * names in one folder.
 */
#include "engine/base/EnginePaths.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

#include <gtest/gtest.h>

#include "engine/base/EKORVELEngineError.h"
#include "engine/base/EngineErrors.h"
#include "engine/base/EngineRelease.h"
#include "engine/base/EngineTempFileName.h"
#include "engine/base/TFileList.h"
#include "platform/files/WinPath.h"

using namespace korvel;
namespace fs = std::filesystem;

namespace {
// A folder name ending in a GBK character whose trail byte is "\" (0x5C).
const std::string kTrailBackslash = "\x81\x5C";
}  // namespace

TEST(EnginePaths, DelimitersAreAddedAndRemovedOnce) {
  // Blanks around the path are trimmed before the delimiter is added.
  EXPECT_EQ(AddPathDelimiter(" C:\\data "), "C:\\data\\");
  EXPECT_EQ(AddPathDelimiter("C:\\data\\"), "C:\\data\\");
  EXPECT_EQ(AddPathDelimiter(""), "");
  // The last byte is a backslash but belongs to the character, so a real delimiter still has to be
  // added, and the removal below takes nothing away.
  EXPECT_EQ(AddPathDelimiter("d" + kTrailBackslash), "d" + kTrailBackslash + "\\");
  // One delimiter is removed, not the whole run: of the two at the end one stays.
  EXPECT_EQ(RemovePathDelimiter(" C:\\data\\\\ "), "C:\\data\\");
  EXPECT_EQ(RemovePathDelimiter("d" + kTrailBackslash), "d" + kTrailBackslash);
  EXPECT_EQ(ForwardSlashesToBackslashes("public/tb/x.dat"), "public\\tb\\x.dat");
}

TEST(EnginePaths, StripPathDelimitersDiffersByRelease) {
  // R312 takes one delimiter off each end; R324, set below, takes off all of them.
  SetEngineRelease(EngineRelease::R312);
  EXPECT_EQ(StripPathDelimiters("\\\\data\\\\"), "\\data\\");
  SetEngineRelease(EngineRelease::R324);
  EXPECT_EQ(StripPathDelimiters("\\\\data\\\\"), "data");
  EXPECT_EQ(StripPathDelimiters("\\\\"), "");
}

TEST(EnginePaths, ExtensionsAndTableNames) {
  // An empty name counts as having a path, so a caller testing for a bare table name does not get
  // true for it.
  EXPECT_TRUE(ContainsPath(""));
  EXPECT_TRUE(ContainsPath("C:x"));
  EXPECT_TRUE(ContainsPath("a\\b"));
  EXPECT_FALSE(ContainsPath("tb"));
  EXPECT_FALSE(ContainsPath(kTrailBackslash));

  EXPECT_EQ(RemoveFileExt("a\\tb.dat", ".DAT"), "a\\tb");
  // An empty extension stands for whichever one the name has; a given one has to match, with case
  // ignored.
  EXPECT_EQ(RemoveFileExt("a\\tb.dat", ""), "a\\tb");
  EXPECT_EQ(RemoveFileExt("a\\tb.dat", ".IDX"), "a\\tb.dat");
  // The dot belongs to the folder, not to the file name, so nothing is cut.
  EXPECT_EQ(RemoveFileExt("a.b\\tb", ".b"), "a.b\\tb");
  EXPECT_EQ(RemoveFileExt("a.b\\tb", ""), "a.b\\tb");

  EXPECT_EQ(ReplaceFileExt(" x\\TB.DAT ", ".dat", ".IDX"), "x\\TB.IDX");
  EXPECT_EQ(ReplaceFileExt("x\\TB", ".DAT", ".IDX"), "x\\TB.IDX");
  // An extension other than the expected one is kept as part of the name, and the new one goes
  // after it.
  EXPECT_EQ(ReplaceFileExt("x\\TB.BLB", ".DAT", ".IDX"), "x\\TB.BLB.IDX");

  EXPECT_EQ(ExtractTableName("C:\\db\\zb.DAT", ".dat"), "zb");
  EXPECT_EQ(ExtractTableName("C:zb.DAT", ".dat"), "zb");
  EXPECT_EQ(ExtractTableName("zb", ".dat"), "zb");
}

// Gives each test an empty folder of its own on disk, so names start from counter 0 and files of
// other runs cannot take them.
class EngineTempFileName : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the made name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/tempnameXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { fs::remove_all(folder_); }
  std::string WinFolder() const { return platform::LinuxPathToWin(folder_); }

  // Claims a name by creating its file exclusively; a refused creation means taken.
  static bool ClaimByCreating(const std::string& name, bool) {
    // O_EXCL makes the test for the file and its creation one step in the system, so of two
    // processes asking for one name just one gets it.
    const int fd = ::open(platform::WinPathToLinux(name).c_str(), O_CREAT | O_EXCL | O_WRONLY, 0644);
    if (fd < 0) return true;
    ::close(fd);
    return false;
  }

  std::string folder_;
};

TEST_F(EngineTempFileName, SkipsNamesThatExist) {
  const std::string prefix = TempNamePrefix();
  EXPECT_LE(prefix.size(), 5u);
  // Thread numbers longer than five digits are cut, so two threads can share a prefix; the counter
  // and the check keep their names apart.
  EXPECT_EQ(prefix, std::to_string(::gettid()).substr(0, 5));

  const std::string first = NewTempFileName(WinFolder(), ".IDX", false);
  EXPECT_EQ(first, WinFolder() + "\\" + prefix + "0.IDX");
  // Names in use (here made as another process would) are passed over.
  std::ofstream(folder_ + "/" + prefix + "0.IDX").put('x');
  std::ofstream(folder_ + "/" + prefix + "1.idx").put('x');  // case does not matter
  EXPECT_EQ(NewTempFileName(WinFolder(), ".IDX", false), WinFolder() + "\\" + prefix + "2.IDX");
}

TEST_F(EngineTempFileName, InMemoryFlagReachesTheCheck) {
  bool sawInMemory = false;
  NewTempFileName(WinFolder(), ".DAT", true, [&](const std::string&, bool inMemory) {
    sawInMemory = inMemory;
    // False means not taken, so the picker accepts the first name and stops.
    return false;
  });
  EXPECT_TRUE(sawInMemory);
}

TEST_F(EngineTempFileName, InMemoryTablesOfTheFileListAreTaken) {
  // The process's file list has to exist before a file is made in it and is taken down again at
  // the end of the test.
  InitializeFileList();
  const std::string prefix = TempNamePrefix();
  TAbstractFile* file = nullptr;
  ASSERT_GE(ProcessFileList().CreateFile(WinFolder() + "\\" + prefix + "0.DAT", true, false, file), 0);
  EXPECT_EQ(NewTempFileName(WinFolder(), ".DAT", true), WinFolder() + "\\" + prefix + "1.DAT");
  // The in-memory table has no file on disk, so for a table on disk the same name is still free.
  EXPECT_EQ(NewTempFileName(WinFolder(), ".DAT", false), WinFolder() + "\\" + prefix + "0.DAT");
  FinalizeFileList();
}

TEST_F(EngineTempFileName, ExhaustedCountersRaiseInsteadOfLooping) {
  int calls = 0;
  try {
    // The last argument is the highest counter to try. The check counts its calls and calls every
    // name taken, so 0 to 9 give ten calls and the error names the last one, 1239.TMP.
    PickTempFileName(WinFolder(), "123", ".TMP", false, [&](const std::string&, bool) { return ++calls, true; }, 9);
    ADD_FAILURE() << "no error";
  } catch (const EKORVELEngineError& e) {
    EXPECT_EQ(e.ErrorCode, KORVEL_TABLEEXISTS);
    EXPECT_EQ(e.ErrorTable, WinFolder() + "\\1239.TMP");
  }
  EXPECT_EQ(calls, 10);
}

TEST_F(EngineTempFileName, ProcessesSharingAPrefixNeverGetTheSameName) {
  // Two processes whose thread numbers share their first five digits pick names in
  // one folder at the same time, each claiming its names by exclusive creation.
  constexpr int kNames = 40;
  auto pickAll = [&](const char* owner) {
    for (int i = 0; i < kNames; ++i) {
      const std::string name = PickTempFileName(WinFolder(), "12345", ".TMP", false, ClaimByCreating);
      // Appending leaves earlier content in place: a file given to both processes would hold two
      // letters instead of one.
      std::ofstream(platform::WinPathToLinux(name), std::ios::app) << owner;
    }
  };
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    pickAll("c");
    // Ends the child here; going on, it would run the rest of the test and remove the folder the
    // parent is still using.
    _exit(0);
  }
  pickAll("p");
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  int files = 0;
  for (const auto& entry : fs::directory_iterator(folder_)) {
    ++files;
    std::ifstream in(entry.path());
    std::string owners((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(owners.size(), 1u) << entry.path() << " was handed to both processes";
  }
  // Each process makes 40 files, so 80 names must be there; fewer would mean that some were
  // shared.
  EXPECT_EQ(files, 2 * kNames);
}
