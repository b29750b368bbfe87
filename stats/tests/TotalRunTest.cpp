// The summing on a fixture set: exact sums, statuses, the target's remark, cancel,
// an unknown target, and a random set against SQLite's sums.
#include "stats/TotalRun.h"

#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <random>
#include <tuple>

#include "platform/dialogs/ScriptedDialogService.h"
#include "stats/DataTableLayout.h"
#include "stats/SelectionLists.h"
#include "stats/SubTableRecord.h"
#include "stats/tests/SetDataFixture.h"

using namespace stats;
using platform::Gbk;

namespace {

// Blanks around the number do not matter, and the point may be missing. Text without a number
// gives 0, which is also the number of the summary unit. 70000 and -1 come back unchanged, not cut
// to a narrower range.
TEST(TotalTargetNumber, NumberBeforeThePoint) {
  const struct {
    const char* item;
    int64_t number;
  } kCases[] = {{"0.x", 0}, {"12.x.y", 12}, {"7", 7}, {"", 0}, {"x.7", 0}, {" 3 .x", 3}, {"70000.x", 70000}, {"-1.x", -1}};
  for (const auto& c : kCases) EXPECT_EQ(TotalTargetNumber(c.item), c.number) << c.item;
}

using Rows = std::vector<std::vector<std::string>>;

// What a unit's sub-table holds.
struct Stored {
  Rows cells;
  std::vector<std::string> appendix;
  std::string remark;
  int status = 0;
  bool operator==(const Stored&) const = default;
};

// A test stores figures with Put, ticks units and sub-tables with Choose, runs the summing with
// Sum and looks at the target with Read. Unit 0, 统计汇总, is the usual target.
class TotalRunTest : public fixtures::SetDataFixture {
 protected:
  TotalRunTest() : use_(dialogs) {}

  void SetUp() override {
    SetDataFixture::SetUp();
    // 甲表 has 2 rows, 4 columns and 2 appendix columns; 乙表 has 1 row, 2 columns and no appendix.
    MakeSet({{1, Gbk("甲表"), 2, 4, 2}, {2, Gbk("乙表"), 1, 2, 0}},
            {{1, Gbk("一处")}, {2, Gbk("二处")}, {3, Gbk("三处")}});
  }

  // Saves a unit's sub-table as the entry form does, then gives it `status`.
  void Put(int unit, int table, const Rows& cells, const std::vector<std::string>& appendix = {},
           const std::string& remark = "", int status = 9) {
    korvel::TKORVELTable& d = data();
    // my_svld works on the rows both tables stand on, so definition and unit are chosen first.
    // With false it loads the unit into the grids, with true it saves them.
    GoTo(zb(), table);
    GoTo(d, unit);
    SubTableGrids grids;
    my_svld(d, zb(), false, grids);  // sizes the grids
    // The load also brought the old figures; they are emptied so that cells the caller leaves out
    // are stored empty.
    grids.StringGrid1.Clear();
    for (int c = 0; c < grids.StringGrid2.ColCount(); ++c) grids.StringGrid2.Cells(c, 1).clear();
    for (size_t r = 0; r < cells.size(); ++r)
      for (size_t c = 0; c < cells[r].size(); ++c) grids.StringGrid1.Cells(int(c), int(r)) = cells[r][c];
    for (size_t c = 0; c < appendix.size(); ++c) grids.StringGrid2.Cells(int(c), 1) = appendix[c];
    grids.remark = remark;
    my_svld(d, zb(), true, grids);
    d.Edit();
    d.FieldByName(StatusFieldName(table))->SetAsInteger(status);
    d.Post();
  }

  // The stored sub-table, read through a table of its own.
  Stored Read(int unit, int table) {
    // Leaves the cursor of `data()` alone. `zb()` is shared, though: it is moved and loses its
    // filter.
    korvel::TKORVELTable reader;
    reader.SetDatabaseName(SetFolder());
    reader.SetTableName("data.dat");
    reader.Open();
    zb().SetFiltered(false);
    GoTo(zb(), table);
    GoTo(reader, unit);
    SubTableGrids grids;
    my_svld(reader, zb(), false, grids);
    Stored stored;
    for (int r = 0; r < grids.StringGrid1.RowCount(); ++r) {
      stored.cells.emplace_back();
      for (int c = 0; c < grids.StringGrid1.ColCount(); ++c) stored.cells.back().push_back(grids.StringGrid1.Cells(c, r));
    }
    for (int c = 0; c < grids.StringGrid2.ColCount(); ++c) stored.appendix.push_back(grids.StringGrid2.Cells(c, 1));
    stored.remark = grids.remark;
    stored.status = reader.FieldByName(StatusFieldName(table))->AsInteger();
    return stored;
  }

