// The update under failures: the failing-file seam fails each file step in turn, and
// child processes end at each step the update tells; the next run must always bring
// the installation to the new release with nothing left over.

#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files/FileFaultSeam.h"
#include "updater/UpdateProcedure.h"
#include "updater/tests/InstallationFixture.h"

namespace updater::tests {
namespace {

class UpdateFaultTest : public InstallationFixture {
 protected:
  void Fresh() {
    fs::remove_all(root.Linux("d"));
    fs::remove_all(root.Linux("desktop"));
    fs::remove_all(root.Linux("start"));
    fs::create_directories(root.Linux("desktop"));
    fs::create_directories(root.Linux("start/程序/Tovusys2014"));
    MakeInstallation(root.Linux("d/Tovu2014"), "Title: Tovusys2014\r\nDir: D:\\Tovu2014\r\n");
    dialogs.Clear();
  }
  // The replaced files of the folder the update may have reached, by name.
  Files Targets() const {
    const std::string folder = fs::exists(root.Linux("d/Tovu2014")) ? "d/Tovu2014" : "d/Tovu2015";
    Files found;
    for (const auto& [name, bytes] : ProgramFiles(root.Linux(folder))) {
      if (OldProgramFiles().count(name) || CarriedTargets().count(name)) found[name] = bytes;
    }
    return found;
  }
  std::string EndedIn() const { return fs::exists(root.Linux("d/Tovu2015")) ? "D:\\Tovu2015" : "D:\\Tovu2014"; }
  // Whether a message began with `text` (a closing "完成" may name the desktop
  // shortcuts it could not write after it).
  bool Said(const std::string& text) const {
    for (const std::string& shown : MessageTexts()) {
      if (shown.starts_with(text)) return true;
    }
    return false;
  }
  // A run without faults completes the update and leaves only the release's files.
  void ExpectTheNextRunCompletes() {
    dialogs.Clear();
    UpdateProcedure procedure(files, {});
    ASSERT_EQ(procedure.Run(EndedIn()), UpdateProcedure::Result::Completed)
        << ::testing::PrintToString(MessageTexts());
    EXPECT_EQ(platform::GbkToUtf8(procedure.Folder()), "D:\\Tovu2015");
    EXPECT_EQ(ProgramFiles(root.Linux("d/Tovu2015")), CarriedTargets());  // nothing extra
    EXPECT_EQ(ReadBytes(root.Linux("d/Tovu2015/INSTALL.LOG")), "Title: Tovusys2015\r\nDir: D:\\Tovu2015\r\n");
    for (const char* name : OldShortcuts()) EXPECT_FALSE(fs::exists(root.Linux(name))) << name;
    EXPECT_TRUE(fs::exists(root.Linux("desktop/Tovusys2015.desktop")));
  }
};

TEST_F(UpdateFaultTest, AFailedFileStepLeavesTheOldFilesOrAllTheNewOnes) {
  Fresh();
  uint64_t steps = 0;
  {
    platform::TFileFaultScope count({.Step = 0});
    ASSERT_EQ(UpdateProcedure(files, {}).Run("D:\\Tovu2014"), UpdateProcedure::Result::Completed);
    steps = platform::FileStepsCounted();
  }
  ASSERT_GT(steps, 20u);
  Files newTargets = CarriedTargets();
  int oldKept = 0, newIn = 0;
  for (uint64_t n = 1; n <= steps; ++n) {
    SCOPED_TRACE(n);
    Fresh();
    UpdateProcedure::Result result;
    {
      platform::TFileFaultScope fault({.Step = n});
      result = UpdateProcedure(files, {}).Run("D:\\Tovu2014");
    }
    Files found = Targets();
    if (found == OldProgramFiles()) {
      ++oldKept;
      EXPECT_EQ(result, UpdateProcedure::Result::Stopped);
      EXPECT_FALSE(Said("完成"));
      EXPECT_EQ(dialogs.ErrorReports().size(), 1u);
      for (const char* name : OldShortcuts()) EXPECT_TRUE(fs::exists(root.Linux(name))) << name;
    } else {
      ++newIn;
      found.erase("TOVU2014.exe");  // a failed delete after the swap: the next run deletes it
      EXPECT_EQ(found, newTargets) << "a mix of old and new files";
      // A shortcut that cannot be saved does not end the update (the closing message
      // names a desktop one); the log and the store do.
      EXPECT_NE(result == UpdateProcedure::Result::Completed, !dialogs.ErrorReports().empty());
      EXPECT_EQ(Said("完成"), result == UpdateProcedure::Result::Completed);
    }
    ExpectTheNextRunCompletes();
  }
  EXPECT_GE(oldKept, 7 * 4);  // each new file's create, writes, flush and read back at least
  EXPECT_GE(newIn, 1);
}

TEST_F(UpdateFaultTest, AWriteCutShortLeavesTheOldFilesOrAllTheNewOnes) {
  Fresh();
  uint64_t writes = 0;
  {
    platform::TFileFaultScope count({.Step = 0, .Kinds = static_cast<uint8_t>(platform::TFileStep::Write)});
    ASSERT_EQ(UpdateProcedure(files, {}).Run("D:\\Tovu2014"), UpdateProcedure::Result::Completed);
    writes = platform::FileStepsCounted();
  }
  for (uint64_t n = 1; n <= writes; ++n) {
    SCOPED_TRACE(n);
    Fresh();
    {
      platform::TFileFaultScope fault({.Step = n,
                                       .Kinds = static_cast<uint8_t>(platform::TFileStep::Write),
                                       .Action = platform::TFileFaultAction::CutShort});
      UpdateProcedure(files, {}).Run("D:\\Tovu2014");
    }
    Files found = Targets();
    found.erase("TOVU2014.exe");
    Files old = OldProgramFiles();
    old.erase("TOVU2014.exe");
    EXPECT_TRUE(found == old || found == CarriedTargets()) << "a mix of old and new files";
    ExpectTheNextRunCompletes();
  }
}

TEST_F(UpdateFaultTest, ARunKilledAfterAnyFileStepIsUndoneOrFinishedByTheNext) {
  int killedRuns = 0;
  for (int n = 1;; ++n) {
    SCOPED_TRACE(n);
    Fresh();
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int told = 0;
      UpdateProcedure procedure(files, {{}, {}, [&] {
                                          if (++told == n) ::_exit(9);
                                        }});
      procedure.Run("D:\\Tovu2014");
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ExpectTheNextRunCompletes();
    if (WEXITSTATUS(status) == 0) break;
    ++killedRuns;
  }
  EXPECT_GE(killedRuns, 7 * 2 + 4);  // new files, list, renames, commit, deletes, log, folder
}

}  // namespace
}  // namespace updater::tests
