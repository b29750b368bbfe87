// The entry form's workbook import: the first sheet of an xlwt workbook in the
// sub-table's dimensions, and workbooks that are not chosen or cannot be read.
#include "stats/EntryWorkbookImport.h"

#include <gtest/gtest.h>

#include "platform/dialogs/ScriptedDialogService.h"
#include "platform/tests/TempTestFolder.h"
#include "platform/text/Gbk.h"
#include "stats/tests/XlsSheetFixture.h"

using namespace stats;

namespace {

// Each test starts from a grid of three columns and two rows with "old" in its first and last
// cells, so a cell the import empties can be told from one it leaves alone. The file question is
// answered from the script in dialogs, which has to be filled before ImportEntryWorkbook runs.
class EntryWorkbookImportTest : public ::testing::Test {
 protected:
  EntryWorkbookImportTest() : use_(dialogs) {
    grid.Resize(3, 2);
    grid.Cells(0, 0) = "old";
    grid.Cells(2, 1) = "old";
  }
  platform::TempTestFolder folder;
  platform::ScriptedDialogService dialogs;
  TextGrid grid;

 private:
  // Declared after dialogs, so it is built after the service it is given and destroyed before it.
  platform::ScopedDialogService use_;
};

TEST_F(EntryWorkbookImportTest, TheFirstSheetFillsTheSubTableAndWhatLiesOutsideIsDropped) {
  // Cells takes the column first, so 2.5 lands in Cells(1, 0). The fourth value 'x' and the third
  // row lie outside the grid; None and the short second row give empty cells, which also clears
  // the "old" in Cells(2, 1).
  fixtures::WriteXlsSheet(folder.Linux("cells.xls"), "[[1, 2.5, '甲', 'x'], [None, -3], [7, 8, 9]]");
  // The answer has neither the extension nor the case of cells.xls, and the import must still find
  // the file.
  dialogs.AnswerFile(folder.Win("CELLS"));
  ASSERT_TRUE(ImportEntryWorkbook(grid));
  TextGrid expected;
  expected.Resize(3, 2);
  expected.Cells(0, 0) = "1";
  expected.Cells(1, 0) = "2.5";
  expected.Cells(2, 0) = platform::Gbk("甲");
  expected.Cells(1, 1) = "-3";
  EXPECT_EQ(grid, expected);
  const auto& asked = std::get<platform::FileRequest>(dialogs.Questions().back());
  EXPECT_EQ(asked.filter, platform::Gbk("Excel 文件(*.XLS)|*.XLS"));
}

// A number is taken as the spreadsheet shows it, with 15 significant digits and never
// in exponent form, not with every digit of its binary value.
TEST_F(EntryWorkbookImportTest, NumbersAreTakenAsTheSpreadsheetShowsThem) {
  // stored is an expression put into the sheet's text, not a literal: 0.1 + 0.2 is kept as
  // 0.30000000000000004 and must come out as 0.3.
  const struct {
    const char* stored;
    const char* text;
  } kCases[] = {{"0.1 + 0.2", "0.3"}, {"1.0 / 3", "0.333333333333333"}, {"110.5", "110.5"},
                {"1e20", "100000000000000000000"}, {"-1.5e-6", "-0.0000015"}, {"2.675", "2.675"}};
  std::string row;
  for (const auto& c : kCases) row += std::string(row.empty() ? "" : ", ") + c.stored;
  // One column per case, all in a single row.
  grid.Resize(static_cast<int>(std::size(kCases)), 1);
  fixtures::WriteXlsSheet(folder.Linux("numbers.xls"), "[[" + row + "]]");
  dialogs.AnswerFile(folder.Win("numbers.xls"));
  ASSERT_TRUE(ImportEntryWorkbook(grid));
  for (size_t i = 0; i < std::size(kCases); ++i) EXPECT_EQ(grid.Cells(static_cast<int>(i), 0), kCases[i].text) << kCases[i].stored;
}

TEST_F(EntryWorkbookImportTest, ASmallerSheetEmptiesTheCellsItDoesNotReach) {
  fixtures::WriteXlsSheet(folder.Linux("small.xls"), "[[5]]");
  dialogs.AnswerFile(folder.Win("small.xls"));
  ASSERT_TRUE(ImportEntryWorkbook(grid));
  EXPECT_EQ(grid.Cells(0, 0), "5");
  EXPECT_EQ(grid.Cells(2, 1), "");
}

TEST_F(EntryWorkbookImportTest, NoWorkbookOrOneThatCannotBeReadKeepsTheCells) {
  const TextGrid before = grid;
  folder.WriteText("bad.xls", "not a workbook");
  // The answers are used up in this order, one per call of the loop below: no file chosen, a file
  // that is no workbook, a file that does not exist.
  dialogs.AnswerFile(std::nullopt);
  dialogs.AnswerFile(folder.Win("bad.xls"));
  dialogs.AnswerFile(folder.Win("missing.xls"));
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(ImportEntryWorkbook(grid));
  EXPECT_EQ(grid, before);
}

}  // namespace