  // The selection form's confirm with these units and sub-tables ticked.
  void Choose(const std::vector<int>& units, const std::vector<int>& tables) {
    // `lists` ends with this function, so the run depends on what Confirm has handed on. A failed
    // ASSERT here returns from Choose only; the test goes on.
    SelectionLists lists(Main());
    lists.Show("");
    const auto ticked = [](const std::string& item, const std::vector<int>& numbers) {
      return std::find(numbers.begin(), numbers.end(), std::stoi(item.substr(0, item.find('.')))) != numbers.end();
    };
    for (CheckItem& item : lists.units) item.checked = ticked(item.text, units);
    for (CheckItem& item : lists.subTables) item.checked = ticked(item.text, tables);
    ASSERT_TRUE(lists.Confirm());
  }

  // Runs the summing into `target`; `cancelAtStep` (from 1) cancels before that step.
  TotalRun::Outcome Sum(const std::string& target, int cancelAtStep = 0) {
    TotalRunHooks hooks;
    hooks.start = [this](int steps) { this->steps = steps; };
    hooks.step = [this](const std::string& label) { labels.push_back(label); };
    // Asked before a step, labels.size() + 1 is the number of the step to come: with 5, the run
    // stops once four labels are recorded. 0 never cancels.
    hooks.cancelled = [this, cancelAtStep] { return cancelAtStep > 0 && int(labels.size()) + 1 >= cancelAtStep; };
    TotalRun run(Main(), Table1);
    const TotalRun::Outcome outcome = run.Run(target, hooks);
    // The run borrows Table1 and has to close it whatever outcome it returns.
    EXPECT_FALSE(Table1.Active());
    return outcome;
  }

