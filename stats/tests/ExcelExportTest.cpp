// The workbook export read back: the sheets of a unit's sub-tables, their heads, stubs,
// figures and notes, the query's one sheet, a stop after the first sheet, and the save
// question's answers.
#include "stats/ExcelExport.h"

#include <gtest/gtest.h>

#include "platform/documents/XlsxWriter.h"
#include "platform/tests/LibreOfficeConversion.h"
#include "stats/CoverUnits.h"
#include "stats/ExcelSheetWriter.h"
#include "stats/ExcelText.h"
#include "stats/ExportDelivery.h"
#include "stats/RowColumnQuery.h"
#include "stats/SubTableGrids.h"
#include "stats/SubTableLookRecord.h"
#include "stats/tests/ExcelSetFixture.h"

using namespace stats;
using platform::Gbk;

namespace {

TEST(ExcelTextTest, ColumnNames) {
  const std::pair<int, const char*> cases[] = {{0, "A"}, {25, "Z"}, {26, "AA"}, {27, "AB"},
                                               {52, "BA"}, {701, "ZZ"}, {702, "AAA"}};
  for (const auto& [column, name] : cases) EXPECT_EQ(ExcelColumnName(column), name) << column;
}

TEST(ExcelTextTest, BarsAndTheWidestLine) {
  EXPECT_EQ(CountBars(Gbk("  甲│  乙│")), 2);
  // A pair of bytes across two characters is no "│" (A9 A6 inside "┃┦").
  EXPECT_EQ(CountBars("\xA9\xA9\xA6\xA9"), 0);
  std::string text = Gbk("━━┯━━┯\r\n 项 │ 码 │\r\n 甲 │\r\n 乙 │ 丙 │ 丁 │");
  EXPECT_EQ(mywidth(text), 2);  // the last line does not count
  EXPECT_EQ(text, Gbk(" 项 │ 码 │"));
  std::string single = Gbk("│││");
  EXPECT_EQ(mywidth(single), 0);
  EXPECT_EQ(single, "");
}

TEST(ExcelTextTest, SegmentsAndTheColumnsTheyCover) {
  const std::vector<BoxSegment> segments = CutBoxSegments(Gbk("  甲  │ 乙 ┌ 丙 │ 丁 "));
  ASSERT_EQ(segments.size(), 4u);
  EXPECT_EQ(segments[0].text, Gbk("  甲  "));
  EXPECT_EQ(segments[1].text, Gbk(" 乙 "));
  EXPECT_TRUE(segments[2].afterCorner);
  EXPECT_EQ(segments[3].text, Gbk(" 丁 "));
  EXPECT_FALSE(segments[3].afterCorner);
  EXPECT_TRUE(CutBoxSegments(Gbk("甲│")).size() == 1);  // nothing after the last bar
  const std::vector<int> widths = {8, 8, 7};
  EXPECT_EQ(CoveredColumn(0, 8, widths), 0);
  EXPECT_EQ(CoveredColumn(0, 18, widths), 1);  // 10 + 10 reach 18
  EXPECT_EQ(CoveredColumn(1, 0, widths), 1);
  EXPECT_EQ(CoveredColumn(1, 500, widths), 2);  // never past the last column
  EXPECT_EQ(ExcelColumnWidth(60), 8);
  EXPECT_EQ(ExcelColumnWidth(6), 0);  // never below 0
}

TEST(ExcelTextTest, NotesTakeTheAppendixCells) {
  const struct {
    const char* notes;
    std::vector<std::string> appendix;
    const char* remark;
    const char* shown;
  } cases[] = {
      {"离休<1>人，退休<2>人", {"3", ""}, "", "离休3人，退休     人"},
      {"<a><b>", {"007", "0"}, "", "007     "},
      {"<a><b", {"1", "2"}, "", "12b"},  // an open "<" takes its value and keeps the rest
      // Two bare "<" are two appendix columns, as the entry form shows them.
      {"参加<人次，离休<人", {"150", "12"}, "", "参加150人次，离休12人"},
      {"a<b<c>d", {"1", "2"}, "", "a1b2d"},
      {"<a>", {}, "年报", "     \r\n年报"},
      {"", {"1"}, "年报", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(platform::GbkToUtf8(ExcelNotes(Gbk(c.notes), c.appendix, Gbk(c.remark))), c.shown) << c.notes;
}

class ExcelExportTest : public fixtures::ExcelSetFixture {
 protected:
  // The selection leaves the data table filtered on the chosen unit.
  platform::Workbook ExportAll(const ExcelExport::Progress& goOn) {
    EXPECT_TRUE(ChooseCoverUnits(Main(), {Gbk("1.甲单位")}));
    return ExcelExport(Main(), grids).Run(goOn);
  }
  // The query of sub-table 5 by row or column `chosen` over every unit, as the
  // entry form's "&G.Excel" writes it.
  platform::Workbook QueryWorkbook(bool byColumn, int chosen) {
    data().SetFiltered(false);
    GoTo(zb(), 5);
    TextGrid cells;
    LayoutSettings settings;
    settings.mode = byColumn ? 3 : 2;
    settings.query = my_svld1(data(), zb(), cells, chosen, byColumn);
    const SubTableLook look = ReadSubTableLook(zb());
    platform::Workbook book;
    book.sheets.push_back(WriteExcelSheet(SheetSourceOf(look, LayOutSubTable(look, settings), cells, "", !byColumn)));
    return book;
  }
  SubTableGrids grids;
};

TEST_F(ExcelExportTest, TheTwoStubSubTableAsItsSheet) {
  std::vector<std::string> labels;
  const platform::Workbook book = ExportAll([&](int, const std::string& label) {
    labels.push_back(platform::GbkToUtf8(label));
    return true;
  });
  EXPECT_EQ(labels, (std::vector<std::string>{"甲单位《离退休干部人数》", "甲单位《经费》"}));
  AnswerSave("out.xlsx");
  ASSERT_EQ(SaveWorkbook(book, Gbk("甲单位")), ExportOutcome::Opened);
  EXPECT_EQ(opened, (std::vector<std::string>{folder.Win("out.xlsx")}));
  const platform::Workbook read = ReadBack("out.xlsx");
  ASSERT_EQ(read.sheets.size(), 2u);  // one per sub-table, nothing else
  const platform::Sheet& sheet = read.sheets[0];
  EXPECT_EQ(platform::GbkToUtf8(sheet.name), "第5表");
  EXPECT_EQ(platform::GbkToUtf8(read.sheets[1].name), "第6表");

  // A and B the stubs (as wide as the head's stub cells), C ... J the figures.
  EXPECT_EQ(sheet.columns.at(0).width, 13);
  EXPECT_EQ(sheet.columns.at(1).width, 5);
  for (int column = 2; column < 9; ++column) EXPECT_EQ(sheet.columns.at(column).width, 8) << column;
  EXPECT_EQ(sheet.columns.at(9).width, 7);
  EXPECT_FALSE(sheet.columns.count(10));
  EXPECT_NEAR(sheet.defaultRowHeight, 160.0 / 7, 1e-9);
  EXPECT_EQ(sheet.rowHeights.at(0), 30);

  EXPECT_EQ(TextAt(sheet, "A1"), "离退休干部人数");
  EXPECT_EQ(At(sheet, "A1")->format.font, (platform::CellFont{Gbk("宋体"), true, 15}));
  EXPECT_EQ(At(sheet, "A1")->format.horizontal, platform::HorizontalAlign::Center);
  EXPECT_EQ(TextAt(sheet, "A2"), "  填报单位:甲单位");
  EXPECT_EQ(At(sheet, "E2")->format.borders.bottom, 1);
  const std::set<std::string> merges = Merges(sheet);
  EXPECT_TRUE(merges.count("A1:J1"));
  EXPECT_TRUE(merges.count("A2:J2"));
  EXPECT_TRUE(merges.count("C3:D3"));  // 人数 over two columns

  // Heads: rows 3 to 6 (the first rule under the names is left out).
  EXPECT_EQ(TextAt(sheet, "C3"), "      人  数      ");
  EXPECT_EQ(TextAt(sheet, "E3"), "乙列");
  EXPECT_EQ(At(sheet, "E3")->format.horizontal, platform::HorizontalAlign::Center);
  EXPECT_EQ(TextAt(sheet, "C4"), "男");
  EXPECT_EQ(At(sheet, "C5")->format.borders.bottom, 1);
  EXPECT_EQ(TextAt(sheet, "C6"), "1");
  EXPECT_EQ(TextAt(sheet, "J6"), "8");
  EXPECT_EQ(At(sheet, "J6")->format.borders.top, 1);  // the last head row
  EXPECT_EQ(At(sheet, "D6")->format.borders.left, 1);

  // Stubs: the head's stub cells in row 3, the units' stubs beside the figures.
  EXPECT_EQ(TextAt(sheet, "A3"), "项目");
  EXPECT_EQ(TextAt(sheet, "B3"), "代码");
  EXPECT_EQ(TextAt(sheet, "A6"), "甲");
  EXPECT_EQ(TextAt(sheet, "A7"), "离休干部");
  EXPECT_EQ(TextAt(sheet, "B8"), "02");
  EXPECT_EQ(TextAt(sheet, "A9"), "合    计");
  EXPECT_EQ(At(sheet, "A7")->format.borders.bottom, 1);  // the stubs' rule under it
  EXPECT_EQ(At(sheet, "A7")->format.borders.right, 1);
  EXPECT_EQ(At(sheet, "A9")->format.borders.right, 0);  // the last line has none

  // Figures at H + r: H is 7 here.
  EXPECT_TRUE(At(sheet, "C7")->number);
  EXPECT_EQ(At(sheet, "C7")->value, 12);
  EXPECT_EQ(At(sheet, "J7")->value, 8);
  EXPECT_EQ(At(sheet, "C9")->value, 16);
  EXPECT_EQ(At(sheet, "C7")->format.borders, (platform::CellBorders{1, 1, 1, 1}));
  EXPECT_EQ(At(sheet, "J7")->format.borders, (platform::CellBorders{0, 0, 1, 1}));
  EXPECT_EQ(At(sheet, "C7")->format.vertical, platform::VerticalAlign::Center);
  EXPECT_EQ(At(sheet, "D8")->value, 5);
  EXPECT_EQ(sheet.Find(6, 10), nullptr);  // nothing right of J
}

TEST_F(ExcelExportTest, NumberedStubsAndNotesWithTheAppendix) {
  const platform::Workbook book = ExportAll([](int, const std::string&) { return true; });
  AnswerSave("out.xlsx");
  ASSERT_EQ(SaveWorkbook(book, Gbk("甲单位")), ExportOutcome::Opened);
  const platform::Sheet sheet = ReadBack("out.xlsx").sheets.at(1);
  // One stub column of row numbers, the figures beside them from row H = 5.
  EXPECT_EQ(TextAt(sheet, "A5"), "1");
  EXPECT_EQ(TextAt(sheet, "A6"), "2");
  EXPECT_EQ(At(sheet, "B5")->value, 7);
  EXPECT_EQ(At(sheet, "C6")->value, 9.5);
  // The notes below the figures: the empty appendix cell as five blanks, and so the
  // "<" without ">" (no raw "<" where the printed page shows a value), the remark on
  // a line of its own.
  EXPECT_EQ(TextAt(sheet, "A7"), "补充资料：离休3人，退休     人。     3\n年报");
  EXPECT_TRUE(Merges(sheet).count("A7:C9"));
  EXPECT_EQ(At(sheet, "A7")->format.vertical, platform::VerticalAlign::Top);
  EXPECT_EQ(At(sheet, "A7")->format.font.size, 10);
}

TEST_F(ExcelExportTest, StoppingAfterTheFirstSheet) {
  const platform::Workbook book = ExportAll([](int sheet, const std::string&) { return sheet < 1; });
  AnswerSave("first.xlsx");
  ASSERT_EQ(SaveWorkbook(book, Gbk("甲单位")), ExportOutcome::Opened);
  const platform::Workbook read = ReadBack("first.xlsx");
  ASSERT_EQ(read.sheets.size(), 1u);
  EXPECT_EQ(platform::GbkToUtf8(read.sheets[0].name), "第5表");
}

TEST_F(ExcelExportTest, TheSummaryUnitShowsTheReportingOrganisation) {
  GoTo(data(), 0);
  Main().settings().reportUnit = Gbk("某省老干部局");
  EXPECT_EQ(platform::GbkToUtf8(ExcelUnitName(Main())), "某省老干部局(统计汇总)");
  Main().settings().reportUnit.clear();
  EXPECT_EQ(ExcelUnitName(Main()), "");
}

TEST_F(ExcelExportTest, TheQueryByRowIsOneSheetOfUnits) {
  AnswerSave("query.xlsx");
  ASSERT_EQ(SaveWorkbook(QueryWorkbook(false, 1), Gbk("统计汇总")), ExportOutcome::Opened);
  const platform::Workbook read = ReadBack("query.xlsx");
  ASSERT_EQ(read.sheets.size(), 1u);
  const platform::Sheet& sheet = read.sheets[0];
  // The "单位" head over one stub column of the units' names; H is 7 as in the table.
  EXPECT_EQ(sheet.columns.at(0).width, 31);
  EXPECT_EQ(TextAt(sheet, "A4"), "单      位");
  EXPECT_EQ(TextAt(sheet, "A7"), "统计汇总");
  EXPECT_EQ(TextAt(sheet, "A8"), "甲单位");
  EXPECT_EQ(TextAt(sheet, "A9"), "乙单位");
  EXPECT_EQ(At(sheet, "B8")->value, 12);
  EXPECT_EQ(At(sheet, "B9")->value, 1);
  EXPECT_EQ(TextAt(sheet, "A10"), "");  // no notes in a query
}

// The query by column: the units' names head the grid, which is as wide as the units
// are many, and each stub stands beside its figures although the two heads differ in
// their number of lines.
TEST_F(ExcelExportTest, TheQueryByColumnKeepsTheStubsBesideTheirFigures) {
  const platform::Sheet sheet = QueryWorkbook(true, 2).sheets.at(0);
  int stubRow = 0;
  for (int row = 1; row < 20 && !stubRow; ++row)
    if (TextAt(sheet, "A" + std::to_string(row)) == "离休干部") stubRow = row;
  ASSERT_GT(stubRow, 0);
  EXPECT_EQ(At(sheet, "D" + std::to_string(stubRow))->value, 3);  // 甲单位's second column
  EXPECT_EQ(At(sheet, "D" + std::to_string(stubRow + 2))->value, 8);
  EXPECT_EQ(TextAt(sheet, "B" + std::to_string(stubRow + 1)), "02");
  EXPECT_FALSE(sheet.columns.count(5));  // C, D and E: three units
}

// A head whose column numbers ("甲 1 2") follow the names without a rule between
// them: both lines are head rows, as on the printed page, and the figures start below
// them with the stubs beside them.
TEST_F(ExcelExportTest, TheColumnNumbersLineIsAHeadRowAsOnThePrintedPage) {
  SetLook(6, "数字截止日期,第二表\r\n━━━━┯━━━━┯━━━━\r\n  项目  │  金额  │  人数  \r\n    甲  │   1    │   2    ",
          "━━━━┯\r\n  离休  │\r\n────┤\r\n  退休  │", "");
  const platform::Workbook book = ExportAll([](int, const std::string&) { return true; });
  const platform::Sheet& sheet = book.sheets.at(1);
  EXPECT_EQ(TextAt(sheet, "B3"), "金额");
  EXPECT_EQ(TextAt(sheet, "C3"), "人数");
  EXPECT_EQ(TextAt(sheet, "A3"), "项目");
  EXPECT_EQ(TextAt(sheet, "A4"), "甲");
  EXPECT_EQ(TextAt(sheet, "B4"), "1");
  EXPECT_EQ(TextAt(sheet, "C4"), "2");
  ASSERT_NE(At(sheet, "C4"), nullptr);
  EXPECT_EQ(At(sheet, "C4")->format.borders.top, 1);  // the last head row
  EXPECT_EQ(TextAt(sheet, "A5"), "离休");
  EXPECT_EQ(TextAt(sheet, "B5"), "7");
  EXPECT_EQ(TextAt(sheet, "A6"), "退休");
  EXPECT_EQ(TextAt(sheet, "C6"), "9.5");
}

// Without a head the figures still start below the unit line.
TEST_F(ExcelExportTest, ASubTableWithoutHeadsKeepsItsUnitLine) {
  SetLook(6, "", "", "");
  const platform::Workbook book = ExportAll([](int, const std::string&) { return true; });
  const platform::Sheet& sheet = book.sheets.at(1);
  EXPECT_EQ(TextAt(sheet, "A2"), "  填报单位:甲单位");
  EXPECT_EQ(At(sheet, "B3")->value, 7);
}

TEST_F(ExcelExportTest, TheSaveQuestionAndItsAnswers) {
  platform::Workbook book;
  book.sheets.emplace_back().name = "S";
  // Cancel writes nothing and opens nothing.
  dialogs.AnswerFile(std::nullopt);
  EXPECT_EQ(SaveWorkbook(book, Gbk("甲/单位")), ExportOutcome::Cancelled);
  const auto& request = std::get<platform::FileRequest>(dialogs.Questions().at(0));
  EXPECT_TRUE(request.save);
  EXPECT_EQ(request.fileName, Gbk("甲_单位.xlsx"));
  const char* home = std::getenv("HOME");
  EXPECT_EQ(request.initialDir, platform::LinuxPathToWin(home && *home ? home : "/"));
  EXPECT_TRUE(request.overwritePrompt);
  EXPECT_TRUE(opened.empty());
  // A folder that is not there: the failure message, nothing opened.
  AnswerSave("none\\out.xlsx");
  EXPECT_EQ(SaveWorkbook(book, "x"), ExportOutcome::Failed);
  EXPECT_EQ(dialogs.Messages().back().text, Gbk("初始化Excel失败，可能没装Excel，或者其他错误；请重起再试。"));
  EXPECT_TRUE(opened.empty());
  // A document likewise, its report naming the file as the user knows it.
  AnswerSave("none\\out.docx");
  EXPECT_EQ(SaveDocument(platform::DocxTable{{{"a"}}, {1000}}, "x"), ExportOutcome::Failed);
  EXPECT_EQ(dialogs.Messages().back().text.rfind(folder.Linux("none/out.docx") + ": ", 0), 0u)
      << dialogs.Messages().back().text;
  EXPECT_TRUE(opened.empty());
  // A character whose second byte is "\" stays whole.
  EXPECT_EQ(ExportFileName("\x81\x5C" "a\\b", "docx"), "\x81\x5C" "a_b.docx");
}

}  // namespace

namespace {

// Every kind of sheet the export writes, opened by LibreOffice; the PDFs are kept
// beside the test program (excel-tables.pdf, excel-query.pdf) for a look.
TEST_F(ExcelExportTest, LibreOfficeConvertsTheWorkbooks) {
  if (!platform::tests::LibreOfficeInstalled()) GTEST_SKIP() << "soffice is not installed";
  AnswerSave("tables.xlsx");
  ASSERT_EQ(SaveWorkbook(ExportAll([](int, const std::string&) { return true; }), Gbk("甲单位")),
            ExportOutcome::Opened);
  AnswerSave("query.xlsx");
  ASSERT_EQ(SaveWorkbook(QueryWorkbook(true, 2), Gbk("统计汇总")), ExportOutcome::Opened);
  ReadBack("query.xlsx");

  platform::tests::ConvertAndKeep({folder.Linux("tables.xlsx"), folder.Linux("query.xlsx")},
                           {"excel-tables.pdf", "excel-query.pdf"}, folder.Path());
}

}  // namespace
