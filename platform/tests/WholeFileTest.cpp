/*
 * Checks replacing, reading and creating a file in one call, with the errno left by refusals. A
 * replace writes a side file next to the target and then renames it over the target, so the tests
 * also count what remains in the folder. The last test uses child processes that are ended or
 * paused just before that rename, to see which side files the next replace clears away.
 */
#include "platform/files/WholeFile.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files/FileFaultSeam.h"
#include "platform/tests/ChildProcess.h"
#include "platform/tests/TempTestFolder.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

TEST(WholeFileTest, ReplaceWritesNewAndExistingFilesAndKeepsTheMode) {
  TempTestFolder folder;
  // The length is given because the text holds a zero byte; the six bytes are a, CR, LF, b, zero
  // and 0xFF.
  const std::string bytes("a\r\nb\0\xFF", 6);
  ASSERT_TRUE(ReplaceWholeFile(folder.Win("new.txt"), bytes));
  EXPECT_EQ(folder.ReadText("new.txt"), bytes);

  // Under a common umask of 022 a newly made file would get at most 0644, so 0666 survives only if
  // the old file's mode is carried over to the new one.
  for (const mode_t mode : {0640, 0666}) {
    SCOPED_TRACE(mode);
    ::chmod(folder.Linux("new.txt").c_str(), mode);
    ASSERT_TRUE(ReplaceWholeFile(folder.Win("NEW.TXT"), "second"));  // names resolve without case
    EXPECT_EQ(folder.ReadText("new.txt"), "second");
    EXPECT_EQ(fs::status(folder.Linux("new.txt")).permissions(), static_cast<fs::perms>(mode));
  }

  std::string read;
  ASSERT_TRUE(ReadWholeFile(folder.Win("new.txt"), read));
  EXPECT_EQ(read, "second");
  // Nothing but the file itself is left in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator()), 1);
}

TEST(WholeFileTest, RefusedReplaceKeepsTheOldFileAndLeavesNoTemporaryFile) {
  TempTestFolder folder;
  folder.WriteText("plain", "old");
  folder.WriteText("locked", "old");
  ::chmod(folder.Linux("locked").c_str(), 0444);
  // An empty folder is used because even that must not be replaced by a file.
  fs::create_directory(folder.Linux("folder"));
  struct Case {
    const char* name;
    std::string target;
    int error;
  };
  const Case cases[] = {
      {"the folder is a file", folder.Win("plain\\inside.txt"), ENOTDIR},
      {"the folder is missing", folder.Win("missing\\inside.txt"), ENOENT},
      {"read-only file", folder.Win("locked"), EACCES},
      {"the target is a folder", folder.Win("folder"), EISDIR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // errno is cleared so that a value left by the case before cannot pass for this one's.
    errno = 0;
    EXPECT_FALSE(ReplaceWholeFile(c.target, "new"));
    EXPECT_EQ(errno, c.error);
  }
  EXPECT_EQ(folder.ReadText("plain"), "old");
  EXPECT_EQ(folder.ReadText("locked"), "old");
  // The three entries are plain, locked and folder; a side file left by a refused replace would
  // make a fourth.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator()), 3);
}

TEST(WholeFileTest, ReadOfAMissingFileFails) {
  TempTestFolder folder;
  std::string read = "kept";
  errno = 0;
  EXPECT_FALSE(ReadWholeFile(folder.Win("missing"), read));
  EXPECT_EQ(errno, ENOENT);
  // The caller's string is not emptied when the read fails.
  EXPECT_EQ(read, "kept");
}

TEST(WholeFileTest, CreateWritesOnlyANewName) {
  TempTestFolder folder;
  ASSERT_TRUE(CreateWholeFile(folder.Win("temp1.jpg"), "page"));
  EXPECT_EQ(folder.ReadText("temp1.jpg"), "page");

  // An existing file, a link and a folder of that name stay as they are.
  EXPECT_FALSE(CreateWholeFile(folder.Win("temp1.jpg"), "other"));
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(folder.ReadText("temp1.jpg"), "page");
  folder.WriteText("target", "kept");
  fs::create_symlink(folder.Linux("target"), folder.Linux("temp2.jpg"));
  // This link points to a name that does not exist. A create that followed it would succeed and
  // make "nowhere", which the last check rules out.
  fs::create_symlink(folder.Linux("nowhere"), folder.Linux("temp3.jpg"));
  fs::create_directory(folder.Linux("temp4.jpg"));
  for (const char* name : {"temp2.jpg", "temp3.jpg", "temp4.jpg"}) EXPECT_FALSE(CreateWholeFile(folder.Win(name), "x")) << name;
  EXPECT_EQ(folder.ReadText("target"), "kept");
  EXPECT_FALSE(fs::exists(folder.Linux("nowhere")));
}

}  // namespace

