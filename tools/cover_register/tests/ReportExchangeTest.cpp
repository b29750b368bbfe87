#include "tools/cover_register/ReportExchange.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "platform/Gbk.h"
#include "platform/ScriptedDialogService.h"
#include "platform/WinPath.h"
#include "platform/tests/TempTestFolder.h"
#include "tools/common/CDataOperate.h"
#include "tools/common/CGlobalVariant.h"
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

}  // namespace
