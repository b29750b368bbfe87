// The check of a sub-table and the check of all tables on a fixture set: statuses,
// the entry form's reports and the run's report byte for byte.
#include "stats/CheckRun.h"

#include <stdexcept>

#include "engine/base/EngineErrors.h"
#include "engine/storage/tests/RaisedCode.h"
#include "stats/DatawheState.h"
#include "stats/EntryCheck.h"
#include "stats/tests/CalcRunFixture.h"

using namespace stats;
using korvel::testing::RaisedCode;
using platform::Gbk;

namespace {

using fixtures::At;

// 一处 passes every rule, 二处 fails only a soft one, 三处 fails an in-table rule of
// 甲表 and the inter-table rule of 乙表, 四处 fails both kinds in 乙表.
class CheckRunTest : public fixtures::CalcRunFixture {
 protected:
  void SetUp() override {
    SetDataFixture::SetUp();
    datawhe() = DatawheState{};
    MakeSet({{1, Gbk("甲表"), 2, 2, 0}, {2, Gbk("乙表"), 1, 2, 0}},
            {{1, Gbk("一处")}, {2, Gbk("二处")}, {3, Gbk("三处")}, {4, Gbk("四处")}});
    SetRules(1, {"2<=1", "#1=2\r\n", "[1,1]>=0", ""});
    SetRules(2, {"", "", "[1,1]>0", "[1,2]=[1,1,1,1,#]+[1,1,1,2,#]"});
    StoreCells(1, 1, {{"5", "5"}, {"3", "3"}});
    StoreCells(1, 2, {{"1", "10"}});
    StoreCells(2, 1, {{"5", "4"}, {"3", "3"}});
    StoreCells(2, 2, {{"1", "9"}});
    StoreCells(3, 1, {{"1", "1"}, {"3", "3"}});
    StoreCells(3, 2, {{"1", "7"}});
    StoreCells(4, 1, {{"1", "1"}, {"3", "3"}});
    StoreCells(4, 2, {{"", "7"}});
    MakeCalc();
    check = std::make_unique<EntryCheck>(Main(), *engine, *cache, grids);
    // The selection leaves both tables filtered.
    for (korvel::TKORVELTable* table : {&data(), &zb()}) {
      table->SetFilterText(Gbk("编号 > 0"));
      table->SetFiltered(true);
    }
  }
  void TearDown() override {
    check.reset();
    CalcRunFixture::TearDown();
  }
  void SetRules(int table, const std::vector<std::string>& rules) {
    GoTo(zb(), table);
    zb().Edit();
    const char* fields[] = {"行校核", "列校核", "行列校", "表间校"};
    for (int kind = 0; kind < 4; ++kind) zb().FieldByName(Gbk(fields[kind]))->SetAsString(rules[kind]);
    zb().Post();
  }
  // The entry form's check of a unit's sub-table, its grids loaded as the form holds them.
  CheckOutcome EntryFormCheck(int unit, int table, CheckSender sender) {
    GoTo(zb(), table);
    GoTo(data(), unit);
    my_svld(data(), zb(), false, grids);
    return check->Button4Click(sender, true);
  }
  // Cancelled once more than `cancelAfter` sub-tables have begun.
  bool Run(size_t cancelAfter = 1000) {
    CheckRun run(Main(), *check, *cache);
    const bool finished = run.Run(recorded.Hooks(cancelAfter));
    report = run.report();
    return finished;
  }

  // Another writer renames the unit through a table of its own.
  void ChangeUnitName(int unit, const std::string& name) {
    korvel::TKORVELTable other;
    other.SetDatabaseName(SetFolder());
    other.SetTableName("data.dat");
    other.Open();
    GoTo(other, unit);
    other.Edit();
    other.FieldByName(Gbk("单位"))->SetAsString(name);
    other.Post();
  }

