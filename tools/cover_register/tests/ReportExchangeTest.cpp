#include "tools/cover_register/ReportExchange.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "platform/FileFaultSeam.h"
#include "platform/Gbk.h"
#include "platform/ScriptedDialogService.h"
#include "platform/WinPath.h"
#include "platform/tests/TempTestFolder.h"
#include "tools/common/CDataOperate.h"
#include "tools/common/CGlobalVariant.h"
#include "tools/cover_register/ReportFile.h"
#include "tools/cover_register/ToolsInstallation.h"

using namespace tools;
using platform::Gbk;

namespace {

class ReportExchangeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(folder_.Linux("c"));
    platform::SetDriveRoot('C', folder_.Linux("c"));
    ToolsInstallation(folder_.Win("")).Complete();
    CDataOperate::ExecuteSql(global_.GetSharedConnection(),
                             Gbk("Insert Into 封面信息 (序号, 填报单位) Values (1, '本级')"));
    lx_.ReloadRecords();
    tx_.ReloadRecords();
    exchange_ = std::make_unique<ReportExchange>(ExeDir(), global_.GetSharedConnection(), lx_, tx_);
  }
  void TearDown() override { platform::ClearDriveRoots(); }
  std::string ExeDir() const { return folder_.Win("") + "\\"; }
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const auto& message : dialogs_.Messages()) texts.push_back(message.text);
    return texts;
  }
  int Covers() { return CDataOperate::QueryInteger(global_.GetSharedConnection(), Gbk("Select Count(*) From 封面信息")); }

  platform::TempTestFolder folder_;
  CGlobalVariant global_{folder_.Win("") + "\\"};
  platform::ScriptedDialogService dialogs_;
  platform::ScopedDialogService use_{dialogs_};
  RegisterLogic::CoverSource cover_ = [] { return RegisterLogic::CoverUnit{"C1", Gbk("本级")}; };
  RegisterLogic lx_{RegisterKind::LX, [this] { return global_.GetSharedConnection(); }, cover_};
  RegisterLogic tx_{RegisterKind::TX, [this] { return global_.GetSharedConnection(); }, cover_};
  std::unique_ptr<ReportExchange> exchange_;
};

TEST_F(ReportExchangeTest, TheFileDialogsSettingsAndFolders) {
  dialogs_.AnswerFile(std::nullopt);
  EXPECT_FALSE(exchange_->Export());
  EXPECT_TRUE(std::filesystem::is_directory(folder_.Linux("c/TBSB/VKQ")));
  const auto& request = std::get<platform::FileRequest>(dialogs_.Questions().at(0));
  EXPECT_TRUE(request.save);
  EXPECT_EQ(request.defaultExt, "dat");
  EXPECT_EQ(request.filter, "*.dat|*.dat|*.*|*.*");
  EXPECT_EQ(request.fileName, "C:\\TBSB\\VKQ\\vkqsb.dat");
  EXPECT_EQ(request.initialDir, "C:\\TBSB\\VKQ");
}

TEST_F(ReportExchangeTest, DoneIsSaidOnlyWhenTheReportIsWritten) {
  const std::string working = folder_.ReadText("data/vkq.dat");
  EXPECT_FALSE(exchange_->WriteReport(ExeDir() + "data\\vkq.dat"));
  ASSERT_EQ(Texts().size(), 1u);
  EXPECT_NE(Texts()[0], Gbk("上报完成！"));
  EXPECT_EQ(folder_.ReadText("data/vkq.dat"), working);
  dialogs_.Clear();
  dialogs_.AnswerFile("C:\\TBSB\\VKQ\\vkqsb.dat");
  EXPECT_TRUE(exchange_->Export());
  EXPECT_EQ(Texts(), (std::vector<std::string>{Gbk("上报完成！")}));
}

TEST_F(ReportExchangeTest, AFileThatIsNoReportMergesNothing) {
  folder_.WriteText("c/x.dat", std::string(5000, 'x'));
  dialogs_.AnswerFile("C:\\x.dat");
  EXPECT_FALSE(exchange_->Receive());
  EXPECT_EQ(Texts().size(), 1u);
  EXPECT_EQ(Covers(), 1);
}

// Every copy, write and rename of the export failing in turn: no "上报完成！", the
// earlier report at the target as it was and nothing left beside it.
TEST_F(ReportExchangeTest, AFailingFileStepLeavesTheEarlierReportWhole) {
  const std::string target = "C:\\TBSB\\VKQ\\vkqsb.dat";
  std::filesystem::create_directories(folder_.Linux("c/TBSB/VKQ"));
  folder_.WriteText("c/TBSB/VKQ/vkqsb.dat", "an earlier report");
  const uint8_t kinds = static_cast<uint8_t>(platform::TFileStep::Create) |
                        static_cast<uint8_t>(platform::TFileStep::Write) |
                        static_cast<uint8_t>(platform::TFileStep::Rename);
  platform::ArmFileFaults({.Step = 0, .Kinds = kinds});
  ASSERT_TRUE(exchange_->WriteReport(target));
  const uint64_t steps = platform::FileStepsCounted();
  platform::DisarmFileFaults();
  ASSERT_GT(steps, 0u);
  const std::string written = folder_.ReadText("c/TBSB/VKQ/vkqsb.dat");
  for (uint64_t n = 1; n <= steps; ++n) {
    SCOPED_TRACE(n);
    folder_.WriteText("c/TBSB/VKQ/vkqsb.dat", "an earlier report");
    dialogs_.Clear();
    {
      platform::TFileFaultScope fault({.Step = n, .Kinds = kinds});
      EXPECT_FALSE(exchange_->WriteReport(target));
    }
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_NE(Texts()[0], Gbk("上报完成！"));
    // Compared whole: a failure would print the bytes of a report.
    EXPECT_TRUE(folder_.ReadText("c/TBSB/VKQ/vkqsb.dat") == "an earlier report");
    EXPECT_FALSE(std::filesystem::exists(folder_.Linux("c/TBSB/VKQ/vkqsb.dat.part")));
  }
  // Without a fault the report is written again, a readable report as before.
  dialogs_.Clear();
  EXPECT_TRUE(exchange_->WriteReport(target));
  EXPECT_EQ(folder_.ReadText("c/TBSB/VKQ/vkqsb.dat").size(), written.size());
  EXPECT_TRUE(ReportFile(target).CheckReadable());
}

// A register that cannot be written into the report (the blank lacks its table): the
// export stops with the error box and the earlier report at the target stays as it was.
TEST_F(ReportExchangeTest, AFailedRegisterLeavesTheEarlierReportWhole) {
  {
    platform::access::TADOConnection blank;
    blank.SetConnectionString(AccessConnectionString(ExeDir() + "vkqblank.dll"));
    blank.Execute(Gbk("Drop Table 退休省级干部登记表"));
  }
  std::filesystem::create_directories(folder_.Linux("c/TBSB/VKQ"));
  folder_.WriteText("c/TBSB/VKQ/vkqsb.dat", "an earlier report");
  EXPECT_FALSE(exchange_->WriteReport("C:\\TBSB\\VKQ\\vkqsb.dat"));
  ASSERT_EQ(Texts().size(), 1u);
  EXPECT_NE(Texts()[0], Gbk("上报完成！"));
  EXPECT_TRUE(folder_.ReadText("c/TBSB/VKQ/vkqsb.dat") == "an earlier report");
  EXPECT_FALSE(std::filesystem::exists(folder_.Linux("c/TBSB/VKQ/vkqsb.dat.part")));
}

}  // namespace
