#include "platform/files/FileFaultSeam.h"

#include <cerrno>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "platform/files/FolderTree.h"
#include "platform/files/WholeFile.h"
#include "platform/files/WinFile.h"
#include "platform/tests/FolderSnapshot.h"
#include "platform/tests/TempTestFolder.h"

using namespace platform;

namespace {

// A copy long enough to take several write steps.
const std::string kLongBytes(200 * 1024 + 7, 'x');

struct SeamCase {
  const char* name;
  std::function<bool(const TempTestFolder&)> run;
};

// Every whole-file call of the platform, each over a folder holding an old target,
// a source and a small tree.
const SeamCase kCases[] = {
    {"copy over", [](const TempTestFolder& f) { return WinCopyFile(f.Win("source"), f.Win("target"), false); }},
    {"copy new", [](const TempTestFolder& f) { return WinCopyFile(f.Win("source"), f.Win("fresh"), true); }},
    {"move", [](const TempTestFolder& f) { return WinMoveFile(f.Win("source"), f.Win("moved")); }},
    {"delete", [](const TempTestFolder& f) { return WinDeleteFile(f.Win("target")); }},
    {"replace", [](const TempTestFolder& f) { return ReplaceWholeFile(f.Win("target"), kLongBytes); }},
    {"create", [](const TempTestFolder& f) { return CreateWholeFile(f.Win("fresh"), "new bytes"); }},
    {"tree", [](const TempTestFolder& f) { return RemoveFolderTree(f.Win("tree")); }},
};

void Fill(const TempTestFolder& folder) {
  folder.WriteText("source", kLongBytes);
  folder.WriteText("target", "old target bytes");
  std::filesystem::create_directories(folder.Linux("tree/inner"));
  folder.WriteText("tree/a", "a");
  folder.WriteText("tree/inner/b", "b");
}

class FileFaultSeamTest : public ::testing::Test {
 protected:
  void TearDown() override { DisarmFileFaults(); }
};

// Each call failed at every one of its steps in turn: the caller is told, and the
// folder holds exactly what it held before (no half-written target, no side file);
// a cut-short write is no different. Counted alone, each call has at least one step.
TEST_F(FileFaultSeamTest, EachPlatformFileCallFailedAtEveryStepLeavesTheFolderAsItWas) {
  for (const SeamCase& c : kCases) {
    SCOPED_TRACE(c.name);
    uint64_t steps = 0;
    {
      TempTestFolder folder;
      Fill(folder);
      TFileFaultScope count({.Step = 0});
      ASSERT_TRUE(c.run(folder));
      steps = FileStepsCounted();
    }
    ASSERT_GE(steps, 1u);
    for (const TFileFaultAction action : {TFileFaultAction::Fail, TFileFaultAction::CutShort}) {
      for (uint64_t n = 1; n <= steps; ++n) {
        SCOPED_TRACE("step " + std::to_string(n));
        TempTestFolder folder;
        Fill(folder);
        const auto before = tests::FolderSnapshot(folder.Path());
        bool done = true;
        {
          TFileFaultScope fault({.Step = n, .Action = action, .Error = ENOSPC});
          done = c.run(folder);
          EXPECT_TRUE(FileFaultHappened());
        }
        // A tree removal goes on past an entry it could not delete, as Windows does,
        // and says whether the folder is gone.
        if (std::string(c.name) != "tree") {
          EXPECT_FALSE(done);
          EXPECT_EQ(errno, ENOSPC);
        }
        if (std::string(c.name) == "tree") {
          EXPECT_FALSE(done);
          EXPECT_TRUE(std::filesystem::exists(folder.Linux("tree")));
        } else {
          EXPECT_EQ(tests::FolderSnapshot(folder.Path()), before);
        }
      }
    }
  }
}

// A file layer that asked for the step itself is not counted again by the platform.
TEST_F(FileFaultSeamTest, AStepAlreadyAskedIsNotCountedAgain) {
  TempTestFolder folder;
  Fill(folder);
  TFileFaultScope count({.Step = 0});
  {
    TFileStepAlreadyAsked asked;
    ASSERT_TRUE(WinMoveFile(folder.Win("source"), folder.Win("moved")));
    ASSERT_TRUE(WinDeleteFile(folder.Win("target")));
  }
  EXPECT_EQ(FileStepsCounted(), 0u);
  ASSERT_TRUE(WinDeleteFile(folder.Win("moved")));
  EXPECT_EQ(FileStepsCounted(), 1u);
}

}  // namespace
