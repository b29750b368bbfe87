// The real Brelon program in an installation folder, started as the statistics
// program's menu or a user starts it: the hand-over at its start and end, with a
// listening statistics window and a stand-in launcher that leaves a marker. Tarnel
// (with a dialog service that tells what it asks) keeps the launcher waiting while
// its window refuses to close.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "platform/tests/RuntimeFolderFixture.h"
#include "platform/tests/StartedProgram.h"
#include "platform/tests/TermHeldBack.h"
#include "platform/text/Gbk.h"
#include "tools/common/CDataOperate.h"
#include "tools/common/CGlobalVariant.h"
#include "tools/common/tests/InstalledToolFixture.h"
#include "tools/common/tests/StatisticsWindow.h"
#include "tools/cover_register/ToolsInstallation.h"

namespace {

using tools::testing::StatisticsWindow;

class ToolProcessTest : public tools::testing::InstalledToolFixture {
 protected:
  void SetUp() override {
    InstalledToolFixture::SetUp();
    Install("Brelon", BRELON_PROGRAM);
  }
};

TEST_F(ToolProcessTest, BrelonClosesAndRestartsTheStatisticsProgramUnlessStartedByIt) {
  ExpectHandOvers({
      {{}, true},
      {{"DontCloseZUR"}, false},
      {{"dontclosezur"}, false},
      {{"DONTCLOSEZUR", "x"}, true},
      {{"other"}, true},
  });
  // The window's close saved the cover: the settings file has the cover's nine lines.
  EXPECT_TRUE(std::filesystem::exists(install_.Linux("public/data.dat")));
}

TEST_F(ToolProcessTest, ADeclinedCloseLetsBothRun) {
  StatisticsWindow window;
  ASSERT_TRUE(window.Ready());
  const pid_t tool = Start({});
  ASSERT_EQ(window.Read(), 'c');
  window.Tell('k');  // its user declines the exit; the tool goes on starting
  ::kill(tool, SIGTERM);
  EXPECT_EQ(Finish(tool), 0);
  EXPECT_TRUE(LauncherStarted());
  EXPECT_EQ(window.Finish(), 5);  // it ran on beside the tool
}

}  // namespace

namespace {

TEST_F(ToolProcessTest, ARegisterWindowRefusingToCloseStartsNothingUntilItCloses) {
  {
    tools::CGlobalVariant global(install_.Win("") + "\\");
    ASSERT_TRUE(tools::CDataOperate::ExecuteSql(
        global.GetSharedConnection(),
        platform::Gbk("Insert Into 退休省级干部登记表 (自动编号, 序号, 姓名) Values (1, 1, '甲')")));
  }
  std::error_code linked;
  std::filesystem::create_hard_link(TARNEL_CHILD, install_.Linux("Tarnel"), linked);
  if (linked) std::filesystem::copy_file(TARNEL_CHILD, install_.Linux("Tarnel"));
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  std::unique_ptr<platform::tests::StartedProgram> tarnel;
  {
    platform::tests::TermHeldBack held;
    tarnel = std::make_unique<platform::tests::StartedProgram>(install_.Linux("Tarnel"), std::vector<std::string>{});
  }
  const std::string refused = "asked 省部级退休干部登记表中，存在某些记录的信息项未填写（注：除入党时间外，所有信息项均须填写）";
  // Two closes refused: after the second the first has surely not ended the loop.
  for (int attempt = 0; attempt < 2; ++attempt) {
    ASSERT_TRUE(tarnel->Running());
    tarnel->Signal(SIGTERM);
    ASSERT_EQ(tarnel->ReadLine(), refused) << tarnel->Errors();
  }
  EXPECT_TRUE(tarnel->Running());
  EXPECT_FALSE(std::filesystem::exists(install_.Linux("started")));
  // Its user has completed the row: the next close ends the window, then the launcher starts.
  tarnel->Signal(SIGTERM);
  EXPECT_EQ(tarnel->Wait(), 0) << tarnel->Errors();
  EXPECT_TRUE(LauncherStarted());
}

}  // namespace
