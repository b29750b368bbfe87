// Register rows between two installations through a report file, and persons read
// from a subsystem database.

#include <filesystem>
#include <map>

#include <gtest/gtest.h>

#include "platform/access/AccessFile.h"
#include "platform/dataset/TField.h"
#include "platform/dialogs/ScriptedDialogService.h"
#include "platform/tests/TempTestFolder.h"
#include "platform/text/Gbk.h"
#include "tools/common/CDataOperate.h"
#include "tools/common/CGlobalVariant.h"
#include "tools/cover_register/RegisterLogic.h"
#include "tools/cover_register/ReportFile.h"
#include "tools/cover_register/ToolsInstallation.h"

using namespace tools;
using namespace tools::cover_register;
using platform::Gbk;
using platform::MessageAnswer;

namespace {

// Sets up two complete installations, a and b, under one temporary folder and checks which
// register rows arrive in b. Rows are posted through RegisterLogic, then travel either from a
// through a report file or straight from a subsystem database into b. The result is mostly read
// back from b's table by SQL rather than from the logic's own data set. Both sides share one
// scripted dialog service, so its questions and messages have to match what the test expects.
class RegisterTransferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* side : {"a", "b"}) {
      std::filesystem::create_directories(folder_.Linux(side));
      ToolsInstallation(folder_.Win(side)).Complete();
    }
    a_ = Logic(globalA_, "A1", "下级甲");
    b_ = Logic(globalB_, "B1", "本级");
  }
  static std::unique_ptr<RegisterLogic> Logic(CGlobalVariant& global, const char* code, const char* unit) {
    // The lambdas keep a reference to the global and the bare code and unit pointers, so the
    // global must outlive the logic and the texts must be string literals.
    auto logic = std::make_unique<RegisterLogic>(
        RegisterKind::LX, [&global] { return global.GetSharedConnection(); },
        [code, unit] { return RegisterLogic::CoverUnit{code, Gbk(unit)}; });
    logic->ReloadRecords();
    return logic;
  }
  // Adds a posted 离休 row with the name and otherwise fixed keys.
  static void Add(RegisterLogic& logic, const char* name) {
    logic.AddRecord();
    const auto set = [&](const char* column, const std::string& value) {
      logic.DataSet().FieldByName(Gbk(column))->SetAsString(value);
    };
    set("姓名", Gbk(name));
    set("出生年月", "19200101");
    set("离休时工作单位及职务", Gbk("某局"));
    // The assertion leaves only this function; the calling test runs on with the failure recorded.
    ASSERT_TRUE(logic.PostRecord());
  }
  // 自动编号|序号|姓名|填报单位 of B's rows by 序号.
  std::vector<std::string> RowsOfB() {
    auto query = CDataOperate::OpenQuery(globalB_.GetSharedConnection(),
                                         Gbk("Select 自动编号, 序号, 姓名, 填报单位 From 离休省级干部登记表 Order By 序号"));
    std::vector<std::string> rows;
    for (query->First(); !query->Eof(); query->Next())
      rows.push_back(query->Fields(0)->AsString() + "|" + query->Fields(1)->AsString() + "|" +
                     query->Fields(2)->AsString() + "|" + query->Fields(3)->AsString());
    return rows;
  }
  std::string Report() {
    const std::string path = folder_.Win("vkqsb.dat");
    // The blank must be in place before the export writes rows into it; an empty string means the
    // copy succeeded. EXPECT is used because ASSERT cannot stand in a function that returns a
    // value.
    EXPECT_EQ(PlaceBlankReport(folder_.Win("a") + "\\", path), "");
    EXPECT_TRUE(a_->ExportRecords(path));
    return path;
  }

  platform::TempTestFolder folder_;
  // The globals take their paths from folder_, so it must be declared before them.
  CGlobalVariant globalA_{folder_.Win("a") + "\\"};
  CGlobalVariant globalB_{folder_.Win("b") + "\\"};
  platform::ScriptedDialogService dialogs_;
  platform::ScopedDialogService use_{dialogs_};
  // Declared last and so destroyed first, while the globals their lambdas refer to still exist.
  std::unique_ptr<RegisterLogic> a_, b_;
};

TEST_F(RegisterTransferTest, ReceivedRowsTakeFreshNumbersAndKeepTheSendersUnit) {
  Add(*a_, "甲");
  Add(*a_, "乙");
  Add(*b_, "丙");
  EXPECT_TRUE(b_->ReceiveRecords(Report()));
  // 丙 already holds number 1 in b, so a's rows 1 and 2 arrive as 2 and 3.
  EXPECT_EQ(RowsOfB(), (std::vector<std::string>{Gbk("1|1|丙|本级"), Gbk("2|2|甲|下级甲"), Gbk("3|3|乙|下级甲")}));
  EXPECT_EQ(b_->DataSet().RecordCount(), 3);
  EXPECT_TRUE(dialogs_.Questions().empty());
}

