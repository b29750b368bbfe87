#include "tools/compare/BigTableBuilder.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "platform/access/JetFunctions.h"
#include "platform/access/JetTranslation.h"
#include "platform/access/SqlQuoting.h"
#include "platform/access/SqliteStatement.h"
#include "platform/access/TADOQuery.h"
#include "platform/dataset/TField.h"
#include "platform/dialogs/ScriptedDialogService.h"
#include "platform/tests/TempTestFolder.h"
#include "platform/text/Gbk.h"
#include "tools/compare/BigTableInsert.h"
#include "tools/compare/BigTableRules.h"
#include "tools/compare/BigTableWorkbook.h"
#include "tools/compare/CDataOperate.h"
#include "tools/compare/CGlobalVariant.h"
#include "tools/cover_register/BigTableSchema.h"
#include "tools/cover_register/ToolsInstallation.h"
#include "tools/cover_register/VkqSchema.h"

using platform::Gbk;

namespace tools::compare {

using cover_register::BigTableFieldNames;
using cover_register::BigTableKind;
using cover_register::BigTableName;
using cover_register::VkqIndexExists;
using cover_register::kBigTableFirstCounter;

namespace {

// One row of Data6 or Data31 as the year manager imports it.
struct BigTableSourceRow {
  const char* table;
  const char* year;
  int number;
  const char* name;                       // UTF-8
  std::map<std::string, std::string> texts;  // UTF-8 field name → stored text
};

class BigTableFixture : public ::testing::Test {
 protected:
  void SetUp() override { tools::cover_register::ToolsInstallation(folder_.Win("")).Complete(); }

  platform::access::TADOConnection* Connection() { return global_.GetSharedConnection(); }
  void Insert(const BigTableSourceRow& row) {
    std::string names = Gbk("统计年度, 编号, 单位"), values = "'" + std::string(row.year) + "', " +
                                                           std::to_string(row.number) + ", " +
                                                           platform::access::QuoteText(Gbk(row.name));
    for (const auto& [field, text] : row.texts) {
      names += ", " + Gbk(field);
      values += ", " + platform::access::QuoteText(text);
    }
    ASSERT_TRUE(CDataOperate::ExecuteSql(Connection(), std::string("Insert Into ") + row.table + " (" + names +
                                                           ") Values (" + values + ")"));
  }
  std::unique_ptr<platform::access::TADOQuery> Rows(BigTableKind kind, const std::string& where) {
    return CDataOperate::OpenQuery(Connection(), "Select * From " + BigTableName(kind) + " Where " + where);
  }
  // The empty append target of 大数表_离休 with a new record.
  std::unique_ptr<platform::access::TADOQuery> NewRecord(BigTableKind kind) {
    auto query = Rows(kind, "1=0");
    query->Append();
    return query;
  }
  static std::optional<int> At(const platform::TDataSet& data, int position) {
    const platform::TField* field = data.Fields(position);
    if (field->IsNull()) return std::nullopt;
    return field->AsInteger();
  }

