// Running sums of cells: the same exact value as adding CellDecimals, whether the sum
// stays in its 128-bit count or has to go on wide.
#include "stats/CellSum.h"

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "stats/CellText.h"
#include "stats/SubTableSum.h"
#include "stats/SubTableText.h"

using namespace stats;

namespace {

std::string SumOf(const std::vector<std::string>& cells) {
  CellSum sum;
  for (const std::string& cell : cells) sum.Add(NormalisedCell(cell));
  return sum.Value().ToText();
}

TEST(CellSum, FixedSums) {
  const struct {
    std::vector<std::string> cells;
    std::string sum;
  } kCases[] = {
      {{}, "0"},
      {{"1.50", "2.250", "-0.75"}, "3"},
      {{"0.1", "0.2"}, "0.3"},
      {{"0.000000000000000000000000000001", "100000000"}, "100000000.000000000000000000000000000001"},  // rescale does not fit
      {{"99999999999999999999999999999999999999", "1", "-1"}, "99999999999999999999999999999999999999"},
      {{"170141183460469231731687303715884105727", "1"}, "170141183460469231731687303715884105728"},
      {{"-170141183460469231731687303715884105727", "-5", "5"}, "-170141183460469231731687303715884105727"},
      {{"007", "2."}, "9"},
  };
  for (const auto& c : kCases) EXPECT_EQ(SumOf(c.cells), c.sum) << c.sum;
}

TEST(CellSum, AgreesWithCellDecimal) {
  std::mt19937_64 random(7);
  for (int round = 0; round < 200; ++round) {
    std::vector<std::string> cells;
    CellDecimal expected;
    for (int i = 0; i < 50; ++i) {
      const int digits = 1 + static_cast<int>(random() % 40);
      std::string cell = random() % 2 ? "-" : "";
      for (int d = 0; d < digits; ++d) cell += static_cast<char>('0' + random() % 10);
      const int point = static_cast<int>(random() % (digits + 1));
      if (point < digits && point > 0) cell.insert(cell.size() - point, ".");
      cells.push_back(cell);
      expected += CellDecimal::FromCell(cell);
    }
    EXPECT_EQ(SumOf(cells), expected.ToText()) << round;
  }
}

// A stored cell read in one pass adds what its normalised text adds, junk included.
TEST(CellSum, StoredCellsAddTheirNormalisedValue) {
  const std::string kBytes = "0123456789.-- x\t";
  std::mt19937 random(11);
  for (int round = 0; round < 2000; ++round) {
    std::string cell;
    const int length = static_cast<int>(random() % 22);
    for (int i = 0; i < length; ++i) cell += kBytes[random() % kBytes.size()];
    CellSum stored, normalised;
    stored.AddStored("12.5");
    normalised.Add("12.5");
    stored.AddStored(cell);
    normalised.Add(NormalisedCell(cell));
    EXPECT_EQ(stored.Value(), normalised.Value()) << "[" << cell << "]";
  }
  for (const char* cell : {"-", ".5", "-.5", "1.2.3", "2.", "-0", "0.000", "007", " 7", "1234567890123456789"}) {
    CellSum stored, normalised;
    stored.AddStored(cell);
    normalised.Add(NormalisedCell(cell));
    EXPECT_EQ(stored.Value(), normalised.Value()) << cell;
  }
}

// A sub-table's sums read cell by cell while the stored text is scanned equal the sums
// of every visited cell added as stored, whatever the cells hold.
TEST(SubTableSumScan, SumsEqualThoseOfEveryVisitedCell) {
  const std::vector<std::string> kCells = {"",     "7",   "-3",    "12.5", "2.",  "007", "-0",    "0.00", ".5",
                                           "-.5",  "-",   "1.2.3", " 4",   "5 ",  "abc", "1e5",   "99.99",
                                           "123456789012345678", "1234567890123456789", "-12345678901234567.8"};
  std::mt19937 random(20261215);
  std::uniform_int_distribution<size_t> pick(0, kCells.size() - 1);
  std::uniform_int_distribution<int> width(1, 5);
  const SubTableSize size{3, 4, 0};
  for (int round = 0; round < 200; ++round) {
    SubTableSum sum(size);
    std::vector<CellSum> expected(static_cast<size_t>(size.rows * size.columns));
    for (int unit = 0; unit < 20; ++unit) {
      std::string text;
      for (int row = width(random); row > 0; --row) {
        for (int col = width(random); col > 0; --col) text += kCells[pick(random)] + (col > 1 ? "," : "");
        text += ";";
      }
      text += kCells[pick(random)];  // bytes after the last separator
      sum.Add(text, "");
      ScanStoredCells(StoredCells(text), size.rows, size.columns, [&](int col, int row, std::string_view cell) {
        expected[static_cast<size_t>(row * size.columns + col)].AddStored(cell);
      });
    }
    TextGrid table, appendix;
    table.Resize(size.columns, size.rows);
    appendix.Resize(0, 2);
    sum.WriteInto(table, appendix);
    for (int row = 0; row < size.rows; ++row)
      for (int col = 0; col < size.columns; ++col)
        ASSERT_EQ(table.Cells(col, row), expected[static_cast<size_t>(row * size.columns + col)].Value().ToCellText())
            << round << " " << row << " " << col;
  }
}

// Cells at the edges of the summing's reading of a plain cell by its digits (an
// optional "-", a digit, then digits and at most one ".", 18 bytes after the sign);
// every other cell goes the exact way.
const std::string kEdgeCells[] = {
    "",
    "7",
    "-3",
    "12.5",
    "-12.05",
    "2.",
    "007",
    "-0",
    "0.000",
    "999999999999999999",       // the longest count read by its digits
    "-99999999999999999.9",
    "9999999999999999999",      // one past it: beyond a signed count
    "-999999999999999999.",
    "999999999999999999.9",
    "-",
    ".5",
    "-.5",
    "-.",
    "1.2.3",
    "--1",
    "1-",
    "+5",
    " 7",
    "7 ",
    "7\t",
    "1e5",
    "12/3",                     // the bytes beside the digits
    "12:3",
    "\xB0\xA1",                 // a GBK character
    "9\xFF",
    "1.\x7F",
};

// Every edge cell summed by the scan, wherever it falls in its row and in the text,
// equals its exact sum.
TEST(SubTableSumScan, EdgeCellsSumAsTheirExactValues) {
  const SubTableSize size{2, 8, 0};
  for (const std::string& edge : kEdgeCells) {
    for (const std::string& before : {std::string(), std::string(","), std::string(",,,")}) {
      // The cell inside the first row, then the last cell of the text.
      const std::string text = before + "5," + edge + ",0.25,0.125,0.0625;1," + edge + ";";
      SubTableSum sum(size);
      CellDecimal exact;
      for (int unit = 0; unit < 3; ++unit) {
        sum.Add(text, "");
        exact += CellDecimal::FromCell(NormalisedCell(edge));
      }
      TextGrid table, appendix;
      table.Resize(size.columns, size.rows);
      appendix.Resize(0, 2);
      sum.WriteInto(table, appendix);
      ScanStoredCells(StoredCells(text), size.rows, size.columns, [&](int col, int row, std::string_view cell) {
        if (cell != edge) return;
        EXPECT_EQ(table.Cells(col, row), exact.ToCellText()) << "[" << edge << "] " << text;
      });
    }
  }
}

}  // namespace