TEST_F(RegisterTransferTest, TheDuplicateQuestionsAnswers) {
  struct Case {
    const char* name;
    std::vector<MessageAnswer> answers;
    // One question for each duplicate, or a single one when the answer is for all; 丙 is new to b
    // and asks nothing.
    size_t questions;
    // No adds the received row beside the old one. Yes drops the old row and puts the received one
    // at the end: "no, yes" gives 甲, 甲, 乙, 丙, where overwriting in place would give 甲, 乙, 甲, 丙.
    std::vector<const char*> names;  // B's names by 序号 afterwards
  };
  // B holds 甲 and 乙 already; the report brings 甲, 乙 and 丙.
  const Case cases[] = {
      {"yes, yes", {MessageAnswer::Yes, MessageAnswer::Yes}, 2, {"甲", "乙", "丙"}},
      {"no, no", {MessageAnswer::No, MessageAnswer::No}, 2, {"甲", "乙", "甲", "乙", "丙"}},
      {"no, yes", {MessageAnswer::No, MessageAnswer::Yes}, 2, {"甲", "甲", "乙", "丙"}},
      {"yes to all", {MessageAnswer::YesToAll}, 1, {"甲", "乙", "丙"}},
      {"no to all", {MessageAnswer::NoToAll}, 1, {"甲", "乙", "甲", "乙", "丙"}},
  };
  Add(*a_, "甲");
  Add(*a_, "乙");
  Add(*a_, "丙");
  const std::string report = Report();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(CDataOperate::ExecuteSql(globalB_.GetSharedConnection(), Gbk("Delete From 离休省级干部登记表")));
    // The SQL delete bypasses the data set, which must be reloaded before Add posts new rows
    // through it.
    b_->ReloadRecords();
    Add(*b_, "甲");
    Add(*b_, "乙");
    dialogs_.Clear();
    for (MessageAnswer answer : c.answers) dialogs_.Answer(answer);
    b_->ReceiveRecords(report);
    EXPECT_EQ(dialogs_.Questions().size(), c.questions);
    // Together with the question count this shows that every scripted answer was used.
    EXPECT_EQ(dialogs_.UnusedAnswers(), 0u);
    std::vector<std::string> names;
    auto query = CDataOperate::OpenQuery(globalB_.GetSharedConnection(),
                                         Gbk("Select 姓名 From 离休省级干部登记表 Order By 序号"));
    for (query->First(); !query->Eof(); query->Next()) names.push_back(query->Fields(0)->AsString());
    std::vector<std::string> expected;
    for (const char* name : c.names) expected.push_back(Gbk(name));
    EXPECT_EQ(names, expected);
  }
}

TEST_F(RegisterTransferTest, AFileWithoutTheRegisterChangesNothing) {
  Add(*b_, "丙");
  // A database that opens but has no register table, while random.dat below is no database at all.
  // Messages are not cleared in between, so the count goes from 1 to 2.
  const std::string bad = folder_.Win("bad.dat");
  platform::access::CreateAccessDatabase(bad);
  EXPECT_FALSE(b_->ReceiveRecords(bad));
  EXPECT_EQ(dialogs_.Messages().size(), 1u);
  folder_.WriteText("random.dat", std::string(3000, 'q'));
  EXPECT_FALSE(b_->ReceiveRecords(folder_.Win("random.dat")));
  EXPECT_EQ(dialogs_.Messages().size(), 2u);
  EXPECT_EQ(RowsOfB(), (std::vector<std::string>{Gbk("1|1|丙|本级")}));
}

TEST_F(RegisterTransferTest, PersonsFromASubsystemDatabase) {
  const std::string db = folder_.Win("TOVU_DAT01.mdb");
  platform::access::CreateAccessDatabase(db);
  {
    // The inner scope closes this connection before the import opens the same file.
    platform::access::TADOConnection conn;
    conn.SetConnectionString(AccessConnectionString(db));
    conn.Execute(
        "Create Table A51 (A5101 Varchar(40), A5102 Varchar(4), A5105 Varchar(20), A5128 Varchar(20), A5122 "
        "Varchar(20), A5162 Varchar(20), A5135A Varchar(80), A5155A Varchar(80), A5164 Varchar(4), A5166 "
        "Varchar(20), A5198 Varchar(4), A5182 Varchar(4), A5183 Varchar(4))");
    conn.Execute(Gbk("Insert Into A51 Values ('甲', '1', '19200101', '', '', '', '某局', Null, '13', '', '1', '51', '0')"));
    conn.Execute(Gbk("Insert Into A51 Values ('乙', '2', '19210101', '', '', '', '某厅', '厅长', '11', '', '', '51', '0')"));
  }
  Add(*b_, "丙");
  EXPECT_EQ(b_->ImportPersons(db), 2);
  // 乙 is numbered before 甲 although inserted after it, so the numbers do not follow the order of
  // insertion.
  EXPECT_EQ(RowsOfB(), (std::vector<std::string>{Gbk("1|1|丙|本级"), Gbk("2|2|乙|本级"), Gbk("3|3|甲|本级")}));
  // Number 3 is 甲, whose A5155A is Null: the column then holds A5135A alone.
  EXPECT_EQ(CDataOperate::QueryString(globalB_.GetSharedConnection(),
                                      Gbk("Select 离休时工作单位及职务 From 离休省级干部登记表 Where 序号=3")),
            Gbk("某局"));
  EXPECT_TRUE(dialogs_.Questions().empty());
  // The same database again: 乙 is a duplicate; No ends the import there.
  dialogs_.Answer(MessageAnswer::No);
  // -1 marks an import that was broken off, as against the count of 2 above. Here No stops
  // everything, while in a receive it adds the row and goes on.
  EXPECT_EQ(b_->ImportPersons(db), -1);
  EXPECT_EQ(dialogs_.Questions().size(), 1u);
  // Drops any record still unposted after the broken-off import.
  b_->DataSet().Cancel();
  EXPECT_EQ(RowsOfB().size(), 3u);
}

}  // namespace
