// 接收 and 上报 of the register mode's window: a report file received through the file
// dialog fills the register tab; a file that is no report and an export without
// statistics to check against write nothing.

#include <QPushButton>

#include <filesystem>

#include <gtest/gtest.h>

#include "engine/sql/KORVELTb.h"
#include "platform/Gbk.h"
#include "platform/ScriptedDialogService.h"
#include "platform/WinPath.h"
#include "platform/tests/TempTestFolder.h"
#include "tools/common/CDataOperate.h"
#include "tools/common/CGlobalVariant.h"
#include "tools/cover_register/ReportFile.h"
#include "tools/cover_register/ToolsInstallation.h"
#include "tools/cover_register/forms/Tfrm_Main.h"

using namespace tools;
using platform::Gbk;

namespace {

class ReportButtonsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    korvel::InitializeKORVELTb();
    std::filesystem::create_directories(folder_.Linux("c"));
    platform::SetDriveRoot('C', folder_.Linux("c"));
    for (const char* side : {"own", "sender"}) {
      std::filesystem::create_directories(folder_.Linux(side) + "/public");
      ToolsInstallation(folder_.Win(side)).Complete();
    }
    window_ = std::make_unique<Tfrm_Main>(Gbk("登记表管理"), folder_.Win("own") + "\\", 97);
    window_->LoadAll();
  }
  void TearDown() override {
    window_.reset();
    platform::ClearDriveRoots();
    korvel::FinalizeKORVELTb();
  }
  // A report file of the sender with one 离休 person.
  std::string SenderReport() {
    CGlobalVariant sender(folder_.Win("sender") + "\\");
    CDataOperate::ExecuteSql(sender.GetSharedConnection(),
                             Gbk("Insert Into 封面信息 (序号, 填报单位) Values (1, '下级')"));
    const std::string path = "C:\\vkqsb.dat";
    EXPECT_EQ(PlaceBlankReport(folder_.Win("sender") + "\\", path), "");
    EXPECT_TRUE(ReportFile(path).ExportCover(sender.GetSharedConnection()));
    platform::access::TADOConnection file;
    file.SetConnectionString(AccessConnectionString(path));
    file.Execute(Gbk("Insert Into 离休省级干部登记表 (自动编号, 序号, 姓名, 填报单位) Values (1, 1, '甲', '下级')"));
    return path;
  }

  platform::TempTestFolder folder_;
  platform::ScriptedDialogService dialogs_;
  platform::ScopedDialogService use_{dialogs_};
  std::unique_ptr<Tfrm_Main> window_;
};

TEST_F(ReportButtonsTest, ReceivingFillsTheRegisterTab) {
  dialogs_.AnswerFile(SenderReport());
  window_->btn_LXImport->click();
  EXPECT_TRUE(dialogs_.Messages().empty());
  EXPECT_EQ(window_->Frame_LXInfo1->Logic().DataSet().RecordCount(), 1);
  EXPECT_EQ(window_->Frame_TXInfo1->Logic().DataSet().RecordCount(), 0);
}

TEST_F(ReportButtonsTest, AFileThatIsNoReportSaysWhy) {
  folder_.WriteText("c/x.dat", std::string(5000, 'x'));
  dialogs_.AnswerFile("C:\\x.dat");
  window_->btn_LXImport->click();
  EXPECT_EQ(dialogs_.Messages().size(), 1u);
  EXPECT_EQ(window_->Frame_LXInfo1->Logic().DataSet().RecordCount(), 0);
}

TEST_F(ReportButtonsTest, NoStatisticsToCheckAgainstWritesNoReport) {
  // No statistics folder: the check fails with the engine's error and no file dialog shows.
  window_->btn_LXExportClick();
  ASSERT_EQ(dialogs_.Questions().size(), 1u);
  EXPECT_EQ(dialogs_.Messages().size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(folder_.Linux("c/TBSB/VKQ/vkqsb.dat")));
}

}  // namespace