  platform::TempTestFolder folder_;
  platform::ScriptedDialogService dialogs_;
  platform::ScopedDialogService use_{dialogs_};
  tools::CGlobalVariant global_{folder_.Win("") + "\\"};
};

using BigTableRulesTest = BigTableFixture;

TEST_F(BigTableRulesTest, CellsGoToTheirFieldsByEachRowsOwnLength) {
  struct Case {
    const char* what;
    bool rule6;
    std::vector<const char*> texts;  // written in turn from the same base
    int base;
    std::map<int, std::optional<int>> expected;  // position → value (nothing: null)
  };
  const std::vector<Case> cases = {
      {"equal rows lie row after row", false, {"1,2;3,4;"}, 5, {{5, 1}, {6, 2}, {7, 3}, {8, 4}, {9, {}}}},
      {"a shorter row is placed by its own length", false, {"1,2,3;4;"}, 5, {{5, 1}, {6, 6}, {7, 3}, {8, {}}}},
      {"an empty cell writes 0, a field no cell reaches stays null", false, {"7,,12.5;"}, 5,
       {{5, 7}, {6, 0}, {7, 12}, {8, {}}}},
      {"texts from one base are summed", false, {"1,2;", "10,20;", ",5;"}, 5, {{5, 11}, {6, 27}, {7, {}}}},
      {"a remark after the last row is dropped", false, {"1,2;3x"}, 170, {{170, 1}, {171, 2}, {172, {}}}},
      {"rule B: full rows", true, {"0,1,2,3,4,5,6,7,8,9,10,11,12,13,14;a,b,,,,,,,,,,7,,,9;"}, 122,
       {{122, 0}, {123, 1}, {124, 11}, {125, 14}, {126, 0}, {127, 0}, {128, 7}, {129, 9}, {130, {}}}},
      {"rule B: a short row fills only the cells it has", true, {"5,6,7,8,9,10,11,12,13,14,15,16;"}, 122,
       {{122, 5}, {123, 6}, {124, 16}, {125, {}}}},
  };
  for (const Case& c : cases) {
    auto record = NewRecord(c.rule6 ? BigTableKind::TX : BigTableKind::LX);
    for (const char* text : c.texts) {
      if (c.rule6)
        AddTable6TextToFields(*record, text, c.base);
      else
        AddTableTextToFields(*record, text, c.base);
    }
    for (const auto& [position, value] : c.expected) EXPECT_EQ(At(*record, position), value) << c.what << " " << position;
  }
}

// A text the statistics program writes (no blanks or quotes) is read in place; with
// each row in quotes it is split the general way, which takes a quoted row whole. Both
// fill the same fields, whatever the shape of the rows.
TEST_F(BigTableRulesTest, APlainTextFillsTheFieldsAsTheGeneralSplitDoes) {
  const std::string remark = std::string("\xFF\xFE", 2) + Gbk("说明");
  const std::vector<std::string> texts = {
      "",          "1,2",        "1,2;3,4;",   "1,2,3;4;",       ";5,6;",      "1,2;;3,4;",
      "7,,12.5;",  "1,2,;3;",    ",;,,;",       "-3,+4,x5,9x;",   "1;2;3;4;5;6;7;8;9;10;",
      "2147483647,2147483648,-2147483648,-2147483649,0002147483647,99999999999999999999,-0,--5,+-3,1e3;",
      "000000000000000000000000000012,-0000000000000000000000002147483648,1000000000000000000,0000000000000000000;",
      "1,2;3x" + remark,          "0,1,2,3,4,5,6,7,8,9,10,11,12,13,14;a,b,,,,,,,,,,7,,,9;" + remark,
  };
  const auto quoted = [](const std::string& text) {
    const size_t last = text.rfind(';');
    const std::string rows = last == std::string::npos ? text : text.substr(0, last);
    std::string written;
    for (size_t begin = 0;;) {
      const size_t end = rows.find(';', begin);
      written += "\"" + rows.substr(begin, end == std::string::npos ? std::string::npos : end - begin) + "\"";
      if (end == std::string::npos) break;
      written += ";";
      begin = end + 1;
    }
    return last == std::string::npos ? written : written + text.substr(last);
  };
  for (const bool rule6 : {false, true}) {
    for (const std::string& text : texts) {
      auto plain = NewRecord(rule6 ? BigTableKind::TX : BigTableKind::LX);
      auto general = NewRecord(rule6 ? BigTableKind::TX : BigTableKind::LX);
      for (platform::TDataSet* record : {plain.get(), general.get()}) {
        const std::string written = record == plain.get() ? text : quoted(text);
        for (int twice = 0; twice < 2; ++twice) {  // the second text adds to the first
          if (rule6)
            AddTable6TextToFields(*record, written, 122);
          else
            AddTableTextToFields(*record, written, 5);
        }
      }
      for (int position = kBigTableFirstCounter; position < plain->FieldCount(); ++position)
        ASSERT_EQ(At(*plain, position), At(*general, position)) << text << " rule B " << rule6 << " " << position;
    }
  }
}

TEST_F(BigTableRulesTest, ATextBeyondTheLastFieldAndABranchCountThatIsNoNumberAreErrors) {
  auto record = NewRecord(BigTableKind::LX);
  EXPECT_ANY_THROW(AddTableTextToFields(*record, "1,2,3;4,5,6;", 192));  // 192 + 3 is past 194
  platform::TField& branches = *record->FieldByName(Gbk("离退休干部党支部数"));
  SetFirstCellText(branches, "12,3,");
  EXPECT_EQ(branches.AsInteger(), 12);
  SetFirstCellText(branches, "");
  EXPECT_TRUE(branches.IsNull());
  SetFirstCellText(branches, "40");
  EXPECT_EQ(branches.AsInteger(), 40);
  EXPECT_ANY_THROW(SetFirstCellText(branches, "abc"));
}

// Every row of a big table as SQLite stores it, column by column (its storage class and
// bytes), in the order written.
std::vector<std::string> StoredRows(const std::string& file, BigTableKind kind) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* statement = nullptr;
  sqlite3_prepare_v2(db, ("SELECT * FROM \"" + BigTableName(kind) + "\" ORDER BY rowid").c_str(), -1, &statement, nullptr);
  std::vector<std::string> rows;
  while (sqlite3_step(statement) == SQLITE_ROW) {
    std::string row;
    for (int i = 0; i < sqlite3_column_count(statement); ++i) {
      const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
      row += std::to_string(sqlite3_column_type(statement, i)) + ":" + (bytes ? bytes : "") + "|";
    }
    rows.push_back(std::move(row));
  }
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return rows;
}

// A unit's row bound straight to the insert is stored as the dataset's post stores the
// same values set into the record's fields: the texts, the number set as a text, a
// null side and number, counters held and null.
TEST_F(BigTableRulesTest, ARowBoundStraightIsStoredAsThePostStoresIt) {
  struct Row {
    const char* side;  // UTF-8; nullptr: not set
    const char* number;
    std::map<int, int32_t> counters;  // position → value; the others null
  };
  const std::vector<Row> rows = {
      {"中央党群", "12", {{5, 7}, {6, -3}, {170, 0}, {194, INT32_MAX}}},
      {nullptr, "", {{7, INT32_MIN}}},
      {"地方党群", "0", {}},
  };
  auto record = Rows(BigTableKind::LX, "1=0");
  const auto fill = [&](const Row& row) {
    record->Append();
    record->Fields(0)->SetAsString("{5D0C2C4E-0000-4000-8000-000000000001}");
    record->Fields(1)->SetAsString("2014");
    if (row.side) record->Fields(2)->SetAsString(Gbk(row.side));
    record->Fields(3)->SetAsString(row.number);
    record->Fields(4)->SetAsString(Gbk("甲单位"));
  };
  for (const Row& row : rows) {
    fill(row);
    for (const auto& [position, value] : row.counters) record->Fields(position)->SetAsInteger(value);
    record->Post();
  }
  const std::string file = folder_.Linux("data/vkq.dat");
  const std::vector<std::string> posted = StoredRows(file, BigTableKind::LX);
  ASSERT_EQ(posted.size(), rows.size());
  ASSERT_TRUE(CDataOperate::ExecuteSql(Connection(), "Delete From " + BigTableName(BigTableKind::LX)));
  BigTableInsert insert(Connection(), BigTableName(BigTableKind::LX), *record);
  ASSERT_TRUE(insert.Fits());
  for (const Row& row : rows) {
    fill(row);
    CounterRow counters;
    counters.values.assign(static_cast<size_t>(record->FieldCount()), 0);
    counters.held.assign(counters.values.size(), 0);
    for (const auto& [position, value] : row.counters) {
      counters.values[static_cast<size_t>(position)] = value;
      counters.held[static_cast<size_t>(position)] = 1;
    }
    insert.Run(counters);
    record->Cancel();
  }
  EXPECT_EQ(StoredRows(file, BigTableKind::LX), posted);
}

// Two years of Data6 and Data31: in 2014 the summary units (编号 0, 统计汇总) and one
// ordinary unit in each set; in 2013 one unit that a 2014 build never shows.
class BigTableBuilderTest : public BigTableFixture {
 protected:
  void SetUp() override {
    BigTableFixture::SetUp();
    Insert({"Data6", "2014", 0, "统计汇总",
            {{"表1", "10,1,0,11,10,0;4,0,0,4,4,0;"}, {"表3", "100,90;"}, {"附表1", "7,1,"},
             {"表7", "50,40;"}, {"表6", "8,9,,,,,,,,,,3,,,1;"}}});
    Insert({"Data6", "2014", 3, "甲单位",
            {{"表1", "2,0,0,2,2,0;"}, {"表3", "5,4;"}, {"表4", "1,1;"}, {"表5", ",;"}, {"附表1", "2"},
             {"表7", "9;"}}});
    Insert({"Data31", "2014", 0, "统计汇总",
            {{"表1", "20,2,1,21,20,-1;"}, {"表3", "200,150;"}, {"附表1", "13"}, {"表7", "70,60;"}}});
    Insert({"Data31", "2014", 5, "乙单位", {{"表3", "3;"}}});
    Insert({"Data31", "2013", 9, "旧单位", {{"表3", "1;"}}});
    builder_ = std::make_unique<BigTableBuilder>(Connection(), "2014");
    builder_->OnStatus = [this](const std::string& text) { statuses_.push_back(text); };
    builder_->OnStep = [this] { ++steps_; };
    book_.SetBook(BigTableWorkbook());
  }

