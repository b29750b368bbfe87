// The program between processes: a second start of one executable, a copy in another
// folder, a killed instance, and close requests from another program.

#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/sql/TKORVELTable.h"
#include "platform/dataset/TField.h"
#include "platform/system/CloseRequest.h"
#include "platform/tests/StartedProgram.h"
#include "platform/text/Gbk.h"
#include "stats/tests/InstallationFixture.h"

using namespace stats;
using platform::tests::StartedProgram;

namespace {

class ProgramProcessTest : public fixtures::InstallationFixture {
 protected:
  void SetUp() override {
    InstallationFixture::SetUp();
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    program = Install(install.Path());
    StandInForInstallation(install.Path());
  }
  // The program copied into `folder` as Winzur20.
  static std::string Install(const std::string& folder) {
    const std::string path = folder + "/Winzur20";
    std::filesystem::copy_file(STATS_FORMS_CHILD, path, std::filesystem::copy_options::overwrite_existing);
    return path;
  }
  // Starts the program and waits for its login.
  static std::unique_ptr<StartedProgram> StartToLogin(const std::string& path) {
    auto started = std::make_unique<StartedProgram>(path, std::vector<std::string>{"start"});
    EXPECT_EQ(started->ReadLine(), "login") << started->Errors();
    return started;
  }

  std::string program;
};

TEST_F(ProgramProcessTest, ASecondStartSaysTheProgramRunsAndEnds) {
  auto first = StartToLogin(program);
  StartedProgram second(program, {"start"});
  EXPECT_EQ(second.Wait(), 0);
  EXPECT_NE(second.Errors().find("[系 统 提 示] \r\n  程 序 已 经 执 行，请 按 任 意 键 退 出 ! \r\n"), std::string::npos)
      << second.Errors();
  EXPECT_TRUE(first->Running());
}

TEST_F(ProgramProcessTest, ACopyInAnotherFolderStarts) {
  auto first = StartToLogin(program);
  platform::TempTestFolder other;
  std::filesystem::copy(install.Path(), other.Path(), std::filesystem::copy_options::recursive |
                                                          std::filesystem::copy_options::overwrite_existing);
  auto copy = StartToLogin(Install(other.Path()));
  EXPECT_TRUE(copy->Running());
  EXPECT_TRUE(first->Running());
}

TEST_F(ProgramProcessTest, AKilledInstanceBlocksNothing) {
  auto first = StartToLogin(program);
  first->Kill();
  auto again = StartToLogin(program);
  EXPECT_TRUE(again->Running());
}

// A restore stopped after its commit mark is finished, and a backup a swap had moved
// aside is put back, before the login reads the user table.
TEST_F(ProgramProcessTest, TheStartFinishesAStoppedRestoreAndPutsBackAPreviousBackup) {
  namespace fs = std::filesystem;
  fs::create_directories(install.Linux("restore.tmp/public"));
  install.WriteText("restore.tmp/public/data.dat", "restored settings");
  install.WriteText("restore.tmp/restore.mark", "");
  fs::create_directories(install.Linux("backup.old/b/public"));
  install.WriteText("backup.old/b/public/data.dat", "previous backup");
  fs::create_directories(install.Linux("backup.tmp/b/public"));
  install.WriteText("backup.tmp/b/public/tb.dat", "half a backup");
  auto started = StartToLogin(program);
  EXPECT_EQ(install.ReadText("public/data.dat"), "restored settings");
  EXPECT_EQ(install.ReadText("backup/b/public/data.dat"), "previous backup");
  for (const char* name : {"restore.tmp", "backup.tmp", "backup.old"}) EXPECT_FALSE(fs::exists(install.Linux(name))) << name;
}

TEST_F(ProgramProcessTest, WithoutTheUserTableTheStartReportsTheErrorAndEnds) {
  for (const char* file : {"public/user.DAT", "public/user.IDX"}) std::filesystem::remove(install.Linux(file));
  StartedProgram started(program, {"start"});
  EXPECT_EQ(started.Wait(), 1);
  EXPECT_NE(started.Errors().find("user"), std::string::npos) << started.Errors();
}

// A close request asks "退出系统吗？" and waits: 取消 keeps the program, 确定 ends it
// with exit code 0 after its tables were closed, so a row it had posted is in the
// table.
TEST_F(ProgramProcessTest, CloseRequestAsksAndEndsWithThePostedRowKept) {
  StartedProgram running(program, {"main", "cancel", "ok"});
  ASSERT_EQ(running.ReadLine(), "ready") << running.Errors();

  EXPECT_EQ(platform::SendCloseRequest("Tmain", "Zursys"), platform::CloseResult::Handled);
  EXPECT_EQ(running.ReadLine(), "asked 退出系统吗？");
  EXPECT_TRUE(running.Running());

  EXPECT_EQ(platform::SendCloseRequest("Tmain", "Zursys"), platform::CloseResult::ReceiverEnded);
  EXPECT_EQ(running.ReadLine(), "asked 退出系统吗？");
  EXPECT_EQ(running.Wait(), 0) << running.Errors();

  korvel::TKORVELTable units;
  units.SetDatabaseName(ExeDir() + "public\\");
  units.SetTableName("alldw");
  units.Open();
  ASSERT_EQ(units.RecordCount(), 1);
  EXPECT_EQ(units.FieldByName(platform::Gbk("单位"))->AsString(), platform::Gbk("已过账"));
}

}  // namespace