  platform::ScriptedDialogService dialogs;
  platform::ScopedDialogService use_;
  korvel::TKORVELTable Table1;
  int steps = 0;
  std::vector<std::string> labels;
};

TEST_F(TotalRunTest, AddsCellsExactlyAndWritesThemPlain) {
  // Each column of row 1 is one case: units 1 and 2, then the sum.
  const struct {
    // Sums in double would fail here: 0.1 + 0.2 gives 0.30000000000000004, and the 38-digit number
    // would lose more than half of its digits.
    const char *a, *b, *sum;
  } kCases[] = {
      {"1.5", "2.25", "3.75"},
      {"0.1", "0.2", "0.3"},
      {"100.1", "-100", "0.1"},                     // no binary remainder
      {"-3", "3", ""},                              // cancels to zero: empty
      {"999999999999999", "1", "1000000000000000"}, // 10^15 stays a number
      {"0.000001", "0.000002", "0.000003"},         // below 0.00001 stays a number
      {"1e3", "007", "7"},                          // not a number counts as empty
      {"12345678901234567890123456789012345678", "0.5", "12345678901234567890123456789012345678.5"},
  };
  // One row with a column per case; the set is rebuilt to that width, so a new case needs no other
  // change.
  Rows a(1), b(1);
  std::vector<std::string> sums;
  for (const auto& c : kCases) {
    a[0].push_back(c.a);
    b[0].push_back(c.b);
    sums.push_back(c.sum);
  }
  MakeSet({{1, Gbk("甲表"), 1, int(sums.size()), 2}}, {{1, Gbk("一处")}, {2, Gbk("二处")}});
  // Appendix: 1.25 + 0.75 = 2, written without decimals, and -1 + 1 = 0, written as empty.
  Put(1, 1, a, {"1.25", "-1"});
  Put(2, 1, b, {"0.75", "1"});
  Choose({1, 2}, {1});
  EXPECT_EQ(Sum(Gbk("0.统计汇总")), TotalRun::Outcome::Done);
  const Stored summary = Read(0, 1);
  EXPECT_EQ(summary.cells, Rows{sums});
  EXPECT_EQ(summary.appendix, (std::vector<std::string>{"2", ""}));  // the appendix row is summed too
  EXPECT_EQ(summary.status, 9);
  EXPECT_EQ(steps, 2);
  EXPECT_EQ(labels, (std::vector<std::string>{Gbk("一处《甲表》"), Gbk("二处《甲表》")}));
}

// The cases show three rules in order: all sources 3 gives 3, even with empty cells only;
// otherwise empty cells give 0; otherwise 9. So 3 and 1 without figures give 0, while 2 and 3 with
// figures give 9.
TEST_F(TotalRunTest, StatusOfTheSummary) {
  const struct {
    int status1, status2;
    bool empty;
    int summary;
  } kCases[] = {
      {3, 3, false, 3},  // every source checked: 3 without a check of its own
      {3, 3, true, 3},
      {3, 9, false, 9},
      {3, 1, true, 0},   // every summed cell empty
      {2, 3, false, 9},
  };
  for (const auto& c : kCases) {
    const Rows cells = c.empty ? Rows{} : Rows{{"1"}};
    Put(1, 2, cells, {}, "", c.status1);
    Put(2, 2, cells, {}, "", c.status2);
    Choose({1, 2}, {2});
    Sum(Gbk("0.统计汇总"));
    EXPECT_EQ(Read(0, 2).status, c.summary) << c.status1 << c.status2 << c.empty;
  }
}

TEST_F(TotalRunTest, TargetKeepsItsOwnRemark) {
  Put(0, 1, {{"5"}}, {}, Gbk("汇总说明,1;2"));
  Put(1, 1, {{"1"}}, {}, Gbk("一处说明"));
  Put(2, 1, {{"2"}}, {}, Gbk("二处说明"));
  Put(3, 1, {{"4"}}, {}, "");
  Choose({1, 2}, {1});
  Sum(Gbk("0.统计汇总"));
  EXPECT_EQ(Read(0, 1).remark, Gbk("汇总说明,1;2"));
  EXPECT_EQ(Read(0, 1).cells[0][0], "3");  // the target's old figures are replaced
  // Unit 3 is now the target: its empty remark stays empty and takes nothing from the sources.
  Choose({1, 2}, {1});
  Sum(Gbk("3.三处"));
  EXPECT_EQ(Read(3, 1).remark, "");
}

// Unit 2 is source and target: 1 + 10 = 11 and, in the appendix, 1 + 4 = 5. Its old figures have
// to be read before they are replaced; otherwise 11 would be 1.
TEST_F(TotalRunTest, TargetTickedAsSourceAddsItsOwnFigures) {
  Put(1, 1, {{"1", "2"}}, {"1"});
  Put(2, 1, {{"10"}}, {"4"});
  Choose({1, 2}, {1});
  Sum(Gbk("2.二处"));
  EXPECT_EQ(Read(2, 1).cells[0], (std::vector<std::string>{"11", "2", "", ""}));
  EXPECT_EQ(Read(2, 1).appendix[0], "5");
}

// The units' texts are read one after another: a shorter or empty text after a longer
// one adds its own cells and nothing of the text before it.
TEST_F(TotalRunTest, EachUnitAddsOnlyItsOwnTexts) {
  Put(1, 1, {{"1", "2", "3", "4"}, {"5", "6", "7", "8"}}, {"1", "2"}, Gbk("一处说明"));
  // Writes the field texts directly, since Put goes through grids sized for the current layout and
  // could not store a shorter text.
  const auto storeTexts = [this](int unit, const std::string& table, const std::string& appendix) {
    GoTo(data(), unit);
    data().Edit();
    data().FieldByName(TableTextFieldName(1))->SetAsString(table);
    data().FieldByName(AppendixFieldName(1))->SetAsString(appendix);
    data().Post();
  };
  storeTexts(2, "10;", "3,");  // one row and one appendix cell, as a shorter layout stored them
  storeTexts(3, "", "");
  Choose({1, 2, 3}, {1});
  Sum(Gbk("0.统计汇总"));
  const Stored summary = Read(0, 1);
  // 11 is 1 + 10 + nothing. If unit 1's text lingered while unit 2 was read, its 2 would be
  // counted again and give 4.
  EXPECT_EQ(summary.cells, (Rows{{"11", "2", "3", "4"}, {"5", "6", "7", "8"}}));
  EXPECT_EQ(summary.appendix, (std::vector<std::string>{"4", "2"}));
}

// 1 + 4 = 5; with unit 2 it would be 7. Sub-table 2 has figures for unit 1 but is not ticked, so
// its summary must stay equal in figures, remark and status.
TEST_F(TotalRunTest, OnlyTheChosenUnitsAndSubTables) {
  Put(1, 1, {{"1"}});
  Put(2, 1, {{"2"}});
  Put(3, 1, {{"4"}});
  Put(1, 2, {{"1"}});
  const Stored before = Read(0, 2);
  Choose({1, 3}, {1});
  Sum(Gbk("0.统计汇总"));
  EXPECT_EQ(Read(0, 1).cells[0][0], "5");
  EXPECT_EQ(Read(0, 2), before);
}

// Steps go sub-table by sub-table: 1 to 3 are the units in 甲表, 4 is 一处 and 5 二处 in 乙表. The cancel
// thus comes with one unit of 乙表 already added, and that partial sum must not reach the target.
TEST_F(TotalRunTest, CancelLeavesTheSubTableInHandAsItWas) {
  for (int unit : {1, 2, 3}) {
    Put(unit, 1, {{"1"}});
    Put(unit, 2, {{"2"}});
  }
  Put(0, 2, {{"99"}}, {}, Gbk("旧"), 3);
  const Stored before = Read(0, 2);
  Choose({1, 2, 3}, {1, 2});
  EXPECT_EQ(Sum(Gbk("0.统计汇总"), 5), TotalRun::Outcome::Cancelled);  // before 二处《乙表》
  EXPECT_EQ(labels.size(), 4u);
  EXPECT_EQ(Read(0, 1).cells[0][0], "3");  // finished before the cancel: summed
  EXPECT_EQ(Read(0, 2), before);
}

TEST_F(TotalRunTest, UnknownTargetChangesNothing) {
  Put(1, 1, {{"1"}});
  Put(0, 1, {{"7"}}, {}, "", 3);
  const Stored before = Read(0, 1);
  // None of these units exists. The target is checked before the first step, so one message
  // appears and no label is recorded.
  for (const char* target : {"9.九处", "70000.x", "-1.x"}) {
    dialogs.Clear();
    Choose({1}, {1});
    EXPECT_EQ(Sum(Gbk(target)), TotalRun::Outcome::TargetMissing) << target;
    ASSERT_EQ(dialogs.Messages().size(), 1u);
    EXPECT_EQ(dialogs.Messages()[0].text, Gbk("\r\n    汇总单位查找失败!    \r\n"));
    EXPECT_EQ(dialogs.Messages()[0].caption, Gbk("系统提示"));
    EXPECT_EQ(dialogs.Messages()[0].icon, platform::MessageIcon::None);
    EXPECT_TRUE(labels.empty());
    EXPECT_EQ(Read(0, 1), before);
  }
}

TEST_F(TotalRunTest, MissingSubTableFieldsFailBeforeAnythingIsWritten) {
  Put(1, 1, {{"1"}});
  // Defines sub-table 3 in zb only, so the data table has no fields for it. The run takes 甲表 first
  // and throws when it comes to 3; the exception also skips the check at the end of Sum.
  zb().Append();
  zb().FieldByName(Gbk("编号"))->SetAsInteger(3);
  zb().FieldByName(Gbk("表名"))->SetAsString(Gbk("丙表"));
  zb().FieldByName(Gbk("表行数"))->SetAsInteger(1);
  zb().FieldByName(Gbk("表栏数"))->SetAsInteger(1);
  zb().Post();  // not in the data table: no rebuild
  Choose({1}, {1, 3});
  EXPECT_ANY_THROW(Sum(Gbk("0.统计汇总")));
  EXPECT_EQ(Read(0, 1).cells[0][0], "1");  // summed before the missing one
}

// Random units with cells of up to two decimals: the summary equals SQLite's sum of
// the same cells as integer hundredths, grouped by sub-table, row and column.
TEST_F(TotalRunTest, RandomSetAgreesWithSqlite) {
  // The seed is fixed and values are taken with `%`: the standard fixes mt19937's output but not
  // that of its distributions, so each run has the same figures.
  std::mt19937 random(20261214);
  const std::vector<fixtures::SubTableDefinition> tables = {
      {1, Gbk("甲表"), 3, 4, 2}, {2, Gbk("乙表"), 5, 2, 0}, {3, Gbk("丙表"), 1, 6, 3}};
  std::vector<fixtures::UnitRow> units;
  for (int unit = 1; unit <= 25; ++unit) units.push_back({unit, Gbk("单位") + std::to_string(unit)});
  MakeSet(tables, units);

  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
  sqlite3_exec(db, "CREATE TABLE cell (unit INTEGER, tab INTEGER, r INTEGER, c INTEGER, v INTEGER)", nullptr,
               nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO cell VALUES (?, ?, ?, ?, ?)", -1, &insert, nullptr);
  // Turns hundredths into plain text without closing zeros: -150 gives -1.5, 205 gives 2.05, 300
  // gives 3. The summary is expected in the same form.
  const auto text = [](int64_t hundredths) {
    const int64_t magnitude = hundredths < 0 ? -hundredths : hundredths;
    std::string digits = std::to_string(magnitude / 100);
    if (magnitude % 100 != 0) {
      digits += "." + std::to_string(magnitude % 100 / 10);
      if (magnitude % 10 != 0) digits += std::to_string(magnitude % 10);
    }
    return (hundredths < 0 ? "-" : "") + digits;
  };
  std::vector<int> chosen;
  for (int unit = 1; unit <= 25; ++unit) {
    // About one unit in four is left out of the choice. Its figures are stored all the same but
    // not given to SQLite, so adding it by mistake shows up as a difference.
    const bool summed = random() % 4 != 0;
    if (summed) chosen.push_back(unit);
    for (const auto& table : tables) {
      Rows cells(table.rows, std::vector<std::string>(table.columns));
      std::vector<std::string> appendix(table.appendixColumns);
      const auto fill = [&](std::string& cell, int row, int column) {
        if (random() % 5 == 0) return;  // left empty
        const int64_t value = static_cast<int64_t>(random() % 2000001) - 1000000;
        cell = text(value);
        if (!summed) return;
        sqlite3_bind_int(insert, 1, unit);
        sqlite3_bind_int(insert, 2, table.number);
        sqlite3_bind_int(insert, 3, row);
        sqlite3_bind_int(insert, 4, column);
        sqlite3_bind_int64(insert, 5, value);
        sqlite3_step(insert);
        sqlite3_reset(insert);
      };
      for (int r = 0; r < table.rows; ++r)
        for (int c = 0; c < table.columns; ++c) fill(cells[r][c], r, c);
      // Row -1 marks the appendix, so its sums are grouped apart from row 0 of the table.
      for (int c = 0; c < table.appendixColumns; ++c) fill(appendix[c], -1, c);
      Put(unit, table.number, cells, appendix);
    }
  }
  sqlite3_finalize(insert);

  Choose(chosen, {1, 2, 3});
  ASSERT_EQ(Sum(Gbk("0.统计汇总")), TotalRun::Outcome::Done);
  std::map<std::tuple<int, int, int>, std::string> expected;
  sqlite3_stmt* query = nullptr;
  sqlite3_prepare_v2(db, "SELECT tab, r, c, SUM(v) FROM cell GROUP BY tab, r, c", -1, &query, nullptr);
  while (sqlite3_step(query) == SQLITE_ROW) {
    const int64_t sum = sqlite3_column_int64(query, 3);
    // A zero sum is expected as empty, like a sum without any figure.
    expected[{sqlite3_column_int(query, 0), sqlite3_column_int(query, 1), sqlite3_column_int(query, 2)}] =
        sum == 0 ? "" : text(sum);
  }
  sqlite3_finalize(query);
  sqlite3_close(db);
  for (const auto& table : tables) {
    const Stored summary = Read(0, table.number);
    const auto at = [&](int row, int column) {
      auto found = expected.find({table.number, row, column});
      // No group means that no chosen unit had a figure there, so the summary cell must be empty.
      return found == expected.end() ? std::string() : found->second;
    };
    for (int r = 0; r < table.rows; ++r)
      for (int c = 0; c < table.columns; ++c)
        EXPECT_EQ(summary.cells[r][c], at(r, c)) << table.number << " " << r << " " << c;
    for (int c = 0; c < table.appendixColumns; ++c)
      EXPECT_EQ(summary.appendix[c], at(-1, c)) << table.number << " appendix " << c;
  }
}

}  // namespace
