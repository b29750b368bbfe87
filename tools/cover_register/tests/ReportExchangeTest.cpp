#include "tools/cover_register/ReportExchange.h"

#include <sqlite3.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/access/AccessFile.h"
#include "platform/access/JetConversion.h"
#include "platform/access/TADOConnection.h"
#include "platform/dialogs/ScriptedDialogService.h"
#include "platform/files/FileFaultSeam.h"
#include "platform/files/WinPath.h"
#include "platform/tests/ProgramWords.h"
#include "platform/tests/TempTestFolder.h"
#include "platform/text/Gbk.h"
#include "tools/common/CDataOperate.h"
#include "tools/common/CGlobalVariant.h"
#include "tools/cover_register/ReportFile.h"
#include "tools/cover_register/ToolsInstallation.h"

using namespace tools;
using namespace tools::cover_register;
using platform::Gbk;

namespace {

// The bytes of a Jet fixture of the jet tests.
std::string JetFixture(const std::string& name) {
  std::ifstream in(std::string(JET_FIXTURE_DIR) + "/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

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
  void TearDown() override {
    platform::ClearDriveRoots();
    platform::access::SetJetImportProgram("");
  }
  std::string ExeDir() const { return folder_.Win("") + "\\"; }
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const auto& message : dialogs_.Messages()) texts.push_back(message.text);
    return texts;
  }
  int Covers() { return CDataOperate::QueryInteger(global_.GetSharedConnection(), Gbk("Select Count(*) From 封面信息")); }
  // A report file at `target` as an office below sends it (its cover 下级, one row in
  // each register), the working file then as before: only the own cover.
  bool WriteSubordinatesReport(const std::string& target) {
    auto* own = global_.GetSharedConnection();
    CDataOperate::ExecuteSql(own, Gbk("Update 封面信息 Set 填报单位='下级' Where 序号=1"));
    CDataOperate::ExecuteSql(own, Gbk("Insert Into 离休省级干部登记表 (自动编号, 序号, 姓名) Values (1, 1, 'L1')"));
    CDataOperate::ExecuteSql(own, Gbk("Insert Into 退休省级干部登记表 (自动编号, 序号, 姓名) Values (1, 1, 'T1')"));
    lx_.ReloadRecords();
    tx_.ReloadRecords();
    const bool written = exchange_->WriteReport(target);
    CDataOperate::ExecuteSql(own, Gbk("Update 封面信息 Set 填报单位='本级' Where 序号=1"));
    CDataOperate::ExecuteSql(own, Gbk("Delete From 离休省级干部登记表"));
    CDataOperate::ExecuteSql(own, Gbk("Delete From 退休省级干部登记表"));
    lx_.ReloadRecords();
    tx_.ReloadRecords();
    dialogs_.Clear();
    return written;
  }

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
  ASSERT_EQ(Texts().size(), 1u);
  EXPECT_EQ(platform::tests::NotInProgramWords(Texts()[0], "x.dat"), "");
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


// A report file that lacks a table or a column a receive reads, one at a time, and a
// system database handed in as a report: the refusal names the file, and the working
// file is byte for byte as it was, though the file's cover and 离休 rows could be read.
TEST_F(ReportExchangeTest, AReportLackingWhatTheReceiveReadsChangesNothing) {
  ASSERT_TRUE(WriteSubordinatesReport("C:\\report.dat"));
  const std::string report = folder_.ReadText("c/report.dat");
  const std::string working = folder_.ReadText("data/vkq.dat");

  struct Case {
    const char* what;
    const char* change;  // UTF-8 SQL on the report file; "" for another database
    const char* lacking;  // UTF-8 part of the refusal
  };
  const Case cases[] = {
      {"no cover table", "Drop Table 封面信息", "表封面信息"},
      {"no 离休 table", "Drop Table 离休省级干部登记表", "表离休省级干部登记表"},
      {"no 退休 table", "Drop Table 退休省级干部登记表", "表退休省级干部登记表"},
      {"no unit column in the cover", "Alter Table 封面信息 Drop Column 填报单位", "列填报单位"},
      {"no key column in the 退休 table", "Alter Table 退休省级干部登记表 Drop Column 单位名称", "列单位名称"},
      {"the system database", "", "表封面信息"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(folder_.Linux("c/case.dat"));
    if (std::string(c.change).empty()) {
      platform::access::CreateAccessDatabase("C:\\case.dat");
      platform::access::TADOConnection other;
      other.SetConnectionString(AccessConnectionString("C:\\case.dat"));
      other.Execute("Create Table TOVU_SysName (NAME varchar(30))");
    } else {
      folder_.WriteText("c/case.dat", report);
      sqlite3* file = nullptr;
      ASSERT_EQ(sqlite3_open(folder_.Linux("c/case.dat").c_str(), &file), SQLITE_OK);
      EXPECT_EQ(sqlite3_exec(file, Gbk(c.change).c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(file);
      sqlite3_close(file);
    }
    dialogs_.Clear();
    EXPECT_FALSE(exchange_->ReceiveFile("C:\\case.dat"));
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_NE(Texts()[0].find("C:\\case.dat"), std::string::npos) << platform::GbkToUtf8(Texts()[0]);
    EXPECT_NE(Texts()[0].find(Gbk(c.lacking)), std::string::npos) << platform::GbkToUtf8(Texts()[0]);
    EXPECT_TRUE(folder_.ReadText("data/vkq.dat") == working);
    EXPECT_EQ(lx_.DataSet().RecordCount(), 0);
  }
  // The whole report merges its cover and both registers.
  dialogs_.Clear();
  EXPECT_TRUE(exchange_->ReceiveFile("C:\\report.dat"));
  EXPECT_EQ(Covers(), 2);
  EXPECT_EQ(lx_.DataSet().RecordCount(), 1);
  EXPECT_EQ(tx_.DataSet().RecordCount(), 1);
}

// A step that fails after the cover merged (a 退休 row the working file refuses) takes
// the cover back with it.
TEST_F(ReportExchangeTest, AFailingRegisterTakesTheMergedCoverBack) {
  auto* own = global_.GetSharedConnection();
  CDataOperate::ExecuteSql(own, Gbk("Update 封面信息 Set 填报单位='下级' Where 序号=1"));
  CDataOperate::ExecuteSql(own, Gbk("Insert Into 退休省级干部登记表 (自动编号, 序号, 姓名) Values (1, 1, 'T1')"));
  tx_.ReloadRecords();
  ASSERT_TRUE(exchange_->WriteReport("C:\\report.dat"));
  CDataOperate::ExecuteSql(own, Gbk("Update 封面信息 Set 填报单位='本级' Where 序号=1"));
  CDataOperate::ExecuteSql(own, Gbk("Delete From 退休省级干部登记表"));
  tx_.ReloadRecords();
  {
    sqlite3* file = nullptr;
    ASSERT_EQ(sqlite3_open(folder_.Linux("data/vkq.dat").c_str(), &file), SQLITE_OK);
    const std::string refuse = Gbk("Create Trigger refuse Before Insert On 退休省级干部登记表 ") +
                               "Begin Select Raise(Abort, 'refused'); End";
    EXPECT_EQ(sqlite3_exec(file, refuse.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(file);
    sqlite3_close(file);
  }
  const std::string working = folder_.ReadText("data/vkq.dat");
  EXPECT_FALSE(exchange_->ReceiveFile("C:\\report.dat"));
  EXPECT_TRUE(folder_.ReadText("data/vkq.dat") == working);
  EXPECT_EQ(Covers(), 1);
  EXPECT_EQ(tx_.DataSet().RecordCount(), 0);
}

// Report files of offices still on Windows (Jet files) are converted first. The real
// converter on a Jet file that is no report: the refusal of the receive's table check
// names the file the user picked; on a cut Jet file: the message names the file and why
// it could not be converted. Neither changes the working file or the Jet file.
TEST_F(ReportExchangeTest, AJetFileThatIsNoReportOrIsCutMergesNothing) {
  platform::access::SetJetImportProgram(JET_IMPORT_PROGRAM);
  struct Case {
    const char* what;
    bool cut;
    std::vector<const char*> said;  // UTF-8 parts of the refusal
  };
  const Case cases[] = {
      {"a Jet database without the report's tables", false, {"不是报表文件：缺少", "表封面信息"}},
      {"a cut Jet file", true, {"是 Windows 版的数据库，不能转换为本系统的数据库：", "不完整"}},
  };
  const std::string working = folder_.ReadText("data/vkq.dat");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string jet = JetFixture("testUnicodeCompV2003.mdb");
    ASSERT_FALSE(jet.empty());
    if (c.cut) jet.resize(jet.size() / 2 + 100);
    folder_.WriteText("c/vkqsb.dat", jet);
    dialogs_.Clear();
    EXPECT_FALSE(exchange_->ReceiveFile("C:\\vkqsb.dat"));
    ASSERT_EQ(Texts().size(), 1u);
    const std::string text = platform::GbkToUtf8(Texts()[0]);
    EXPECT_NE(text.find("vkqsb.dat"), std::string::npos) << text;
    for (const char* part : c.said) EXPECT_NE(text.find(part), std::string::npos) << text;
    EXPECT_TRUE(folder_.ReadText("c/vkqsb.dat") == jet);
    EXPECT_TRUE(folder_.ReadText("data/vkq.dat") == working);
    EXPECT_EQ(Covers(), 1);
  }
}

// A Jet report file is merged from what its conversion gives, as a report file of this
// suite: a stand-in converter gives a report this program wrote (no tool here writes a
// Jet file with a report's tables), and its cover and both registers arrive.
TEST_F(ReportExchangeTest, AJetReportFileIsMergedFromItsConversion) {
  ASSERT_TRUE(WriteSubordinatesReport("C:\\converted.dat"));
  const std::string converter = folder_.Linux("jet-import");
  std::ofstream(converter) << "#!/bin/sh\ncp '" << folder_.Linux("c/converted.dat") << "' \"$2\"\n";
  std::filesystem::permissions(converter, std::filesystem::perms::owner_exec, std::filesystem::perm_options::add);
  platform::access::SetJetImportProgram(converter);
  const std::string jet = JetFixture("testV1997.mdb");
  folder_.WriteText("c/vkqsb.dat", jet);
  dialogs_.Clear();
  EXPECT_TRUE(exchange_->ReceiveFile("C:\\vkqsb.dat"));
  EXPECT_TRUE(Texts().empty());
  EXPECT_EQ(Covers(), 2);
  EXPECT_EQ(lx_.DataSet().RecordCount(), 1);
  EXPECT_EQ(tx_.DataSet().RecordCount(), 1);
  EXPECT_TRUE(folder_.ReadText("c/vkqsb.dat") == jet);
}

}  // namespace
