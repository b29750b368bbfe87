#include "tools/compare/F1Workbook.h"

#include <cstdint>
#include <optional>

#include <gtest/gtest.h>

#include "platform/tests/TempTestFolder.h"
#include "platform/text/Gbk.h"

using platform::Gbk;

namespace tools::compare {
namespace {

TEST(F1WorkbookTest, CellsAreTakenAsTyped) {
  F1Workbook book;
  const struct {
    std::string typed;
    bool number;
    double value;
    std::string text;
  } cases[] = {
      {"12", true, 12, "12"},     {"-3", true, -3, "-3"},         {"1.5", true, 1.5, "1.5"},
      {Gbk("—"), false, 0, Gbk("—")}, {"12a", false, 0, "12a"},   {" 12", false, 0, " 12"},
      {"-", false, 0, "-"},       {"", false, 0, ""},
  };
  for (const auto& c : cases) {
    book.SetTextRC(3, 4, "7");
    book.SetTextRC(3, 4, c.typed);
    const platform::SheetCell* cell = book.CellSRC(1, 3, 4);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->number, c.number) << c.typed;
    EXPECT_EQ(book.NumberRC(3, 4), c.value) << c.typed;
    EXPECT_EQ(book.TextRC(3, 4), c.text) << c.typed;
  }
  EXPECT_EQ(book.NumberRC(9, 9), 0);  // no cell
  EXPECT_EQ(book.LastRow(), 3);
  EXPECT_EQ(book.LastCol(), 4);
}

TEST(F1WorkbookTest, SelectionsAsTheControlWritesThem) {
  const struct {
    const char* text;
    std::optional<CellBlock> block;
  } cases[] = {
      {"C7", CellBlock{7, 3, 7, 3}},      {"$C$7", CellBlock{7, 3, 7, 3}},   {"c7", CellBlock{7, 3, 7, 3}},
      {"C7:D9", CellBlock{7, 3, 9, 4}},   {"$D$9:$C$7", CellBlock{7, 3, 9, 4}}, {"AB12", CellBlock{12, 28, 12, 28}},
      {"7C", std::nullopt},               {"C", std::nullopt},              {"C0", std::nullopt},
      {"C7:", std::nullopt},              {"C7 ", std::nullopt},            {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseSelection(c.text), c.block) << c.text;
  EXPECT_EQ(SelectionText({7, 3, 9, 4}), "C7:D9");
  EXPECT_EQ(SelectionText({12, 28, 12, 28}), "AB12");
}

TEST(F1WorkbookTest, EveryChangeOfSelectionOrFirstCellIsTold) {
  platform::Workbook two;
  two.sheets.resize(2);
  F1Workbook book;
  book.SetBook(two);
  int selections = 0, scrolls = 0;
  book.SelChange = [&] { ++selections; };
  book.TopLeftChanged = [&] { ++scrolls; };
  book.SetSelection("$G$8");
  EXPECT_EQ(book.Selection(), "$G$8");  // as given
  book.SetSelection("nonsense");
  EXPECT_EQ(book.Selection(), "$G$8");
  book.SetSelection(2, 2, 3, 3);
  EXPECT_EQ(book.Selection(), "B2:C3");
  book.SetSheet(2);
  EXPECT_EQ(book.Selection(), "A1");  // each sheet has its own
  book.SetSheet(2);                   // no change
  EXPECT_EQ(selections, 3);
  book.SetTopLeft(5, 2);
  book.SetTopLeft(5, 2);
  book.SetTopRow(6);
  EXPECT_EQ(scrolls, 2);
  book.SetSheet(1);
  EXPECT_EQ(book.TopRow(), 1);
}

TEST(F1WorkbookTest, TheSelectionsFormatIsReadAndApplied) {
  F1Workbook book;
  book.SetTextRC(2, 2, "5");
  platform::CellFormat format;
  format.borders = {1, 1, 1, 1};
  format.font.bold = true;
  book.SetSelection("B2:C3");
  book.SetSelectionFormat(format);
  EXPECT_EQ(book.CellSRC(1, 3, 3)->format, format);
  EXPECT_EQ(book.SelectionFormat(), format);
  EXPECT_EQ(book.TextRC(2, 2), "5");

  platform::TempTestFolder folder;
  ASSERT_TRUE(book.Write(folder.Win("book.xlsx")));
  F1Workbook read;
  std::string error;
  ASSERT_TRUE(read.Read(folder.Win("book.xlsx"), &error)) << error;
  EXPECT_EQ(read.NumberRC(2, 2), 5);
  EXPECT_TRUE(read.CellSRC(1, 3, 3)->format.font.bold);
  EXPECT_FALSE(read.Read(folder.Win("none.xlsx")));
}

}  // namespace
}  // namespace tools::compare