  std::vector<std::string> Column(BigTableKind kind, const char* field) {
    std::vector<std::string> values;
    auto rows = CDataOperate::OpenQuery(Connection(), "Select " + Gbk(field) + " From " + BigTableName(kind) +
                                                          Gbk(" Order By 中央地方, 单位序号"));
    for (rows->First(); !rows->Eof(); rows->Next()) values.push_back(rows->Fields(0)->AsString());
    return values;
  }

  std::unique_ptr<BigTableBuilder> builder_;
  F1Workbook book_;
  std::vector<std::string> statuses_;
  int steps_ = 0;
};

// Rows of 15 cells, empty but for the cells given as (row, cell) → text.
std::string FifteenCellRows(int rows, const std::map<std::pair<int, int>, std::string>& cells) {
  std::string text;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < 15; ++c) {
      if (c > 0) text += ",";
      if (auto it = cells.find({r, c}); it != cells.end()) text += it->second;
    }
    text += ";";
  }
  return text;
}

TEST_F(BigTableBuilderTest, EachUnitGetsOneRowPerTableAndTheSummaryUnitsBecomeOneTotalsRow) {
  // 甲's 表5 reaches 正省_抗日战争前期_在京 (row 1, cell 10) and 正省单项_一次国内革命战争 (row 2, cell 5).
  ASSERT_TRUE(CDataOperate::ExecuteSql(
      Connection(), Gbk("Update Data6 Set 表5='") + FifteenCellRows(3, {{{1, 10}, "30"}, {{2, 5}, "40"}}) +
                        Gbk("' Where 编号=3")));
  BigTableBuilder older(Connection(), "2013");
  ASSERT_TRUE(older.Run(book_));
  ASSERT_TRUE(builder_->Run(book_));
  EXPECT_TRUE(dialogs_.Questions().empty());

  for (BigTableKind kind : {BigTableKind::LX, BigTableKind::TX}) {
    EXPECT_EQ(Column(kind, "统计年度"), (std::vector<std::string>{"2014", "2014", "2014"}));
    EXPECT_EQ(Column(kind, "单位名称"), (std::vector<std::string>{Gbk("统计汇总"), Gbk("乙单位"), Gbk("甲单位")}));
    EXPECT_EQ(Column(kind, "中央地方"), (std::vector<std::string>{"", Gbk("地方党群"), Gbk("中央党群")}));
    EXPECT_EQ(Column(kind, "单位序号"), (std::vector<std::string>{"0", "5", "3"}));
  }
  const std::vector<std::string> lxGuids = Column(BigTableKind::LX, "myGuid");
  EXPECT_EQ(Column(BigTableKind::TX, "myGuid"), lxGuids);
  ASSERT_EQ(lxGuids.size(), 3u);
  EXPECT_EQ(lxGuids[0].size(), 36u);
  EXPECT_NE(lxGuids[0], lxGuids[1]);
  EXPECT_NE(lxGuids[1], lxGuids[2]);

  using Values = std::map<int, std::optional<int>>;
  struct RowCase {
    BigTableKind kind;
    const char* where;  // UTF-8
    Values expected;
  };
  const std::vector<RowCase> rows = {
      // The totals: the two summary units summed, a counter neither has 0.
      {BigTableKind::LX, "单位名称='统计汇总'",
       {{5, 300}, {6, 240}, {7, 0}, {30, 0}, {40, 0}, {170, 30}, {171, 3}, {172, 1}, {173, 32}, {174, 30},
        {175, -1}, {176, 4}, {194, 20}}},
      {BigTableKind::TX, "单位名称='统计汇总'",
       {{5, 120}, {6, 100}, {7, 0}, {122, 8}, {123, 9}, {124, 3}, {125, 1}, {126, 0}, {161, 0}}},
      // 甲: 表3, 表4 and 表5 summed cell by cell; 表1 from 170; the branches' count.
      {BigTableKind::LX, "单位序号=3",
       {{5, 6}, {6, 5}, {7, 0}, {30, 30}, {40, 40}, {50, {}}, {170, 2}, {174, 2}, {176, {}}, {194, 2}}},
      {BigTableKind::TX, "单位序号=3", {{5, 9}, {6, {}}, {122, {}}}},
      // 乙: a field no cell reaches stays null.
      {BigTableKind::LX, "单位序号=5", {{5, 3}, {6, {}}, {170, {}}, {194, {}}}},
  };
  for (const RowCase& c : rows) {
    auto row = Rows(c.kind, Gbk(c.where));
    ASSERT_FALSE(row->Eof()) << c.where;
    for (const auto& [position, value] : c.expected) EXPECT_EQ(At(*row, position), value) << c.where << " " << position;
  }

  // The sheets: the totals first, then the local and the central units; a null field
  // leaves its cell as designed.
  book_.SetSheet(1);
  EXPECT_EQ(book_.TextRC(1, 1), Gbk("统计年度：2014"));
  EXPECT_EQ(book_.TextRC(2, 1), Gbk("序号"));
  EXPECT_EQ(book_.TextRC(4, 1), "0");
  EXPECT_EQ(book_.TextRC(4, 2), Gbk("统计汇总"));
  EXPECT_EQ(book_.NumberRC(4, 3), 300);
  EXPECT_EQ(book_.NumberRC(4, 172), 30);
  EXPECT_EQ(book_.TextRC(5, 2), Gbk("乙单位"));
  EXPECT_EQ(book_.NumberRC(5, 3), 3);
  EXPECT_EQ(book_.CellSRC(1, 5, 4), nullptr);
  EXPECT_EQ(book_.TextRC(6, 1), "3");
  EXPECT_EQ(book_.NumberRC(6, 28), 30);
  EXPECT_EQ(book_.NumberRC(6, 38), 40);
  EXPECT_EQ(book_.NumberRC(6, 192), 2);
  EXPECT_EQ(book_.TextRC(7, 2), "");
  book_.SetSheet(2);
  EXPECT_EQ(book_.TextRC(1, 1), Gbk("统计年度：2014"));
  EXPECT_EQ(book_.NumberRC(4, 3), 120);
  EXPECT_EQ(book_.NumberRC(4, 120), 8);
  EXPECT_EQ(book_.NumberRC(6, 3), 9);

  // The step hook follows every status text and every field shown.
  EXPECT_EQ(steps_, static_cast<int>(statuses_.size()) + 3 * 190 + 3 * 157);
  ASSERT_FALSE(statuses_.empty());
  EXPECT_EQ(statuses_.front(), Gbk("请稍后，准备读取数据..."));
  EXPECT_EQ(statuses_.back(), Gbk("完成"));
  EXPECT_NE(std::find(statuses_.begin(), statuses_.end(), Gbk("正在读取退休大数表：5 乙单位")), statuses_.end());
}

