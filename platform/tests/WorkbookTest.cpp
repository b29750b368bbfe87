#include "platform/documents/Workbook.h"

#include <map>
#include <vector>

#include <gtest/gtest.h>

using namespace platform;

namespace {

struct MergeCase {
  const char* what;
  std::vector<CellRange> merged;    // merged in this order
  std::vector<CellRange> expected;  // what the sheet then holds
};

TEST(WorkbookTest, OverlappingMergesBecomeTheirUnion) {
  const MergeCase cases[] = {
      {"apart", {{0, 0, 0, 9}, {1, 0, 1, 9}}, {{0, 0, 0, 9}, {1, 0, 1, 9}}},
      {"same range", {{2, 0, 2, 1}, {2, 0, 2, 1}}, {{2, 0, 2, 1}}},
      {"sharing a row", {{3, 0, 3, 1}, {3, 1, 3, 2}}, {{3, 0, 3, 2}}},
      {"inside", {{0, 0, 5, 5}, {1, 1, 2, 2}}, {{0, 0, 5, 5}}},
      // The union reaches a range the new one did not touch.
      {"chained", {{0, 0, 0, 1}, {1, 3, 1, 4}, {0, 1, 1, 3}}, {{0, 0, 1, 4}}},
  };
  for (const MergeCase& c : cases) {
    Sheet sheet;
    for (const CellRange& range : c.merged) sheet.Merge(range);
    EXPECT_EQ(sheet.merges, c.expected) << c.what;
  }
}

TEST(WorkbookTest, ANewCellStartsInItsColumnsFormat) {
  Sheet sheet;
  sheet.columns[2].format.vertical = VerticalAlign::Center;
  EXPECT_EQ(sheet.Cell(5, 2).format.vertical, VerticalAlign::Center);
  EXPECT_EQ(sheet.Cell(5, 3).format.vertical, VerticalAlign::Bottom);
  EXPECT_EQ(sheet.Find(5, 4), nullptr);
}

// A register sheet as templates design one: a title merged over a row, column titles
// merged down two rows, one designed data row with a merged pair, notes below.
Sheet RegisterSheet() {
  Sheet sheet;
  sheet.Cell(0, 0).text = "title";
  sheet.Merge({0, 0, 0, 2});
  sheet.Cell(1, 0).text = "no";
  sheet.Merge({1, 0, 2, 0});
  SheetCell& data = sheet.Cell(3, 0);
  data.text = "1";
  data.format.borders = {1, 1, 1, 1};
  sheet.Cell(3, 1).format.horizontal = HorizontalAlign::Left;
  sheet.Merge({3, 1, 3, 2});
  sheet.rowHeights[3] = 24;
  sheet.Cell(5, 0).text = "notes";
  sheet.Merge({5, 0, 5, 2});
  sheet.rowHeights[5] = 40;
  sheet.printTitles = {1, 2};
  return sheet;
}

TEST(WorkbookTest, AnInsertedRowCopiesTheRowAboveAndShiftsWhatIsBelow) {
  Sheet sheet = RegisterSheet();
  sheet.InsertRowCopy(4);
  ASSERT_TRUE(sheet.Find(4, 0));
  EXPECT_EQ(sheet.Find(4, 0)->text, "1");
  EXPECT_EQ(sheet.Find(4, 0)->format.borders, (CellBorders{1, 1, 1, 1}));
  ASSERT_TRUE(sheet.Find(4, 1));
  EXPECT_EQ(sheet.Find(4, 1)->format.horizontal, HorizontalAlign::Left);
  EXPECT_EQ(sheet.rowHeights, (std::map<int, double>{{3, 24}, {4, 24}, {6, 40}}));
  EXPECT_EQ(sheet.merges, (std::vector<CellRange>{{0, 0, 0, 2}, {1, 0, 2, 0}, {3, 1, 3, 2}, {6, 0, 6, 2}, {4, 1, 4, 2}}));
  EXPECT_EQ(sheet.Find(5, 0), nullptr);  // the gap below the data row moved with it
  ASSERT_TRUE(sheet.Find(6, 0));
  EXPECT_EQ(sheet.Find(6, 0)->text, "notes");
  EXPECT_EQ(sheet.printTitles, (PrintTitleRows{1, 2}));
  EXPECT_EQ(sheet.cells.size(), 7u);
}

TEST(WorkbookTest, InsertedRowsAtTheEdges) {
  // Inside the column titles: the range across the new row grows, the print titles too.
  Sheet titles = RegisterSheet();
  titles.InsertRowCopy(2);
  EXPECT_EQ(titles.MergeAt(1, 0)->lastRow, 3);
  EXPECT_EQ(titles.printTitles, (PrintTitleRows{1, 3}));
  EXPECT_EQ(titles.Find(2, 0)->text, "no");
  // At the top there is nothing to copy: a blank row, everything one down.
  Sheet top = RegisterSheet();
  top.InsertRowCopy(0);
  EXPECT_EQ(top.Find(0, 0), nullptr);
  EXPECT_EQ(top.Find(1, 0)->text, "title");
  EXPECT_EQ(top.merges.front(), (CellRange{1, 0, 1, 2}));
  EXPECT_EQ(top.printTitles, (PrintTitleRows{2, 3}));
  // Past the last row: a copy of nothing, nothing moves.
  Sheet past = RegisterSheet();
  past.InsertRowCopy(20);
  EXPECT_EQ(past.cells.size(), RegisterSheet().cells.size());
  EXPECT_EQ(past.merges, RegisterSheet().merges);
}

}  // namespace
