// The comparison tool's three templates as the working file stores them: read back,
// their cells, formats and merges are there, the probes find the data areas of the
// seven sheets, and LibreOffice opens them.

#include "tools/cover_register/ComparisonTemplates.h"

#include <gtest/gtest.h>

#include "platform/documents/XlsxWriter.h"
#include "platform/tests/LibreOfficeConversion.h"
#include "platform/tests/TempTestFolder.h"
#include "platform/text/Gbk.h"
#include "tools/compare/F1Workbook.h"
#include "tools/compare/SheetProbes.h"

using platform::Gbk;
using tools::cover_register::ComparisonSide;
using tools::cover_register::ComparisonTemplateWorkbook;

namespace tools::compare {
namespace {

// Goes through a real xlsx file, so the tests see what survives writing and reading, not the
// workbook in memory. The checks are EXPECT because ASSERT cannot be used in a function that
// returns a value; after a failure the caller still gets a book, perhaps an empty one. Books
// sharing a folder need different file names.
F1Workbook ReadBack(ComparisonSide side, const platform::TempTestFolder& folder, const std::string& name) {
  EXPECT_TRUE(platform::WriteXlsx(ComparisonTemplateWorkbook(side), folder.Win(name)));
  F1Workbook book;
  std::string error;
  EXPECT_TRUE(book.Read(folder.Win(name), &error)) << error;
  return book;
}

TEST(ComparisonTemplatesTest, TheProbesFindTheDataAreaOfEachSheet) {
  platform::TempTestFolder folder;
  F1Workbook book = ReadBack(ComparisonSide::A, folder, "a.xlsx");
  ASSERT_EQ(book.NumSheets(), 7);
  // The four numbers are the corners of the area that takes values, counted from 1: sheet 6 runs
  // from row 7, column 5 to row 16, column 19. A change to a template's layout has to be matched
  // here.
  const struct {
    const char* name;
    const char* title;
    int r0, c0, lastRow, lastColumn;
  } sheets[] = {
      {"第1表(离休变化表)", "离休干部两年数字变化情况统计表", 7, 3, 10, 8},
      {"第2表(分地区表，地方不填)", "中央单位离休干部分地区情况统计表", 8, 3, 24, 19},
      {"第3表(机关)", "机关离休干部基本情况统计表", 9, 3, 19, 17},
      {"第4表(事业)", "事业单位离休干部基本情况统计表", 9, 3, 19, 17},
      {"第5表(企业)", "企业离休干部基本情况统计表", 9, 3, 19, 17},
      {"第6表(退休变化表)", "退休干部两年数字变化情况统计表", 7, 5, 16, 19},
      {"第7表(退休)", "退休干部基本情况统计表", 6, 4, 14, 16},
  };
  for (int s = 1; s <= 7; ++s) {
    const auto& expected = sheets[s - 1];
    // The probes take no sheet number and work on the book's current sheet, so it must be chosen
    // first.
    book.SetSheet(s);
    SCOPED_TRACE(s);
    EXPECT_EQ(book.SheetName(s), Gbk(expected.name));
    EXPECT_EQ(book.TextRC(1, 1), Gbk(expected.title));
    // The last row is looked for down the first data column and the last column along the first
    // data row, so a wrong start would spoil the ends as well.
    const int r0 = FirstDataRow(book), c0 = FirstDataColumn(book);
    EXPECT_EQ(r0, expected.r0);
    EXPECT_EQ(c0, expected.c0);
    EXPECT_EQ(LastDataRow(book, c0), expected.lastRow);
    EXPECT_EQ(LastDataColumn(book, r0), expected.lastColumn);
  }
  // The sentences of sheet 1, the second block of sheet 2, the cells that take no value.
  EXPECT_EQ(book.TextSRC(1, 11, 1), Gbk("补充资料：离（退）休干部党支部共      个。"));
  EXPECT_EQ(book.TextSRC(1, 12, 1), Gbk("注: 实有数与应有数之差的原因是："));
  // Headings such as this one are plain text that explains the sum; they must not come back as
  // formulas or numbers.
  EXPECT_EQ(book.TextSRC(1, 6, 6), "4=1+2-3");
  EXPECT_EQ(book.TextSRC(2, 6, 6), Gbk("北京"));
  EXPECT_EQ(book.TextSRC(2, 6, 19), Gbk("江西"));
  EXPECT_EQ(book.TextSRC(2, 19, 3), Gbk("山东"));
  EXPECT_EQ(book.TextSRC(2, 19, 19), Gbk("新疆"));
  // The second block numbers its columns on from the first: columns 3 to 19 are 17 places, and 18
  // to 34 are 17 numbers. The data area of sheet 2 ends at row 24 and so spans both blocks with
  // the headings between them.
  EXPECT_EQ(book.TextSRC(2, 20, 3), "18");
  EXPECT_EQ(book.TextSRC(2, 20, 19), "34");
  EXPECT_EQ(book.TextSRC(6, 6, 17), "13=1+2-12");
  // A dash marks a cell that takes no value, but it does not end the data area: row 7 has dashes
  // in columns 7 to 15 and its last column is still 19.
  for (int row : {7, 15, 16})
    for (int column = 7; column <= 15; ++column) EXPECT_EQ(book.TextSRC(6, row, column), Gbk("—"));
  EXPECT_EQ(book.TextSRC(6, 8, 7), "");
  for (int row = 9; row <= 14; ++row)
    for (int column : {4, 15, 16}) EXPECT_EQ(book.TextSRC(7, row, column), Gbk("—"));
}

// Texts and merges are compared between A and B-A, the heading's fill across all three.
TEST(ComparisonTemplatesTest, TheThreeDifferOnlyInTheirHeadingColour) {
  platform::TempTestFolder folder;
  const F1Workbook a = ReadBack(ComparisonSide::A, folder, "a.xlsx");
  const F1Workbook b = ReadBack(ComparisonSide::B, folder, "b.xlsx");
  const F1Workbook d = ReadBack(ComparisonSide::Difference, folder, "d.xlsx");
  for (int s = 1; s <= 7; ++s) {
    const platform::Sheet& sheetA = a.Book().sheets[static_cast<size_t>(s - 1)];
    const platform::Sheet& sheetD = d.Book().sheets[static_cast<size_t>(s - 1)];
    EXPECT_EQ(sheetA.merges, sheetD.merges) << s;
    EXPECT_FALSE(sheetA.merges.empty());
    ASSERT_EQ(sheetA.cells.size(), sheetD.cells.size()) << s;
    // With equal cell counts, finding each of A's positions in the other sheet proves that both
    // hold the same positions; at() throws if one is absent.
    for (const auto& [at, cell] : sheetA.cells) EXPECT_EQ(cell.text, sheetD.cells.at(at).text);
  }
  // The heading "编号" of sheet 1: framed, bold, its side's fill.
  const platform::CellFormat& head = a.CellSRC(1, 4, 2)->format;
  EXPECT_EQ(head.borders, (platform::CellBorders{1, 1, 1, 1}));
  EXPECT_TRUE(head.font.bold);
  const int fills[] = {head.fill, b.CellSRC(1, 4, 2)->format.fill, d.CellSRC(1, 4, 2)->format.fill};
  EXPECT_NE(fills[0], fills[1]);
  EXPECT_NE(fills[1], fills[2]);
  EXPECT_NE(fills[0], platform::kAutomaticColour);
  // A data cell is framed and not filled.
  EXPECT_EQ(a.CellSRC(3, 9, 3)->format.borders, (platform::CellBorders{1, 1, 1, 1}));
  EXPECT_EQ(a.CellSRC(3, 9, 3)->format.fill, platform::kAutomaticColour);
}

TEST(ComparisonTemplatesTest, LibreOfficeOpensTheTemplates) {
  // Without soffice the test is skipped, not failed, so the suite still runs on such a machine.
  if (!platform::tests::LibreOfficeInstalled()) GTEST_SKIP() << "soffice is not installed";
  platform::TempTestFolder folder;
  std::vector<std::string> files;
  for (const auto& [side, name] : {std::pair{ComparisonSide::A, "TemplateA.xlsx"},
                                   std::pair{ComparisonSide::B, "TemplateB.xlsx"},
                                   std::pair{ComparisonSide::Difference, "TemplateMinus.xlsx"}}) {
    ASSERT_TRUE(platform::WriteXlsx(ComparisonTemplateWorkbook(side), folder.Win(name)));
    // The writer gets the path in its Windows form, the conversion the Linux path of the same
    // file. The PDF names below stand in the same order as these files.
    files.push_back(folder.Linux(name));
  }
  platform::tests::ConvertAndKeep(files, {"TemplateA.pdf", "TemplateB.pdf", "TemplateMinus.pdf"}, folder.Path());
}

}  // namespace
}  // namespace tools::compare