// Every cell of the two sheets, as (row, column) → text, or "#" and the number.
std::map<std::pair<int, int>, std::string> SheetCells(const platform::Workbook& book, int sheet) {
  std::map<std::pair<int, int>, std::string> cells;
  for (const auto& [at, cell] : book.sheets[static_cast<size_t>(sheet - 1)].cells)
    cells[at] = cell.number ? "#" + std::to_string(cell.value) : cell.text;
  return cells;
}

// Run fills the sheets from the rows it wrote; they show what reading the tables back
// shows, whatever the rows: units sharing a number, a unit without one, counters of
// another type, and older rows that a failed delete left in the tables. Each case
// adds to the ones before.
TEST_F(BigTableBuilderTest, TheSheetsShowWhatTheTablesHoldReadBack) {
  const auto sql = [this](const std::string& text) { ASSERT_TRUE(CDataOperate::ExecuteSql(Connection(), text)); };
  const auto onTheFile = [this](const std::string& text) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(folder_.Linux("data/vkq.dat").c_str(), &db), SQLITE_OK);
    const int rc = sqlite3_exec(db, text.c_str(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << text;
  };
  struct Case {
    const char* what;
    std::function<void()> change;
    size_t messages;  // error boxes of the build
  };
  const std::vector<Case> cases = {
      {"as set up", [] {}, 0},
      {"two units of one number in a set", [&] { Insert({"Data6", "2014", 3, "丙单位", {{"表3", "4;"}}}); }, 0},
      {"a unit without a number",
       [&] { sql(Gbk("Insert Into Data31 (统计年度, 单位, 表3) Values ('2014', '丁单位', '6;')")); }, 0},
      {"counters of another type",
       [&] {
         sql("Drop Table " + BigTableName(BigTableKind::TX));
         std::string create = "Create Table " + BigTableName(BigTableKind::TX) + " (";
         const std::vector<std::string>& names = BigTableFieldNames(BigTableKind::TX);
         for (size_t i = 0; i < names.size(); ++i)
           create += (i ? ", " : "") + names[i] + (i == 3 ? " Integer" : i < 5 ? " Varchar(255)" : " Double");
         sql(create + ")");
       },
       0},
      // The trigger lets only summary rows go, so the delete of the whole table fails.
      {"older rows a failed delete left",
       [&] {
         onTheFile("Create Trigger keep Before Delete On " + BigTableName(BigTableKind::LX) +
                   Gbk(" When old.单位名称 <> '统计汇总' Begin Select Raise(Abort, 'kept'); End"));
       },
       1},
      // The failing delete takes back the transaction it was made in; the rows go on
      // in another one.
      {"a failed delete that took its transaction back",
       [&] {
         onTheFile("Drop Trigger keep");
         onTheFile("Create Trigger keep Before Delete On " + BigTableName(BigTableKind::TX) +
                   Gbk(" When old.单位名称 <> '统计汇总' Begin Select Raise(Rollback, 'taken back'); End"));
       },
       1},
  };
  for (const Case& c : cases) {
    c.change();
    dialogs_.Clear();
    book_.SetBook(BigTableWorkbook());
    ASSERT_TRUE(builder_->Run(book_)) << c.what;
    EXPECT_EQ(dialogs_.Messages().size(), c.messages) << c.what;
    F1Workbook readBack;
    readBack.SetBook(BigTableWorkbook());
    BigTableBuilder(Connection(), "2014").ShowBigTables(readBack);
    for (int sheet : {1, 2}) {
      EXPECT_NE(SheetCells(book_.Book(), sheet), SheetCells(BigTableWorkbook(), sheet)) << c.what;
      EXPECT_EQ(SheetCells(book_.Book(), sheet), SheetCells(readBack.Book(), sheet)) << c.what << " sheet " << sheet;
    }
  }
}

