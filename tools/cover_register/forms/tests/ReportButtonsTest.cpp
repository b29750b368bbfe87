// 接收 and 上报 of the register mode's window: a report file received through the file
// dialog fills the register tab; a file that is no report and an export without
// statistics to check against write nothing. A Jet file of an office on Windows, picked
// in the file dialog and received with a click on the shown window's 接收, is converted
// by the converting program of the build: the sample Jet files are no report files, so
// the window says in Chinese which file it refused and why, merges nothing, and takes
// a report file of this suite afterwards as before.

#include <QPushButton>
#include <QTest>

#include <filesystem>

#include <gtest/gtest.h>

#include "engine/sql/KORVELTb.h"
#include "platform/text/Gbk.h"
#include "platform/dialogs/ScriptedDialogService.h"
#include "platform/files/ShownPath.h"
#include "platform/files/WinPath.h"
#include "platform/access/JetConversion.h"
#include "platform/jet/tests/JetFixtures.h"
#include "platform/tests/ProgramWords.h"
#include "platform/tests/TempTestFolder.h"
#include "tools/common/CDataOperate.h"
#include "tools/common/CGlobalVariant.h"
#include "tools/cover_register/ReportFile.h"
#include "tools/cover_register/ToolsInstallation.h"
#include "tools/cover_register/forms/Tfrm_Main.h"
#include "platform/qt/tests/WindowWaits.h"

using namespace tools;
using namespace tools::cover_register;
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
    platform::access::SetJetImportProgram("");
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

// 接收 clicked on the shown window for a Jet file: a sample database (no report file)
// and one cut short. Each is refused by name, nothing is merged, and the window then
// receives a report file as before.
TEST_F(ReportButtonsTest, AJetFileReceivedThroughTheWindowIsRefusedByNameAndMergesNothing) {
  platform::access::SetJetImportProgram(JET_IMPORT_PROGRAM);
  window_->show();
  window_->activateWindow();
  ASSERT_TRUE(platform::WaitUntilActive(window_.get()));
  struct Case {
    const char* what;
    bool cut;
    const char* afterName;  // UTF-8: what the refusal says right after the file's name
    const char* reason;     // UTF-8
  };
  const Case cases[] = {
      {"a Jet database without the report's tables", false, "”不是报表文件：缺少", "表封面信息"},
      {"a cut Jet file", true, "”是 Windows 版的数据库，不能转换为本系统的数据库：", "不完整"},
  };
  const std::string working = folder_.ReadText("own/data/vkq.dat");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string jet = platform::jet::tests::FileBytes(platform::jet::tests::Fixture("testV1997.mdb"));
    if (c.cut) jet.resize(jet.size() / 2 + 100);
    folder_.WriteText("c/vkqsb.dat", jet);
    dialogs_.Clear();
    dialogs_.AnswerFile("C:\\vkqsb.dat");
    QTest::mouseClick(window_->btn_LXImport, Qt::LeftButton);
    const std::vector<std::string> texts = platform::tests::MessageTexts(dialogs_.Messages());
    ASSERT_EQ(texts.size(), 1u);
    const std::string shown = platform::ShownPath("C:\\vkqsb.dat");
    EXPECT_EQ(platform::tests::NotInProgramWords(texts[0], shown), "");
    EXPECT_NE(texts[0].find(shown + Gbk(c.afterName)), std::string::npos) << platform::GbkToUtf8(texts[0]);
    EXPECT_NE(texts[0].find(Gbk(c.reason)), std::string::npos) << platform::GbkToUtf8(texts[0]);
    EXPECT_TRUE(folder_.ReadText("c/vkqsb.dat") == jet);
    EXPECT_TRUE(folder_.ReadText("own/data/vkq.dat") == working);
    EXPECT_EQ(window_->Frame_LXInfo1->Logic().DataSet().RecordCount(), 0);
    EXPECT_EQ(window_->Frame_TXInfo1->Logic().DataSet().RecordCount(), 0);
    EXPECT_TRUE(window_->isVisible());
  }
  dialogs_.Clear();
  dialogs_.AnswerFile(SenderReport());
  QTest::mouseClick(window_->btn_LXImport, Qt::LeftButton);
  EXPECT_TRUE(dialogs_.Messages().empty());
  EXPECT_EQ(window_->Frame_LXInfo1->Logic().DataSet().RecordCount(), 1);
}

}  // namespace
