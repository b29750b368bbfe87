// A unit's sub-table saved into and loaded from a data table made by the rebuild:
// the stored texts and statuses, what a load makes of stored texts of other sizes,
// a remark that holds anything, and a definition the data table does not know.
#include "stats/SubTableRecord.h"

#include <random>

#include <gtest/gtest.h>

#include "platform/errors/EDatabaseError.h"
#include "stats/CellText.h"
#include "stats/DataTableLayout.h"
#include "stats/tests/SetDataFixture.h"

using namespace stats;
using platform::Gbk;

namespace {

// Pins down the text forms in which my_svld keeps a unit's sub-table: commas between cells, a
// semicolon after each row, and this two-byte marker in front of the remark. Called with true it
// writes the grids into the data table, with false it fills the grids from there. Both directions
// work on the current rows of zb and data, so MakeSized builds the set and positions both tables
// first. Tests of saving read the raw fields, tests of loading write them with Store, and the
// random test joins both directions.
const std::string kMarker("\xFF\xFE", 2);
// A remark with the separators, digits, a line break and bytes no GBK text has.
const std::string kOddRemark = Gbk("说明") + ",1;2,\r\n3;" + std::string("\x81\xFF\xFE\x00;", 5);

using Rows = std::vector<std::vector<std::string>>;

class SubTableRecordTest : public fixtures::SetDataFixture {
 protected:
  // Sub-table 4 of the given size, unit 3 beside the summary unit, both current.
  void MakeSized(int rows, int columns, int appendixColumns) {
    // Replaces the tables completely, so a test may call this once per case and never sees texts
    // of the case before.
    MakeSet({{4, Gbk("甲表"), rows, columns, appendixColumns}}, {{3, Gbk("一处")}});
    GoTo(zb(), 4);
    GoTo(data(), 3);
  }
  std::string Stored(const std::string& field) { return data().FieldByName(Gbk(field))->AsString(); }
  int Status() { return data().FieldByName(Gbk("表4标志"))->AsInteger(); }
  // Writes the raw texts past my_svld and leaves the status alone. The appendix is set only when
  // given, because a data table made without appendix columns has no such field.
  void Store(const std::string& table, const std::string& appendix) {
    data().Edit();
    data().FieldByName(Gbk("表4"))->SetAsString(table);
    if (!appendix.empty()) data().FieldByName(Gbk("附表4"))->SetAsString(appendix);
    data().Post();
  }
  // The grid is addressed by column and then row, the nested vectors by row and then column; this
  // and Fill do the swap.
  static Rows RowsOf(const TextGrid& grid) {
    Rows rows(grid.RowCount(), std::vector<std::string>(grid.ColCount()));
    for (int r = 0; r < grid.RowCount(); ++r)
      for (int c = 0; c < grid.ColCount(); ++c) rows[r][c] = grid.Cells(c, r);
    return rows;
  }
  // Does not resize, so the grid must already be large enough for the rows.
  static void Fill(TextGrid& grid, const Rows& rows) {
    for (size_t r = 0; r < rows.size(); ++r)
      for (size_t c = 0; c < rows[r].size(); ++c) grid.Cells(static_cast<int>(c), static_cast<int>(r)) = rows[r][c];
  }