// The totals take each side's first summary unit, as the tables' statements find it,
// and only that unit's row goes: with one per side as with two, where the second stays
// a unit of its own. The sheets show what reading the tables back shows.
TEST_F(BigTableBuilderTest, TheTotalsTakeEachSidesFirstSummaryUnitAndDropOnlyThat) {
  struct Case {
    const char* what;
    std::function<void()> change;
    std::vector<std::string> units;  // 单位序号 of 大数表_离休, the totals first
  };
  const std::vector<Case> cases = {
      {"one per side", [] {}, {"0", "5", "3"}},
      {"two on the central side",
       [&] { Insert({"Data6", "2014", 7, "统计汇总", {{"表3", "1000,1000;"}, {"表7", "1000;"}}}); },
       {"0", "5", "3", "7"}},
  };
  for (const Case& c : cases) {
    c.change();
    book_.SetBook(BigTableWorkbook());
    ASSERT_TRUE(builder_->Run(book_)) << c.what;
    EXPECT_EQ(Column(BigTableKind::LX, "单位序号"), c.units) << c.what;
    const auto totals = [&](BigTableKind kind) { return Rows(kind, Gbk("中央地方='' and 单位名称='统计汇总'")); };
    EXPECT_EQ(At(*totals(BigTableKind::LX), 5), 300) << c.what;
    EXPECT_EQ(At(*totals(BigTableKind::LX), 6), 240) << c.what;
    EXPECT_EQ(At(*totals(BigTableKind::TX), 5), 120) << c.what;
    F1Workbook readBack;
    readBack.SetBook(BigTableWorkbook());
    BigTableBuilder(Connection(), "2014").ShowBigTables(readBack);
    for (int sheet : {1, 2})
      EXPECT_EQ(SheetCells(book_.Book(), sheet), SheetCells(readBack.Book(), sheet)) << c.what << " sheet " << sheet;
  }
}