namespace {

// The side files of `name` in the folder.
std::vector<std::string> SideFilesOf(const TempTestFolder& folder, const std::string& name) {
  std::vector<std::string> found;
  // A side file is named after its target, followed by ".new-" and the writer's process number.
  for (const auto& entry : fs::directory_iterator(folder.Path()))
    if (entry.path().filename().string().starts_with(name + ".new-")) found.push_back(entry.path().filename());
  return found;
}

}  // namespace

// A writer killed before its rename leaves its side file; the next replace of the file
// removes it, while a live writer's side file (stopped before its rename) stays and
// still goes in whole when that writer goes on.
TEST(WholeFileTest, TheNextReplaceRemovesAKilledWritersSideFileAndKeepsALiveOnes) {
  TempTestFolder folder;
  folder.WriteText("backup.bak", "earlier");
  const std::string killed(300000, 'k');
  {
    ForkedChild child([&](int, int) {
      // The child ends with code 77 at its first rename, when the side file is written but
      // backup.bak is still the old one. Code 0 would mean that the rename was passed without the
      // fault.
      ArmFileFaults({.Step = 1, .Kinds = static_cast<uint8_t>(TFileStep::Rename),
                     .Action = TFileFaultAction::EndProcess, .ExitCode = 77});
      ReplaceWholeFile(folder.Win("backup.bak"), killed);
      ::_exit(0);
    });
    ASSERT_EQ(child.Finish(), 77);
  }
  const std::vector<std::string> dead = SideFilesOf(folder, "backup.bak");
  // Exactly one side file must be there, since its name is taken as the dead writer's below.
  ASSERT_EQ(dead.size(), 1u);
  EXPECT_EQ(folder.ReadText("backup.bak"), "earlier");
  // The same dead writer's side file of another file is not this file's.
  const std::string deadPid = dead.front().substr(dead.front().find("-") + 1);
  // It carries the same dead process number but belongs to other.bak, so replacing backup.bak must
  // leave it alone.
  const std::string otherSide = "other.bak.new-" + deadPid;
  folder.WriteText(otherSide, "x");

  // This child stops itself at the rename and goes on only when it gets SIGCONT.
  ForkedChild live([&](int, int) {
    ArmFileFaults({.Step = 1, .Kinds = static_cast<uint8_t>(TFileStep::Rename), .Action = TFileFaultAction::Pause});
    ::_exit(ReplaceWholeFile(folder.Win("backup.bak"), "live writer's") ? 0 : 1);
  });
  // The live writer's replace is the next one: the dead writer's side file goes.
  std::string liveSide;
  // The child runs at its own pace, so the folder is polled until a side file other than the dead
  // writer's turns up.
  while (liveSide.empty()) {
    for (const std::string& side : SideFilesOf(folder, "backup.bak"))
      if (side != dead.front()) liveSide = side;
    if (liveSide.empty()) ::usleep(1000);
  }
  const pid_t livePid = std::stoi(liveSide.substr(liveSide.find("-") + 1));
  int status = 0;
  // WUNTRACED makes waitpid return when the child stops. The child is not collected by this, so
  // Finish can still wait for its exit code. Without the wait, SIGCONT could come before the stop
  // and the child would stay stopped.
  ASSERT_EQ(::waitpid(livePid, &status, WUNTRACED), livePid);  // stopped before its rename
  ASSERT_TRUE(WIFSTOPPED(status));

  ASSERT_TRUE(ReplaceWholeFile(folder.Win("backup.bak"), "next"));
  EXPECT_EQ(folder.ReadText("backup.bak"), "next");
  // The list must hold the live writer's side file alone, so the dead writer's has gone by now.
  EXPECT_EQ(SideFilesOf(folder, "backup.bak"), std::vector<std::string>{liveSide});
  EXPECT_EQ(folder.ReadText(liveSide), "live writer's");
  EXPECT_TRUE(fs::exists(folder.Linux(otherSide)));

  ::kill(livePid, SIGCONT);
  EXPECT_EQ(live.Finish(), 0);
  // The live writer renames last, so its text wins over "next".
  EXPECT_EQ(folder.ReadText("backup.bak"), "live writer's");
  EXPECT_TRUE(SideFilesOf(folder, "backup.bak").empty());
}
