#include "tools/compare/F1Workbook.h"

#include <gtest/gtest.h>

#include "platform/Gbk.h"
#include "platform/tests/TempTestFolder.h"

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