TEST_F(BigTableBuilderTest, AYearWithoutRowsGetsOnlyTheTotalsRowsOfZeros) {
  BigTableBuilder empty(Connection(), "2020");
  ASSERT_TRUE(empty.Run(book_));
  for (BigTableKind kind : {BigTableKind::LX, BigTableKind::TX}) {
    EXPECT_EQ(Column(kind, "单位名称"), (std::vector<std::string>{Gbk("统计汇总")}));
    auto row = Rows(kind, "1=1");
    for (int position = kBigTableFirstCounter; position < row->FieldCount(); ++position)
      EXPECT_EQ(At(*row, position), 0) << position;
  }
}

TEST_F(BigTableBuilderTest, AFailingRecordEndsTheWorkWithItsMessageAndKeepsTheRowsPosted) {
  const std::pair<const char*, std::string> faults[] = {
      {"附表1", "abc"},
      {"表1", "1,2,3,4,5,6;1,2,3,4,5,6;1,2,3,4,5,6;1,2,3,4,5,6;1,2,3,4,5,6;"},  // a fifth row past the last field
  };
  for (const auto& [field, text] : faults) {
    ASSERT_TRUE(CDataOperate::ExecuteSql(Connection(), "Update Data31 Set " + Gbk(field) + "='" + text +
                                                           Gbk("' Where 编号=5")));
    dialogs_.Clear();
    statuses_.clear();
    book_.SetBook(BigTableWorkbook());
    EXPECT_FALSE(builder_->Run(book_)) << field;
    ASSERT_EQ(dialogs_.Messages().size(), 1u) << field;
    EXPECT_FALSE(dialogs_.Messages()[0].text.empty());
    if (text == "abc") {
      // The value refused is named in the program's words, without the layer's English.
      EXPECT_NE(dialogs_.Messages()[0].text.find(Gbk("“abc”不是有效的数")), std::string::npos)
          << platform::GbkToUtf8(dialogs_.Messages()[0].text);
      EXPECT_EQ(dialogs_.Messages()[0].text.find("is not a valid"), std::string::npos);
    }
    // The rows before the failing one stay; no totals row is made, nothing is shown.
    EXPECT_EQ(Column(BigTableKind::LX, "单位名称"),
              (std::vector<std::string>{Gbk("统计汇总"), Gbk("统计汇总"), Gbk("甲单位")}))
        << field;
    EXPECT_EQ(statuses_.back(), Gbk("正在读取退休大数表：5 乙单位"));
    EXPECT_EQ(book_.TextRC(1, 1), Gbk("统计年度："));
    ASSERT_TRUE(CDataOperate::ExecuteSql(Connection(), "Update Data31 Set " + Gbk(field) + Gbk("='' Where 编号=5")));
  }
}

