// Sheets laid on pages: rows and columns cut where the paper ends, the print title
// rows repeated, the print scale and margins taken into account.
#include "platform/documents/WorkbookPages.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// Rows of 20 points under two title rows of 30, columns of 10 characters (75 points).
Sheet Register(int rows, int columns) {
  Sheet sheet;
  for (int column = 0; column < columns; ++column) sheet.columns[column].width = 10;
  sheet.defaultRowHeight = 20;
  sheet.rowHeights[0] = sheet.rowHeights[1] = 30;
  for (int row = 0; row < rows; ++row) sheet.Cell(row, columns - 1).text = "x";
  sheet.printTitles = {0, 1};
  sheet.page.top = sheet.page.bottom = sheet.page.left = sheet.page.right = 0;
  return sheet;
}

std::vector<int> Rows(int first, int last, std::vector<int> before = {}) {
  for (int row = first; row <= last; ++row) before.push_back(row);
  return before;
}

TEST(WorkbookPagesTest, ColumnWidthsInPoints) {
  EXPECT_EQ(ColumnWidthPoints(10), 56.25);  // 75 pixels
  EXPECT_EQ(ColumnWidthPoints(0), 0);
  EXPECT_NEAR(ColumnWidthPoints(8.43), 48, 1e-9);  // the default column, 64 pixels
}

TEST(WorkbookPagesTest, TitleRowsHeadEveryFurtherPage) {
  // 200 points of paper: the first page 60 + 7 rows of 20; later pages 60 + 7 rows.
  const Sheet sheet = Register(20, 2);
  const WorkbookPages pages(sheet, 500, 200);
  ASSERT_EQ(pages.Pages().size(), 3u);
  EXPECT_EQ(pages.Pages()[0].rows, Rows(0, 8));
  EXPECT_EQ(pages.Pages()[1].rows, Rows(9, 15, {0, 1}));
  EXPECT_EQ(pages.Pages()[2].rows, Rows(16, 19, {0, 1}));
  EXPECT_EQ(pages.Pages()[2].lastColumn, 1);
}

TEST(WorkbookPagesTest, WideSheetsGoDownFirstThenAcross) {
  const Sheet sheet = Register(12, 5);  // 5 columns of 56.25 points
  const WorkbookPages pages(sheet, 120, 200);
  ASSERT_EQ(pages.Pages().size(), 6u);  // three column bands of two row bands
  EXPECT_EQ(pages.Pages()[0].firstColumn, 0);
  EXPECT_EQ(pages.Pages()[0].lastColumn, 1);
  EXPECT_EQ(pages.Pages()[1].firstColumn, 0);
  EXPECT_EQ(pages.Pages()[1].rows, Rows(9, 11, {0, 1}));
  EXPECT_EQ(pages.Pages()[4].firstColumn, 4);
  EXPECT_EQ(pages.Pages()[4].lastColumn, 4);
}

TEST(WorkbookPagesTest, MarginsScaleAndEdges) {
  Sheet sheet = Register(20, 2);
  sheet.page.top = sheet.page.bottom = 0.5;  // 72 points less
  EXPECT_EQ(WorkbookPages(sheet, 500, 272).Pages().size(), 3u);
  sheet.page.scale = 50;  // twice the rows on a page
  EXPECT_EQ(WorkbookPages(sheet, 500, 272).Pages().size(), 2u);
  // A row taller than the paper still gets a page of its own.
  Sheet tall = Register(3, 1);
  tall.rowHeights[2] = 1000;
  EXPECT_EQ(WorkbookPages(tall, 500, 200).Pages().back().rows, Rows(2, 2, {0, 1}));
  EXPECT_TRUE(WorkbookPages(Sheet{}, 500, 200).Pages().empty());
}

}  // namespace