namespace tools::compare {
namespace {

// Numbers written by row and column read back, in every way a reader has, as the
// cells writing them at once makes: a new cell in its column's format, an existing one
// keeping its own, the last write winning, and a text typed over a number replacing it.
TEST(F1WorkbookTest, NumbersReadBackAsTheCellsTheyBecome) {
  platform::Workbook designed;
  designed.sheets.resize(2);
  designed.sheets[0].columns[3].format.font.bold = true;  // column D
  designed.sheets[0].Cell(4, 4).format.borders = {1, 1, 1, 1};  // E5 framed, empty
  F1Workbook book;
  book.SetBook(designed);
  book.SetNumberRC(5, 4, 12);    // D5: a new cell in column D
  book.SetNumberRC(5, 5, 1.5);   // E5: the framed cell
  book.SetNumberRC(6, 3, 7);
  book.SetNumberRC(6, 3, -2);    // written twice
  book.SetNumberRC(7, 2, 9);
  book.SetTextRC(7, 2, "x");     // typed over
  book.SetNumberRC(0, 2, 3);     // outside the sheet: a cell at once, as before
  book.SetSheet(2);
  book.SetNumberRC(9, 9, 4);
  book.SetSheet(1);

  EXPECT_EQ(book.LastRow(), 7);
  EXPECT_EQ(book.LastCol(), 5);
  EXPECT_EQ(book.TextRC(5, 4), "12");
  EXPECT_EQ(book.NumberRC(5, 5), 1.5);
  EXPECT_EQ(book.TextRC(6, 3), "-2");
  EXPECT_EQ(book.TextRC(7, 2), "x");
  EXPECT_EQ(book.NumberRC(7, 2), 0);
  EXPECT_EQ(book.NumberSRC(2, 9, 9), 4);
  EXPECT_TRUE(book.CellSRC(1, 5, 4)->format.font.bold);
  EXPECT_EQ(book.CellSRC(1, 5, 5)->format.borders, (platform::CellBorders{1, 1, 1, 1}));

  book.SetNumberRC(8, 4, 6);
  book.SetSelection("C8:D9");
  platform::CellFormat framed;
  framed.borders = {1, 0, 1, 0};
  book.SetSelectionFormat(framed);
  EXPECT_EQ(book.CellSRC(1, 8, 4)->format, framed);
  EXPECT_EQ(book.TextRC(8, 4), "6");

  // The whole workbook holds every number as its cell, and so does its file.
  book.SetNumberRC(10, 4, 12);
  const platform::Sheet& first = book.Book().sheets[0];
  ASSERT_NE(first.Find(9, 3), nullptr);
  EXPECT_TRUE(first.Find(9, 3)->number);
  EXPECT_EQ(first.Find(9, 3)->text, "12");
  EXPECT_TRUE(first.Find(9, 3)->format.font.bold);
  EXPECT_EQ(first.Find(-1, 1)->text, "3");
  EXPECT_EQ(book.Book().sheets[1].Find(8, 8)->text, "4");
  F1Workbook fresh;
  fresh.SetNumberRC(3, 3, 42);
  platform::TempTestFolder folder;
  ASSERT_TRUE(fresh.Write(folder.Win("numbers.xlsx")));
  F1Workbook read;
  ASSERT_TRUE(read.Read(folder.Win("numbers.xlsx")));
  EXPECT_EQ(read.NumberRC(3, 3), 42);
}

// A row of numbers given at once makes the cells that writing each number makes: over
// a row waiting for numbers already, on a fresh row, with no number at all, and on a
// row outside the sheet.
TEST(F1WorkbookTest, ARowOfNumbersMakesTheCellsEachNumberMakes) {
  const std::optional<int32_t> empty;
  struct Case {
    const char* what;
    int row;
    std::vector<std::optional<int32_t>> places;  // from column 1
  };
  const std::vector<Case> cases = {
      {"a row waiting for numbers", 5, {empty, 8, empty, 15, empty, -3}},
      {"a fresh row", 7, {empty, empty, 2, 0, empty}},
      {"no number", 9, {empty, empty}},
      {"outside the sheet", 0, {4, empty, 5}},
      {"numbers past 16 bits after small ones", 8, {7, -2, INT32_MIN, empty, 40000, INT32_MAX}},
  };
  platform::Workbook designed;
  designed.sheets.resize(1);
  designed.sheets[0].columns[3].format.font.bold = true;
  for (const Case& c : cases) {
    F1Workbook byRow, byNumber;
    for (F1Workbook* book : {&byRow, &byNumber}) {
      book->SetBook(designed);
      book->SetNumberRC(5, 3, 1);  // waiting already
      book->SetNumberRC(5, 6, 2);
      book->SetNumberRC(6, 2, 3);
    }
    WholeNumbersRow row(c.places.size());
    for (size_t i = 0; i < c.places.size(); ++i)
      if (c.places[i]) row.Set(i, *c.places[i]);
    byRow.SetNumbersRow(c.row, std::move(row));
    for (size_t i = 0; i < c.places.size(); ++i)
      if (c.places[i]) byNumber.SetNumberRC(c.row, static_cast<int>(i) + 1, *c.places[i]);
    EXPECT_EQ(byRow.LastRow(), byNumber.LastRow()) << c.what;
    EXPECT_EQ(byRow.LastCol(), byNumber.LastCol()) << c.what;
    const platform::Sheet& rows = byRow.Book().sheets[0];
    const platform::Sheet& numbers = byNumber.Book().sheets[0];
    ASSERT_EQ(rows.cells.size(), numbers.cells.size()) << c.what;
    for (const auto& [at, cell] : numbers.cells) {
      const platform::SheetCell* found = rows.Find(at.first, at.second);
      ASSERT_NE(found, nullptr) << c.what;
      EXPECT_EQ(found->text, cell.text) << c.what;
      EXPECT_EQ(found->number, cell.number) << c.what;
      EXPECT_EQ(found->format, cell.format) << c.what;
    }
  }
}

}  // namespace
}  // namespace tools::compare