// The units are read from the cells as stored where their fields read them so, and
// through the query's fields otherwise: either way each unit's rows hold what its
// fields give, and the sheets show what reading the tables back shows.
TEST_F(BigTableBuilderTest, EachUnitIsBuiltFromWhatItsSourceFieldsRead) {
  const auto onTheFile = [this](const std::string& text) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(folder_.Linux("data/vkq.dat").c_str(), &db), SQLITE_OK);
    platform::access::RegisterJetFunctions(db);
    const int rc = sqlite3_exec(db, text.c_str(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << text;
  };
  struct Case {
    const char* what;
    const char* set;  // UTF-8, on 甲单位's row of Data6
    std::map<int, std::optional<int>> counters;  // of its 离休 row
  };
  // Each case adds to the ones before.
  const std::vector<Case> cases = {
      {"as stored", "表3='5,4;'", {{5, 6}, {6, 5}, {194, 2}}},
      {"a memo held as a blob", "表3=CAST('7,4;' AS BLOB)", {{5, 8}, {6, 5}, {194, 2}}},
      {"a branches' text held as a number", "附表1=4", {{5, 8}, {194, 4}}},
      {"the number held as a real", "编号=3.5", {{5, 8}}},
      {"the number held as a text that is no number", "编号='abc'", {{5, 8}}},
      {"a name with a zero byte", "单位='甲' || char(0) || '单位'", {{5, 8}}},
  };
  for (const Case& c : cases) {
    onTheFile(Gbk("Update Data6 Set ") + Gbk(c.set) + Gbk(" Where 单位 Like '甲%'"));
    auto source = CDataOperate::OpenQuery(Connection(), BigTableSourceSql("Data6", "2014"));
    ASSERT_TRUE(source);
    while (!source->Eof() && source->Fields(1)->AsString().rfind(Gbk("甲"), 0) != 0) source->Next();
    ASSERT_FALSE(source->Eof()) << c.what;
    book_.SetBook(BigTableWorkbook());
    ASSERT_TRUE(builder_->Run(book_)) << c.what;
    auto row = Rows(BigTableKind::LX, Gbk("中央地方='中央党群' and 单位名称 Like '甲%'"));
    ASSERT_FALSE(row->Eof()) << c.what;
    EXPECT_EQ(row->Fields(3)->AsString(), source->Fields(0)->AsString()) << c.what;
    EXPECT_EQ(row->Fields(4)->AsString(), source->Fields(1)->AsString()) << c.what;
    for (const auto& [position, value] : c.counters) EXPECT_EQ(At(*row, position), value) << c.what << " " << position;
    F1Workbook readBack;
    readBack.SetBook(BigTableWorkbook());
    BigTableBuilder(Connection(), "2014").ShowBigTables(readBack);
    for (int sheet : {1, 2})
      EXPECT_EQ(SheetCells(book_.Book(), sheet), SheetCells(readBack.Book(), sheet)) << c.what << " sheet " << sheet;
  }
}