  std::unique_ptr<EntryCheck> check;
};

const char* const kNote = "(注:以下校核式一般情况下要成立,如有特殊情况请在录改中单击鼠标右键填写说明)\r\n";

TEST_F(CheckRunTest, ReportAndStatusesOfEveryUnit) {
  ASSERT_TRUE(Run());
  const std::string inTable = "\r\n《甲表》, 第1表\r\n行校核:\r\n2<=1\r\n  (1)3>1\r\n  (2)3>1\r\n";
  const std::string interTable = "表间校:\r\n[1,2]=[1,1,1,1,#]+[1,1,1,2,#]\r\n 7≠2(1+1)\r\n";
  const std::string expected = std::string("校核时间  2026年12月04日,01:07 PM\r\n\r\n") +
                               "一处 ...... OK!\r\n\r\n" +
                               "二处 ...... OK!\r\n\r\n" + kNote + "\r\n《甲表》, 第1表\r\n列校核:\r\n1=2\r\n  (1)5≠4\r\n\r\n" +
                               "三处" + inTable + "\r\n《乙表》, 第2表\r\n" + interTable + "\r\n" +
                               "四处" + inTable + "\r\n《乙表》, 第2表\r\n行列校:\r\n[1,1]>0\r\n 0≯0\r\n" + interTable + "\r\n";
  EXPECT_EQ(platform::GbkToUtf8(report), expected);
  EXPECT_EQ(steps, 8);
  EXPECT_EQ(labels.front(), Gbk("一处《甲表》"));
  EXPECT_EQ(labels.size(), 8u);
  EXPECT_FALSE(cache->LookupTablesOpen());
  const int expectedStatus[4][2] = {{3, 3}, {3, 3}, {2, 1}, {2, 9}};
  for (int unit = 1; unit <= 4; ++unit)
    for (int table = 1; table <= 2; ++table)
      EXPECT_EQ(Status(unit, table), expectedStatus[unit - 1][table - 1]) << unit << " " << table;
}

// Inter-table rules read a unit's sub-tables as stored when the unit is checked: one
// already checked (乙表 reads 甲表) and one not yet checked (甲表 reads 乙表), and a
// cell changed between two checks is seen by the second.
TEST_F(CheckRunTest, InterTableRulesReadTheCellsAsStoredAtEachCheck) {
  SetRules(1, {"2<=1", "#1=2\r\n", "[1,1]>=0", "[1,1]<=[1,2,1,2,#]"});
  ASSERT_TRUE(Run());
  EXPECT_EQ(Status(1, 1), 3);
  EXPECT_EQ(Status(1, 2), 3);
  StoreCells(1, 1, {{"5", "6"}, {"3", "3"}});
  StoreCells(1, 2, {{"1", "4"}});
  ASSERT_TRUE(Run());
  EXPECT_EQ(Status(1, 1), 1);  // 5 <= 4 fails
  EXPECT_EQ(Status(1, 2), 1);  // 4 = 5 + 6 fails
  EXPECT_NE(platform::GbkToUtf8(report).find("表间校:\r\n[1,2]=[1,1,1,1,#]+[1,1,1,2,#]\r\n 4≠11(5+6)\r\n"),
            std::string::npos);
}

// Rule lines are kept as read between checks: a rule changed between two checks is
// checked as newly written.
TEST_F(CheckRunTest, ARuleChangedBetweenTwoChecksIsCheckedAsWritten) {
  ASSERT_TRUE(Run());
  EXPECT_EQ(Status(1, 1), 3);
  SetRules(1, {"1<=2", "", "", ""});
  ASSERT_TRUE(Run());
  EXPECT_EQ(Status(1, 1), 2);
  EXPECT_NE(platform::GbkToUtf8(report).find("一处\r\n《甲表》, 第1表\r\n行校核:\r\n1<=2\r\n  (1)5>3\r\n  (2)5>3\r\n"),
            std::string::npos);
}

// A cell rule's sides are kept as read terms: the changed rule is read anew.
TEST_F(CheckRunTest, ACellRuleChangedBetweenTwoChecksIsCheckedAsWritten) {
  SetRules(1, {"", "", "[1,1]=[1,2]", ""});
  ASSERT_TRUE(Run());
  EXPECT_EQ(Status(1, 1), 3);
  SetRules(1, {"", "", "[1,1]=[2,1]+[2,2]", ""});
  ASSERT_TRUE(Run());
  EXPECT_EQ(Status(1, 1), 2);
  EXPECT_NE(platform::GbkToUtf8(report).find("行列校:\r\n[1,1]=[2,1]+[2,2]\r\n 5≠6(3+3)\r\n"), std::string::npos);
}

// A check reads the sub-table's cells afresh: a cell changed between two checks is
// checked as stored by the rules of row numbers and of cells alike.
TEST_F(CheckRunTest, ACellChangedBetweenTwoChecksIsCheckedAsStored) {
  SetRules(1, {"2<=1", "", "[1,1]>=[2,1]+[2,2]-1", ""});
  ASSERT_TRUE(Run());
  EXPECT_EQ(Status(1, 1), 3);  // 3 <= 5 in both columns, 5 >= 3 + 3 - 1
  StoreCells(1, 1, {{"5", "5"}, {"5.5", "3"}});
  ASSERT_TRUE(Run());
  EXPECT_EQ(Status(1, 1), 2);
  EXPECT_NE(platform::GbkToUtf8(report).find("一处\r\n《甲表》, 第1表\r\n行校核:\r\n2<=1\r\n  (1)5.5>5\r\n"
                                             "行列校:\r\n[1,1]>=[2,1]+[2,2]-1\r\n 5<7.5(5.5+3-1)\r\n"),
            std::string::npos)
      << platform::GbkToUtf8(report);
  // The entry form's check of the same sub-table twice, the cell changed back between.
  EXPECT_TRUE(EntryFormCheck(1, 1, CheckSender::PreviousTableButton).hardRuleFailed);
  StoreCells(1, 1, {{"5", "5"}, {"3", "3"}});
  const CheckOutcome outcome = EntryFormCheck(1, 1, CheckSender::PreviousTableButton);
  EXPECT_FALSE(outcome.hardRuleFailed) << platform::GbkToUtf8(outcome.reportText);
  EXPECT_EQ(Status(1, 1), 1);
}

// A status the record holds already is not written again. A unit's check still reads
// its record under the record's lock before it leaves a status: a record changed by
// another writer before the unit is refused as before, also when the same unit was
// checked just before. A record the entry form holds in edit is posted with its own
// changes although its status stays.
TEST_F(CheckRunTest, AStatusHeldAlreadyStillEditsTheRecordAsStored) {
  ASSERT_TRUE(Run());
  ASSERT_EQ(Status(1, 1), 3);
  CheckRun run(Main(), *check, *cache);
  LookupTablesHold hold(*cache);
  GoTo(data(), 1);
  zb().First();
  ASSERT_TRUE(run.CheckCurrentUnit(recorded.Hooks(1000)));
  ChangeUnitName(1, Gbk("一处另"));  // after data read the record
  EXPECT_EQ(RaisedCode([&] { run.CheckCurrentUnit(recorded.Hooks(1000)); }), korvel::KORVEL_KEYORRECDELETED)
      << "the changed record was not refused";
  EXPECT_EQ(data().State(), platform::dsBrowse);
  // The entry form's quiet check of a record it holds in edit: status 1 as stored.
  EntryFormCheck(1, 1, CheckSender::PreviousTableButton);
  ASSERT_EQ(Status(1, 1), 1);
  data().Edit();
  data().FieldByName(Gbk("单位"))->SetAsString(Gbk("一处改"));
  EXPECT_FALSE(check->Button4Click(CheckSender::PreviousTableButton, true).hardRuleFailed);
  EXPECT_EQ(data().State(), platform::dsBrowse);
  ReopenData();
  GoTo(data(), 1);
  EXPECT_EQ(platform::GbkToUtf8(data().FieldByName(Gbk("单位"))->AsString()), "一处改");
  EXPECT_EQ(Status(1, 1), 1);
}

// A unit's statuses go into its record together, over the record as stored: a record
// another writer changed while the unit was checked is refused and keeps the other
// writer's change, and a check that fails or is cancelled part way still writes the
// statuses of the sub-tables checked before.
TEST_F(CheckRunTest, AUnitsStatusesAreWrittenTogetherOverTheRecordAsStored) {
  ASSERT_TRUE(Run());
  CheckRun run(Main(), *check, *cache);
  LookupTablesHold hold(*cache);
  StoreCells(3, 2, {{"1", "2"}});  // 乙表 of 三处 holds now: 3 where 9 is stored
  ASSERT_EQ(Status(3, 2), 9);
  zb().First();
  CheckRunHooks hooks = recorded.Hooks(1000);
  hooks.step = [this](const std::string& label) {
    if (label == Gbk("三处《乙表》")) ChangeUnitName(3, Gbk("三处另"));
  };
  EXPECT_EQ(RaisedCode([&] { run.CheckCurrentUnit(hooks); }), korvel::KORVEL_KEYORRECDELETED)
      << "the changed record was not refused";
  ReopenData();
  EXPECT_EQ(Status(3, 2), 9);
  EXPECT_EQ(platform::GbkToUtf8(data().FieldByName(Gbk("单位"))->AsString()), "三处另");
  // A failure before 乙表: 甲表's status is written all the same.
  StoreCells(2, 1, {{"5", "4"}, {"3", "3"}});
  ASSERT_EQ(Status(2, 1), 9);
  zb().First();
  hooks.step = [](const std::string& label) {
    if (label == Gbk("二处《乙表》")) throw std::runtime_error("stopped");
  };
  EXPECT_THROW(run.CheckCurrentUnit(hooks), std::runtime_error);
  EXPECT_EQ(Status(2, 1), 3);
}

// The sub-tables a unit's check left in the cache stay as stored when the grids are
// loaded with another sub-table afterwards (as the entry form does).
TEST_F(CheckRunTest, TheCacheKeepsTheCheckedSubTablesWhenTheGridsChangeAfter) {
  Main().settings().setNo = "1";  // the set the cache reads
  GoTo(data(), 1);
  zb().First();
  CheckRun run(Main(), *check, *cache);
  LookupTablesHold hold(*cache);
  ASSERT_TRUE(run.CheckCurrentUnit(recorded.Hooks(1000)));
  GoTo(zb(), 2);
  GoTo(data(), 3);
  my_svld(data(), zb(), false, grids);
  std::string message;
  for (int table = 1; table <= 2; ++table) {
    const SubTableGrids* kept = cache->Load(1, table, 1, message);
    ASSERT_NE(kept, nullptr);
    EXPECT_NE(kept, &grids);
    EXPECT_EQ(kept->StringGrid1.Cells(1, 0), table == 1 ? "5" : "10") << table;
  }
  EXPECT_EQ(cache->TablesOpened(), 0);  // both served as the check kept them
}

TEST_F(CheckRunTest, CancelKeepsTheStatusesWritten) {
  EXPECT_FALSE(Run(2));
  EXPECT_EQ(Status(1, 1), 3);
  EXPECT_EQ(Status(1, 2), 3);
  EXPECT_EQ(Status(2, 1), 9);  // as saved
  EXPECT_EQ(Status(3, 2), 9);
  EXPECT_FALSE(cache->LookupTablesOpen());
}

// A cancel inside a rule's listed passes writes no status for that sub-table. The
// lists are bounded by the table (2 rows, 2 columns): the cancel comes at the third
// of its four passes.
TEST_F(CheckRunTest, CancelInsideALongListWritesNoStatus) {
  SetRules(1, {"", "", "[1,1]>=[H,L];H=1...65535;L=1...65535", ""});
  zb().First();
  CheckRunHooks hooks{[] { return At(13, 7); }, [](int) {}, [](const std::string&) {},
                      [calls = 0]() mutable { return ++calls > 2; }};
  CheckRun run(Main(), *check, *cache);
  EXPECT_FALSE(run.Run(hooks));
  EXPECT_EQ(Status(1, 1), 9);
}

TEST_F(CheckRunTest, EntryFormWritesOneOrNine) {
  const std::string clean = Gbk("表内校核正确！\r\n");
  // The check button: a clean check says so, the soft failures after the note.
  CheckOutcome outcome = EntryFormCheck(1, 1, CheckSender::CheckButton);
  EXPECT_EQ(Status(1, 1), 1);
  EXPECT_EQ(outcome.reportText, clean);
  EXPECT_TRUE(outcome.showReport);
  EXPECT_TRUE(datawhe().lastCheckClean);
  outcome = EntryFormCheck(2, 1, CheckSender::CheckButton);
  EXPECT_EQ(Status(2, 1), 1);
  EXPECT_EQ(platform::GbkToUtf8(outcome.reportText),
            "表内校核正确！\r\n" + std::string(kNote) + "列校核:\r\n1=2\r\n  (1)5≠4\r\n");
  // A hard failure: 9, the report for the window; the quiet check does not show it.
  for (const CheckSender sender : {CheckSender::CheckButton, CheckSender::PreviousTableButton}) {
    outcome = EntryFormCheck(3, 1, sender);
    EXPECT_EQ(Status(3, 1), 9);
    EXPECT_TRUE(outcome.hardRuleFailed);
    EXPECT_FALSE(datawhe().lastCheckClean);
    EXPECT_EQ(platform::GbkToUtf8(outcome.reportText), "行校核:\r\n2<=1\r\n  (1)3>1\r\n  (2)3>1\r\n");
    EXPECT_EQ(outcome.showReport, sender == CheckSender::CheckButton);
  }
  // The entry form leaves the inter-table rules out: 1 although they fail.
  outcome = EntryFormCheck(3, 2, CheckSender::PreviousTableButton);
  EXPECT_EQ(Status(3, 2), 1);
  EXPECT_EQ(outcome.reportText, "");
  // The soft failures of every check collect under their sub-table's heading.
  EXPECT_EQ(platform::GbkToUtf8(check->softReport), "列校核:\r\n1=2\r\n  (1)5≠4\r\n");
}

// The check button saves the grids first; an empty sub-table still gets its status.
TEST_F(CheckRunTest, CheckButtonSavesFirst) {
  GoTo(zb(), 1);
  GoTo(data(), 3);
  my_svld(data(), zb(), false, grids);
  grids.StringGrid1.Cells(0, 1) = "";
  grids.StringGrid1.Cells(1, 1) = "";
  EXPECT_FALSE(check->Button4Click(CheckSender::CheckButton, true).hardRuleFailed);
  ReopenData();
  GoTo(data(), 3);
  EXPECT_EQ(data().FieldByName(Gbk("表1"))->AsString(), "1,1;,;");
  EXPECT_EQ(Status(3, 1), 1);
}

}  // namespace
