/*
 * Checks formulas typed into a cell of a text grid, such as "=2...4", which fill a whole row or
 * column with sums of other lines. Each test builds a grid, writes the formula into a cell and
 * applies it there; the results then overwrite the line, formula included. Line numbers in a
 * formula count from 1, while grid indexes count from 0. The term parser is also tested alone,
 * with the line count as its limit.
 */
#include "stats/LineFormula.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/text/Gbk.h"

using namespace stats;

namespace {

// Rows of cell texts, row by row.
TextGrid GridOf(const std::vector<std::vector<std::string>>& rows) {
  // The first row sets the width, so `rows` must not be empty and no later row may be longer.
  // Cells takes the column first, then the row.
  TextGrid grid;
  grid.Resize(static_cast<int>(rows.front().size()), static_cast<int>(rows.size()));
  for (size_t r = 0; r < rows.size(); ++r)
    for (size_t c = 0; c < rows[r].size(); ++c) grid.Cells(static_cast<int>(c), static_cast<int>(r)) = rows[r][c];
  return grid;
}

std::vector<std::string> RowOf(const TextGrid& grid, int row) {
  std::vector<std::string> cells;
  for (int c = 0; c < grid.ColCount(); ++c) cells.push_back(grid.Cells(c, row));
  return cells;
}

std::vector<std::string> ColumnOf(const TextGrid& grid, int column) {
  std::vector<std::string> cells;
  for (int r = 0; r < grid.RowCount(); ++r) cells.push_back(grid.Cells(column, r));
  return cells;
}

const std::vector<std::vector<std::string>> kRows = {
    {"1", "10", "100.1"},
    {"2", "", "0.5"},
    {"3", "30", "-7"},
    {"4", "40", "1e3"},
    {"5", "50", "100"},
    {"", "x", "9"},
};

TEST(LineFormulaTest, RowFormulas) {
  struct Case {
    const char* formula;
    int row;  // 0-based, where it is typed
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"=1+2", 5, {"3", "10", "100.6"}},
      {"=2...4", 5, {"9", "70", "-6.5"}},   // rows 2, 3 and 4; "1e3" is no number
      {"=4...2", 5, {"9", "70", "-6.5"}},
      {"=5-1", 5, {"4", "40", "-0.1"}},     // exact: not 0.0999999999999943 nor an exponent
      {"=1-1+3", 5, {"3", "30", "-7"}},
      {"=0", 1, {"", "", ""}},
      {"=1+99", 5, {"1", "10", "100.1"}},  // beyond the row count: ignored
      {"=1...4+99999999999", 5, {"10", "80", "93.6"}},  // an over-long number names no row
      {"=3-3", 5, {"", "", ""}},                     // zero results are empty
      {"=...2", 5, {"2", "", "0.5"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula);
    TextGrid grid = GridOf(kRows);
    grid.Cells(0, c.row) = c.formula;
    const FormulaOutcome outcome = ApplyLineFormula(grid, FormulaDirection::Rows, 0, c.row);
    // Only "=0" reports Emptied; "=3-3" also leaves the row blank, but as a computed result, so it
    // counts as Applied.
    EXPECT_EQ(outcome, std::string(c.formula) == "=0" ? FormulaOutcome::Emptied : FormulaOutcome::Applied);
    EXPECT_EQ(RowOf(grid, c.row), c.expected);
    for (int r = 0; r < grid.RowCount(); ++r) {
      if (r != c.row) {
        EXPECT_EQ(RowOf(grid, r), kRows[r]) << "row " << r;
      }
    }
  }
}

TEST(LineFormulaTest, SmallAndLargeResultsArePlainDecimals) {
  TextGrid grid = GridOf({{"0.000001"}, {"0.0000005"}, {"1000000000000000.5"}, {"0.5"}, {""}});
  grid.Cells(0, 4) = "=1-2";
  ApplyLineFormula(grid, FormulaDirection::Rows, 0, 4);
  EXPECT_EQ(grid.Cells(0, 4), "0.0000005");
  grid.Cells(0, 4) = "=3+4";
  ApplyLineFormula(grid, FormulaDirection::Rows, 0, 4);
  EXPECT_EQ(grid.Cells(0, 4), "1000000000000001");
}

TEST(LineFormulaTest, AFormulaNamingItsOwnLineChangesNothing) {
  for (const char* formula : {"=1+3", "=3+1", "=2...4", "=3"}) {
    SCOPED_TRACE(formula);
    TextGrid grid = GridOf(kRows);
    grid.Cells(1, 2) = formula;
    // Copied after the formula is typed, so the comparison also demands that the formula text
    // stays in its cell.
    const TextGrid before = grid;
    EXPECT_EQ(ApplyLineFormula(grid, FormulaDirection::Rows, 1, 2), FormulaOutcome::SelfReference);
    EXPECT_EQ(grid, before);
  }
  EXPECT_EQ(platform::GbkToUtf8(SelfReferenceMessage(FormulaDirection::Rows)), "\r\n 行公式不能引用本行! \r\n");
  EXPECT_EQ(platform::GbkToUtf8(SelfReferenceMessage(FormulaDirection::Columns)), "\r\n 列公式不能引用本列! \r\n");
}

TEST(LineFormulaTest, ColumnFormulas) {
  TextGrid grid = GridOf({{"1", "2", "", "4"}, {"10", "20", "", "40"}});
  // Typed in the second row, yet the column is filled from the top: 1+2 and 10+20.
  grid.Cells(2, 1) = "=1+2";
  ASSERT_EQ(ApplyLineFormula(grid, FormulaDirection::Columns, 2, 1), FormulaOutcome::Applied);
  EXPECT_EQ(ColumnOf(grid, 2), (std::vector<std::string>{"3", "30"}));
  grid.Cells(2, 0) = "=4-1...2";
  ApplyLineFormula(grid, FormulaDirection::Columns, 2, 0);  // 4 - 1 + 2: no number lies between 1 and 2
  EXPECT_EQ(ColumnOf(grid, 2), (std::vector<std::string>{"5", "50"}));
  grid.Cells(1, 0) = "=2";
  EXPECT_EQ(ApplyLineFormula(grid, FormulaDirection::Columns, 1, 0), FormulaOutcome::SelfReference);
  EXPECT_EQ(grid.Cells(1, 0), "=2");
}

TEST(LineFormulaTest, RangesNeverWriteOutMoreThanTheLines) {
  // The range is cut to the lines there are, 1 to 3, before it is written out as terms.
  EXPECT_EQ(FormulaTerms("1...999999999", 3), (std::vector<FormulaTerm>{{1}, {2}, {3}}));
  EXPECT_EQ(FormulaTerms("0...3", 5), (std::vector<FormulaTerm>{{1}, {2}, {3}}));
  // The second member of a term marks it as subtracted.
  EXPECT_EQ(FormulaTerms("5-2", 5), (std::vector<FormulaTerm>{{5, false}, {2, true}}));
  EXPECT_EQ(FormulaTerms("000002", 5), (std::vector<FormulaTerm>{}));  // over-long digit run
  // Empty although 70010 lines would include all six numbers.
  EXPECT_TRUE(FormulaTerms("70000...70005", 70010).empty());
}

}  // namespace