// SQLite's plan of the read of a year's units of a source table.
std::string SourcePlan(platform::access::TADOConnection& connection, const std::string& table) {
  const std::string jet = BigTableSourceSql(table, "2014");
  platform::access::SqliteStatement statement(connection.Handle(),
                                              "EXPLAIN QUERY PLAN " + platform::access::TranslateJet(jet).sql, jet);
  std::string plan;
  while (statement.Step()) plan += statement.ColumnBytes(3) + "\n";
  return plan;
}

// The set-up gives the year tables their index, a working file made before it gets it
// at the first build, and the year's units are read through it without a sort; the
// tables built are the same either way.
TEST_F(BigTableBuilderTest, TheUnitsAreReadInNumberOrderThroughTheYearIndex) {
  platform::access::TADOConnection& connection = *Connection();
  for (const char* table : {"Data6", "Data31"}) {
    const std::string plan = SourcePlan(connection, table);
    EXPECT_NE(plan.find(std::string(table) + "YearUnit"), std::string::npos) << plan;
    EXPECT_EQ(plan.find("TEMP B-TREE"), std::string::npos) << plan;
  }
  ASSERT_TRUE(builder_->Run(book_));
  const std::vector<std::string> withIndex = Column(BigTableKind::TX, "单位名称");
  for (const char* table : {"Data6", "Data31"})
    ASSERT_TRUE(CDataOperate::ExecuteSql(Connection(), "Drop Index " + std::string(table) + "YearUnit"));
  EXPECT_NE(SourcePlan(connection, "Data6").find("TEMP B-TREE"), std::string::npos);
  // A unit numbered below the others, posted last, still comes first.
  Insert({"Data31", "2014", 1, "丙单位", {{"表3", "4;"}}});
  ASSERT_TRUE(builder_->Run(book_));
  for (const char* table : {"Data6", "Data31"})
    EXPECT_TRUE(VkqIndexExists(connection, std::string(table) + "YearUnit")) << table;
  std::vector<std::string> expected = withIndex;
  expected.insert(expected.begin() + 1, Gbk("丙单位"));
  EXPECT_EQ(Column(BigTableKind::TX, "单位名称"), expected);
}

TEST_F(BigTableBuilderTest, AQueryThatDoesNotOpenEndsTheWork) {
  ASSERT_TRUE(CDataOperate::ExecuteSql(Connection(), "Drop Table Data31"));
  EXPECT_FALSE(builder_->Run(book_));
  EXPECT_EQ(dialogs_.Messages().size(), 1u);
  EXPECT_EQ(Column(BigTableKind::LX, "单位名称"), (std::vector<std::string>{Gbk("统计汇总"), Gbk("甲单位")}));
  EXPECT_EQ(book_.TextRC(1, 1), Gbk("统计年度："));
}

}  // namespace
}  // namespace tools::compare