  SubTableGrids grids;
};

TEST_F(SubTableRecordTest, SaveWritesTheStoredForms) {
  // Row {5, empty, 12} gives "5,,12;" and an empty row of three gives ",,;". If no cell holds a
  // value, the marker replaces the cell text. Appendix values each end in a comma, so {4, empty,
  // 7} gives "4,,7,". The status is 9 only when a cell of the main table holds a value; an
  // appendix or a remark alone leaves it 0.
  const struct {
    const char* name;
    int rows, columns, appendixColumns;
    Rows cells;
    std::vector<std::string> appendix;
    std::string remark, table, appendixText;
    int status;
  } kCases[] = {
      {"cells with an empty row", 2, 3, 0, {{"5", "", "12"}, {"", "", ""}}, {}, "", "5,,12;,,;", "", 9},
      {"only the last cell", 2, 2, 0, {{"", ""}, {"", "7"}}, {}, "", ",;,7;", "", 9},
      {"every cell empty", 2, 2, 0, {{"", ""}, {"", ""}}, {}, "", kMarker, "", 0},
      {"empty with a remark", 1, 2, 0, {{"", ""}}, {}, kOddRemark, kMarker + kOddRemark, "", 0},
      {"cells and a remark", 1, 2, 0, {{"1", "2"}}, {}, kOddRemark, "1,2;" + kMarker + kOddRemark, "", 9},
      {"appendix values only", 1, 1, 3, {{""}}, {"4", "", "7"}, "", kMarker, "4,,7,", 0},
      {"an empty appendix", 1, 1, 2, {{"1"}}, {"", ""}, "", "1;", ",,", 9},
      {"cells stored empty",
       1, 11, 1,
       {{"0", "0.00", "-0", ".5", "-.5", "-", "1..2", "1 2", "+3", "5%", Gbk("１")}},
       {"0"}, "", kMarker, ",", 0},
      {"cells stored as typed", 1, 5, 1, {{"007", "-3", "1.50", "2.", " 8 "}}, {"-0.5"}, "",
       "007,-3,1.50,2.,8;", "-0.5,", 9},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    MakeSized(c.rows, c.columns, c.appendixColumns);
    grids.StringGrid1.Resize(c.columns, c.rows);
    Fill(grids.StringGrid1, c.cells);
    grids.StringGrid2.Resize(c.appendixColumns, 2);
    // The values belong in the second row of the appendix grid, as its first row is for the
    // headings; hence the empty row in front.
    Fill(grids.StringGrid2, {std::vector<std::string>(c.appendix.size()), c.appendix});
    grids.remark = c.remark;
    my_svld(data(), zb(), true, grids);
    // Reopening loses the position, so the unit has to be looked up again before its fields are
    // read.
    ReopenData();
    GoTo(data(), 3);
    EXPECT_EQ(Stored("表4"), c.table);
    // Without appendix columns the field does not exist and reading it would throw.
    if (c.appendixColumns > 0) {
      EXPECT_EQ(Stored("附表4"), c.appendixText);
    }
    EXPECT_EQ(Status(), c.status);
  }
}

TEST_F(SubTableRecordTest, LoadFitsStoredTextsToTheDefinition) {
  // The definition decides the size: for 2 x 2, "1,2,3;4,5,6;7,8;" loads as 1,2 and 4,5. A piece
  // without its closing separator is not taken: in "1;,9" the 9 has no semicolon after it, and in
  // the appendix "1,2" the 2 has no comma, so both load as empty.
  const struct {
    const char* name;
    int rows, columns, appendixColumns;
    std::string table, appendix;
    Rows cells;
    std::vector<std::string> appendixValues;
    std::string remark;
  } kCases[] = {
      {"the example", 2, 3, 0, "5,,12;,,;", "", {{"5", "", "12"}, {"", "", ""}}, {}, ""},
      {"surplus cells and rows dropped", 2, 2, 0, "1,2,3;4,5,6;7,8;", "", {{"1", "2"}, {"4", "5"}}, {}, ""},
      {"short texts", 2, 3, 0, "1;,9", "", {{"1", "", ""}, {"", "", ""}}, {}, ""},
      {"never written", 1, 2, 0, "", "", {{"", ""}}, {}, ""},
      {"stored empty", 1, 2, 0, kMarker, "", {{"", ""}}, {}, ""},
      {"a remark changes no cell", 1, 2, 0, "1,2;" + kMarker + kOddRemark, "", {{"1", "2"}}, {}, kOddRemark},
      {"remark of an empty table", 1, 1, 0, kMarker + kOddRemark, "", {{""}}, {}, kOddRemark},
      {"stored cells normalised", 1, 3, 0, "0, 7 ,x;", "", {{"", "7", ""}}, {}, ""},
      {"appendix longer", 1, 1, 2, "1;", "1,2,3,", {{"1"}}, {"1", "2"}, ""},
      {"appendix shorter", 1, 1, 3, "1;", "1,", {{"1"}}, {"1", "", ""}, ""},
      {"bytes after the last comma", 1, 1, 3, "1;", "1,2", {{"1"}}, {"1", "", ""}, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    MakeSized(c.rows, c.columns, c.appendixColumns);
    Store(c.table, c.appendix);
    // A wrong size and leftover texts go in, so the checks below pass only if the load resizes the
    // grid and overwrites everything.
    grids.StringGrid1.Resize(9, 9);
    grids.StringGrid1.Cells(0, 0) = "left over";
    grids.remark = "left over";
    my_svld(data(), zb(), false, grids);
    EXPECT_EQ(RowsOf(grids.StringGrid1), c.cells);
    ASSERT_EQ(grids.StringGrid2.ColCount(), c.appendixColumns);
    ASSERT_EQ(grids.StringGrid2.RowCount(), 2);
    for (int col = 0; col < c.appendixColumns; ++col) {
      // The headings are made by the load: four spaces and the column number, counted from 1.
      EXPECT_EQ(grids.StringGrid2.Cells(col, 0), "    " + std::to_string(col + 1));
      EXPECT_EQ(grids.StringGrid2.Cells(col, 1), c.appendixValues[col]);
    }
    EXPECT_EQ(grids.remark, c.remark);
  }
}

// The load already cuts the grid to 2 x 2, so saving it writes "1,2;4,5;" and the surplus is gone
// from the record, while the remark "r" stays.
TEST_F(SubTableRecordTest, ASaveAfterASurplusLoadWritesTheCurrentSize) {
  MakeSized(2, 2, 0);
  Store("1,2,3;4,5,6;7,8;" + kMarker + "r", "");
  my_svld(data(), zb(), false, grids);
  my_svld(data(), zb(), true, grids);
  EXPECT_EQ(Stored("表4"), "1,2;4,5;" + kMarker + "r");
}

TEST_F(SubTableRecordTest, TheSummaryUnitIsAnOrdinaryRecord) {
  MakeSized(1, 1, 0);
  // Unit 0 is not among the units given to MakeSet; the rebuild creates it.
  GoTo(data(), 0);
  grids.StringGrid1.Resize(1, 1);
  grids.StringGrid1.Cells(0, 0) = "3";
  my_svld(data(), zb(), true, grids);
  // Emptied so that the 3 checked below can only come from the load.
  grids.StringGrid1.Cells(0, 0).clear();
  my_svld(data(), zb(), false, grids);
  EXPECT_EQ(grids.StringGrid1.Cells(0, 0), "3");
  EXPECT_EQ(Status(), 9);
}

TEST_F(SubTableRecordTest, ADefinitionTheDataTableLacksFailsWithoutWriting) {
  // Definitions changed after the rebuild: a sub-table added, an appendix gained.
  const struct {
    const char* name;
    int number, appendixColumns;
    const char* missing;
  } kCases[] = {{"a new sub-table", 9, 0, "表9"}, {"a new appendix", 4, 2, "附表4"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    MakeSized(1, 1, 0);
    // Known contents, by which even a partly written record would be noticed at the end.
    Store("5;" + kMarker + "old", "");
    // Number 9 is not found and gets a new row; number 4 is found, which also places zb on it for
    // the edit.
    if (!zb().FindKey({platform::Variant(static_cast<int32_t>(c.number))})) {
      zb().Append();
      zb().FieldByName(Gbk("编号"))->SetAsInteger(c.number);
    } else {
      zb().Edit();
    }
    zb().FieldByName(Gbk("表行数"))->SetAsInteger(1);
    zb().FieldByName(Gbk("表栏数"))->SetAsInteger(1);
    zb().FieldByName(Gbk("附表栏数"))->SetAsInteger(c.appendixColumns);
    zb().Post();
    grids.StringGrid1.Resize(1, 1);
    grids.StringGrid1.Cells(0, 0) = "8";
    grids.remark = "new";
    // Saving and loading must both fail. ADD_FAILURE does not leave the loop, so the second
    // direction is tried even if the first wrongly succeeds.
    for (bool save : {true, false}) {
      try {
        my_svld(data(), zb(), save, grids);
        ADD_FAILURE() << (save ? "saved" : "loaded");
      } catch (const platform::EDatabaseError& e) {
        // The message must name the missing field, which also tells this error from any other
        // database error.
        EXPECT_NE(std::string(e.what()).find(Gbk(c.missing)), std::string::npos) << e.what();
      }
    }
    EXPECT_EQ(grids.StringGrid1.Cells(0, 0), "8");  // the load left the grids alone
    EXPECT_EQ(grids.remark, "new");
    ReopenData();
    GoTo(data(), 3);
    EXPECT_EQ(Stored("表4"), "5;" + kMarker + "old");
    // Store does not touch the status, so it is still 0; a 9 here would mean that the failed save
    // had written it.
    EXPECT_EQ(Status(), 0);
  }
}

// Random grids of numbers, blanks and other texts, with random remarks, saved,
// reopened and loaded again: the normalised grid and the remark come back.
TEST_F(SubTableRecordTest, RandomGridsComeBackNormalised) {
  // The fixed seed repeats the same rounds in each run, so a failing round number can be looked at
  // again.
  std::mt19937 random(1214);
  // The empty text is listed twice to make blank cells more frequent.
  const std::vector<std::string> kPieces = {"", "", "0", "12", "-3.50", "007", "2.", "x", " 4 ", "1..2", "-", ".5"};
  std::uniform_int_distribution<int> piece(0, static_cast<int>(kPieces.size()) - 1), rows(1, 60), columns(1, 30),
      appendix(0, 4), remarkLength(0, 40), byte(0, 255);
  for (int round = 0; round < 25; ++round) {
    SCOPED_TRACE(round);
    const int R = rows(random), C = columns(random), A = appendix(random);
    MakeSized(R, C, A);
    grids.StringGrid1.Resize(C, R);
    TextGrid expected;
    expected.Resize(C, R);
    for (int r = 0; r < R; ++r)
      for (int c = 0; c < C; ++c) {
        grids.StringGrid1.Cells(c, r) = kPieces[piece(random)];
        // mytrim gives the form expected after the round trip, for instance " 4 " as "4" and both
        // "0" and "x" as empty.
        expected.Cells(c, r) = mytrim(grids.StringGrid1.Cells(c, r));
      }
    grids.StringGrid2.Resize(A, 2);
    for (int c = 0; c < A; ++c) grids.StringGrid2.Cells(c, 1) = kPieces[piece(random)];
    std::string remark;
    // Any byte may occur, zero and the marker's own two included. Since cell texts never contain
    // the marker, its first occurrence is the one that ends the cells.
    for (int n = remarkLength(random); n > 0; --n) remark += static_cast<char>(byte(random));
    grids.remark = remark;
    // Copied before the save, so the comparison does not depend on what the save does to the grid.
    const TextGrid appendixTyped = grids.StringGrid2;
    my_svld(data(), zb(), true, grids);
    ReopenData();
    GoTo(data(), 3);
    // Fresh grids, so nothing can be left over from the ones just saved.
    SubTableGrids loaded;
    my_svld(data(), zb(), false, loaded);
    EXPECT_EQ(loaded.StringGrid1, expected);
    for (int c = 0; c < A; ++c) EXPECT_EQ(loaded.StringGrid2.Cells(c, 1), mytrim(appendixTyped.Cells(c, 1)));
    EXPECT_EQ(loaded.remark, remark);
  }
}

}  // namespace
