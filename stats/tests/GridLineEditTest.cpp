/*
 * Checks the line edits of a text grid: inserting and deleting a row or column, the move on Enter,
 * and copying and pasting a range as tab-separated text. A FormulaDirection picks whether a line
 * means a row or a column. The edits keep the grid's size, so an insert pushes the last line's
 * content out, and LastLineHoldsValue tells beforehand whether that would lose anything.
 */
#include "stats/GridLineEdit.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace stats;

namespace {

// A 2-column grid whose cells name their row: "r0", "r1"...
TextGrid Rows(int rows) {
  TextGrid grid;
  grid.Resize(2, rows);
  for (int r = 0; r < rows; ++r) grid.Cells(0, r) = grid.Cells(1, r) = "r" + std::to_string(r);
  return grid;
}

std::vector<std::string> FirstColumn(const TextGrid& grid) {
  std::vector<std::string> cells;
  for (int r = 0; r < grid.RowCount(); ++r) cells.push_back(grid.Cells(0, r));
  return cells;
}

TEST(GridLineEditTest, InsertAndDeleteRows) {
  struct Case {
    const char* name;
    bool insert;
    int at;
    std::vector<std::string> expected;
  };
  // Of four rows, an insert at 1 moves r1 and r2 down and drops r3, while one at 2 or 3 changes
  // nothing. A delete still works on the last row.
  const Case cases[] = {
      {"insert pushes the last row out", true, 1, {"r0", "", "r1", "r2"}},
      {"insert on the second last row does nothing", true, 2, {"r0", "r1", "r2", "r3"}},
      {"insert on the last row does nothing", true, 3, {"r0", "r1", "r2", "r3"}},
      {"delete pulls the rows up", false, 1, {"r0", "r2", "r3", ""}},
      {"delete on the last row empties it", false, 3, {"r0", "r1", "r2", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextGrid grid = Rows(4);
    if (c.insert) InsertLine(grid, FormulaDirection::Rows, c.at);
    else DeleteLine(grid, FormulaDirection::Rows, c.at);
    EXPECT_EQ(FirstColumn(grid), c.expected);
  }
}

TEST(GridLineEditTest, ColumnsAndTheLostLastLine) {
  TextGrid grid;
  grid.Resize(4, 1);
  grid.Cells(0, 0) = "a";
  grid.Cells(1, 0) = "b";
  // The four columns hold a, b and two blanks, so the last column is free; the only row is also
  // the last one and holds values.
  EXPECT_FALSE(LastLineHoldsValue(grid, FormulaDirection::Columns));
  EXPECT_TRUE(LastLineHoldsValue(grid, FormulaDirection::Rows));
  InsertLine(grid, FormulaDirection::Columns, 0);
  EXPECT_EQ(grid.Cells(0, 0), "");
  EXPECT_EQ(grid.Cells(1, 0), "a");
  EXPECT_EQ(grid.Cells(2, 0), "b");
  InsertLine(grid, FormulaDirection::Columns, 0);
  EXPECT_TRUE(LastLineHoldsValue(grid, FormulaDirection::Columns));  // "b" would be lost next
  DeleteLine(grid, FormulaDirection::Columns, 0);
  EXPECT_EQ(grid.Cells(1, 0), "a");
  EXPECT_EQ(grid.Cells(3, 0), "");
}

TEST(GridLineEditTest, EnterMoves) {
  struct Case {
    FormulaDirection direction;
    CellPlace from, to;
  };
  const Case cases[] = {
      {FormulaDirection::Rows, {0, 0}, {1, 0}},
      {FormulaDirection::Rows, {2, 0}, {0, 1}},
      {FormulaDirection::Rows, {2, 1}, {2, 1}},  // the last cell stays
      {FormulaDirection::Columns, {0, 0}, {0, 1}},
      {FormulaDirection::Columns, {0, 1}, {1, 0}},
      {FormulaDirection::Columns, {2, 1}, {2, 1}},
  };
  // On a grid of 3 columns and 2 rows, Rows runs right and wraps from {2,0} to {0,1}; Columns runs
  // down and wraps from {0,1} to {1,0}.
  for (const Case& c : cases)
    EXPECT_EQ(EnterMove(c.from, c.direction, 3, 2), c.to) << c.from.column << "," << c.from.row;
}

TEST(GridLineEditTest, ACopiedRangePastesBack) {
  TextGrid grid = Rows(4);
  const std::string copied = RangeToClipboard(grid, 0, 1, 1, 2);
  EXPECT_EQ(copied, "r1\tr1\r\nr2\tr2\r\n");
  TextGrid target;
  target.Resize(2, 4);
  PasteClipboard(target, copied, 1, 2);  // the second column falls outside
  EXPECT_EQ(target.Cells(1, 2), "r1");
  EXPECT_EQ(target.Cells(1, 3), "r2");
  EXPECT_EQ(target.Cells(0, 2), "");
  PasteClipboard(target, "x\ty\nz", 0, 0);  // LF-only lines from other programs
  EXPECT_EQ(target.Cells(1, 0), "y");
  EXPECT_EQ(target.Cells(0, 1), "z");
}

}  // namespace
