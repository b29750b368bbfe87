#include "stats/PageRenderer.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "stats/DataTableLayout.h"
#include "stats/DatawhLayout.h"
#include "stats/PageText.h"
#include "stats/PrintLayout.h"
#include "stats/RowColumnQuery.h"
#include "stats/SubTableLookRecord.h"
#include "stats/tests/PageRendererFixture.h"

using namespace stats;
using platform::Gbk;

namespace {

using fixtures::PrintedTable;
using fixtures::StoredCells;

// Figures row by row, a cell "r.c" in every place.
std::vector<std::vector<std::string>> NumberedCells(int rows, int columns) {
  std::vector<std::vector<std::string>> cells(rows);
  for (int row = 0; row < rows; ++row)
    for (int column = 0; column < columns; ++column)
      cells[row].push_back(std::to_string(row + 1) + "." + std::to_string(column + 1));
  return cells;
}

// Lines joined by CR LF, as a page text holds them (UTF-8 here).
std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) text += (i ? "\r\n" : "") + lines[i];
  return text;
}

class PageRendererTest : public fixtures::PageRendererFixture {
 protected:
  void SetStatus(int unit, int table, int status) {
    GoTo(data(), unit);
    data().Edit();
    data().FieldByName(StatusFieldName(table))->SetAsInteger(status);
    data().Post();
  }
};

// A table on one page: stubs joined with the unit's cells padded to their columns, a
// blank row under a stub rule ending in "┤", a figure too long for its column, and the
// notes with the appendix values and the remark.
TEST_F(PageRendererTest, APageJoinsHeadStubsAndCells) {
  PrintedTable table{1, "离退休人员情况", 3, 2, 2};
  table.blankAfterRows = {1};
  table.notes = "注:离休<  >人,退休<  >人。";
  MakePrintedSet({table}, {{1, Gbk("甲单位"), "", ""}});
  Store(1, 1, {{{"5", "12"}, {"", "3.5"}, {"1234567890", "-7"}}, {"8", ""}, "备注一行"});
  SelectUnits(Gbk("编号=1"));
  const std::vector<std::string> pages = RunPages();
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0], Lines({"━━━━━┯━━━━┯━━━━",
                              "  项  目  │ 列1    │ 列2    ",
                              "    甲    │   1    │   2    ",
                              "─────┼────┼────",
                              "  行1     │       5│     12",
                              "─────┼────┼────",
                              "  行2     │        │    3.5",
                              "  ────┤        │        ",
                              "  行3     │*1234567│     -7",
                              "━━━━━┷━━━━┷━━━━",
                              "注:离休8人,退休     人。",
                              "",
                              "备注一行"}));
  EXPECT_EQ(headings, (std::vector<std::string>{"第一表未校核"}));
  EXPECT_EQ(State().HeadLineCount, 3);
  EXPECT_EQ(Renderer().LastPage().bodyCount, 6 + 1);
  // 2260 units over the head's 30 bytes would be wider than 30.
  EXPECT_EQ(State().CharWidth, 30);
}

// A sub-table without stubs prints the row numbers the entry form shows in their
// place, under the head's part above them, so every figure stands under its own head
// and the widths are the entry grid's.
TEST_F(PageRendererTest, ATableWithoutStubsPrintsRowNumbersAsTheEntryFormShows) {
  MakePrintedSet({{3, "离退休干部活动", 2, 2}}, {{1, Gbk("甲单位"), "", ""}});
  GoTo(zb(), 3);
  zb().Edit();
  zb().FieldByName(Gbk("宾栏"))->SetAsString(Gbk("数字截止时间\r\n━━┯━━━━┯━━━━\r\n  行│  次数  │  人数  \r\n"
                                                  "──┼────┼────\r\n  甲│   1    │   2    "));
  zb().FieldByName(Gbk("主栏"))->SetAsString("");
  zb().Post();
  Store(1, 3, {{{"12", "3"}}, {}, ""});
  SelectUnits(Gbk("编号=1"));
  const std::vector<std::string> pages = RunPages();
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0], Lines({"━━┯━━━━┯━━━━",
                              "  行│  次数  │  人数  ",
                              "──┼────┼────",
                              "  甲│   1    │   2    ",
                              "──┼────┼────",
                              "   1│      12│      3",
                              "──┼────┼────",
                              "   2│        │       ",
                              "━━┷━━━━┷━━━━",
                              ""}));
  GoTo(zb(), 3);
  EXPECT_EQ(State().ColumnWidths, LayOutSubTable(ReadSubTableLook(zb()), LayoutSettings{}).columnWidths);
}

// 9 rows at 4 a page make three row blocks; 20 columns at 9 a page make blocks of 9
// and 11 columns (the two left over join the second block). Rows go first.
TEST_F(PageRendererTest, RowAndColumnBlocks) {
  MakePrintedSet({{1, "人数", 9, 20, 0, 4, 9}}, {{1, Gbk("甲单位"), "", ""}});
  SelectUnits(Gbk("编号=1"));
  Store(1, 1, {NumberedCells(9, 20), {}, ""});
  const std::vector<std::string> pages = RunPages();
  EXPECT_EQ(headings, (std::vector<std::string>{"第一表之一(1)未校核", "第一表之二(1)未校核", "第一表之三(1)未校核",
                                                "第一表之一(2)未校核", "第一表之二(2)未校核", "第一表之三(2)未校核"}));
  auto columnsOf = [](const std::string& page) {
    const std::string head = page.substr(page.find("\r\n") + 2);
    int columns = 0;
    for (size_t at = head.find("列"); at < head.find("\r\n"); at = head.find("列", at + 1)) ++columns;
    return columns;
  };
  ASSERT_EQ(pages.size(), 6u);
  EXPECT_EQ(columnsOf(pages[0]), 9);
  EXPECT_EQ(columnsOf(pages[3]), 11);
  EXPECT_EQ(pages[5], Lines({"━━━━━┯━━━━┯━━━━┯━━━━┯━━━━┯━━━━┯━━━━┯━━━━┯━━━━┯━━━━┯━━━━┯━━━━",
                             "  项  目  │ 列10   │ 列11   │ 列12   │ 列13   │ 列14   │ 列15   │ 列16   │ 列17   │ 列18   │ 列19   │ 列20   ",
                             "    甲    │   10   │   11   │   12   │   13   │   14   │   15   │   16   │   17   │   18   │   19   │   20   ",
                             "─────┼────┼────┼────┼────┼────┼────┼────┼────┼────┼────┼────",
                             "  行9     │    9.10│    9.11│    9.12│    9.13│    9.14│    9.15│    9.16│    9.17│    9.18│    9.19│   9.20",
                             "━━━━━┷━━━━┷━━━━┷━━━━┷━━━━┷━━━━┷━━━━┷━━━━┷━━━━┷━━━━┷━━━━┷━━━━",
                             ""}));
}

// Split only by rows or only by columns, the block's numeral alone follows "之".
TEST_F(PageRendererTest, HeadingsOfTablesSplitOneWay) {
  MakePrintedSet({{1, "人数", 9, 2, 0, 4, 0}, {2, "年龄", 2, 20, 0, 0, 9}}, {});
  RunPages();
  EXPECT_EQ(headings, (std::vector<std::string>{"第一表之一", "第一表之二", "第一表之三", "第一表之一", "第一表之二"}));
}

// A split table's pages: the first column block ends without its last bar; the rows
// of each block keep their own stubs.
TEST_F(PageRendererTest, ASplitTableGoldenPages) {
  MakePrintedSet({{1, "人数", 3, 5, 0, 2, 2}}, {{1, Gbk("甲单位"), "", ""}});
  SelectUnits(Gbk("编号=1"));
  Store(1, 1, {NumberedCells(3, 5), {}, ""});
  const std::vector<std::string> pages = RunPages();
  EXPECT_EQ(headings, (std::vector<std::string>{"第一表之一(1)未校核", "第一表之二(1)未校核", "第一表之一(2)未校核",
                                                "第一表之二(2)未校核"}));
  ASSERT_EQ(pages.size(), 4u);
  EXPECT_EQ(pages[0], Lines({"━━━━━┯━━━━┯━━━━",
                             "  项  目  │ 列1    │ 列2    ",
                             "    甲    │   1    │   2    ",
                             "─────┼────┼────",
                             "  行1     │     1.1│     1.2",
                             "─────┼────┼────",
                             "  行2     │     2.1│     2.2",
                             "━━━━━┷━━━━┷━━━━",
                             ""}));
  EXPECT_EQ(pages[3], Lines({"━━━━━┯━━━━┯━━━━┯━━━━",
                             "  项  目  │ 列3    │ 列4    │ 列5    ",
                             "    甲    │   3    │   4    │   5    ",
                             "─────┼────┼────┼────",
                             "  行3     │     3.3│     3.4│    3.5",
                             "━━━━━┷━━━━┷━━━━┷━━━━",
                             ""}));
}

TEST_F(PageRendererTest, HeadingsByCheckStatus) {
  MakePrintedSet({{1, "人数"}}, {{1, Gbk("甲单位"), "", ""}});
  SelectUnits(Gbk("编号=1"));
  const std::pair<int, const char*> cases[] = {
      {0, "第一表"}, {1, "第一表仅通过表内校"}, {2, "第一表未通过表内校"}, {3, "第一表"}, {9, "第一表未校核"}};
  for (const auto& [status, heading] : cases) {
    SetStatus(1, 1, status);
    RunPages();
    EXPECT_EQ(headings.back(), heading) << status;
  }
}

// The date and the number of the heading line come from the first line of 宾栏.
TEST_F(PageRendererTest, DateAndTableNumber) {
  Main().settings().periodFrom = Gbk("2005年 1月1日");
  Main().settings().periodTo = Gbk("2005年12月31日");
  struct Case {
    const char* firstLine;
    const char* date;
    const char* number;
  };
  const Case cases[] = {
      {"数字起止时间 ,第二表", "数字起止时间:2005年1月1日至2005年12月31日", "第二表"},
      {"截止 时间", "数字截止时间:2005年12月31日", "第十二表"},
      {"2005 年度,第 二 表", "2005年度", "第 二 表"},
      {"2005 年度", "2005年度", "第十二表"},
  };
  for (const Case& c : cases) {
    PrintedTable table{12, "人数"};
    table.firstHeadLine = c.firstLine;
    MakePrintedSet({table}, {});
    RunPages();
    EXPECT_EQ(platform::GbkToUtf8(State().DateText), c.date) << c.firstLine;
    EXPECT_EQ(platform::GbkToUtf8(State().TitleNumber), c.number) << c.firstLine;
  }
}

// The summary unit prints under the reporting organisation; without one no unit's
// name is printed.
TEST_F(PageRendererTest, UnitNames) {
  MakePrintedSet({{1, "人数"}}, {{1, Gbk("甲单位"), "", ""}});
  Main().settings().reportUnit = Gbk("某市老干部局");
  RunPages();
  State().LoadNext = true;
  Renderer().BeginRun();
  RecordingCanvas canvas;
  Renderer().NeedData(canvas, true);
  EXPECT_EQ(platform::GbkToUtf8(State().UnitName), "某市老干部局(统计汇总)");
  Renderer().NeedData(canvas, true);
  EXPECT_EQ(platform::GbkToUtf8(State().UnitName), "甲单位");
  Main().settings().reportUnit.clear();
  Renderer().BeginRun();
  Renderer().NeedData(canvas, true);
  EXPECT_EQ(State().UnitName, "");
  Renderer().NeedData(canvas, true);
  EXPECT_EQ(State().UnitName, "");
}

// Facing pages: the table on two pages, the first closed at its right edge with the
// notes under it, the second without stubs and with the table number.
TEST_F(PageRendererTest, FacingPages) {
  PrintedTable table{1, "人数", 2, 5, 1, 0, 82};
  table.notes = "注:合计<>人";
  MakePrintedSet({table}, {{1, Gbk("甲单位"), "", ""}});
  SelectUnits(Gbk("编号=1"));
  Store(1, 1, {NumberedCells(2, 5), {"9"}, ""});
  const std::vector<std::string> pages = RunPages();
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(headings, (std::vector<std::string>{"", "第一表未校核"}));
  EXPECT_EQ(pages[0], Lines({"━━━━━┯━━━━┯━━━━┑",
                             "  项  目  │ 列1    │ 列2    │",
                             "    甲    │   1    │   2    │",
                             "─────┼────┼────┤",
                             "  行1     │     1.1│     1.2│",
                             "─────┼────┼────┤",
                             "  行2     │     2.1│     2.2│",
                             "━━━━━┷━━━━┷━━━━┙",
                             "注:合计9人",
                             ""}));
  EXPECT_EQ(pages[1], Lines({"━━━━┯━━━━┯━━━━",
                             " 列3    │ 列4    │ 列5    ",
                             "   3    │   4    │   5    ",
                             "────┼────┼────",
                             "     1.3│     1.4│    1.5",
                             "────┼────┼────",
                             "     2.3│     2.4│    2.5",
                             "━━━━┷━━━━┷━━━━",
                             ""}));
}

// All blocks side by side: three row blocks of two rows, each with its stubs, joined
// with double rules; the last block's rows go on empty down to the first's bottom.
TEST_F(PageRendererTest, AllBlocksSideBySide) {
  MakePrintedSet({{1, "人数", 5, 1, 0, 2, 99}}, {{1, Gbk("甲单位"), "", ""}});
  SelectUnits(Gbk("编号=1"));
  Store(1, 1, {NumberedCells(5, 1), {}, ""});
  RecordingCanvas canvas;
  const std::vector<std::string> pages = RunPages(canvas);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(headings, (std::vector<std::string>{"第一表未校核"}));
  EXPECT_EQ(pages[0], Lines({"━━━━━┯━━━━╥━━━━━┯━━━━╥━━━━━┯━━━━",
                             "  项  目  │ 列1    ║  项  目  │ 列1    ║  项  目  │ 列1    ",
                             "    甲    │   1    ║    甲    │   1    ║    甲    │   1    ",
                             "─────┼────╫─────┼────╫─────┼────",
                             "  行1     │    1.1 ║  行3     │    3.1 ║  行5     │    5.1",
                             "─────┼────╫─────┼────╫━━━━━┷━━━━",
                             "  行2     │    2.1 ║  行4     │    4.1 ║          │       ",
                             "━━━━━┷━━━━╨━━━━━┷━━━━╨━━━━━┷━━━━",
                             ""}));
  // Drawn once, at the top of a sheet.
  EXPECT_EQ(State().TopY, 0);
  EXPECT_FALSE(canvas.TextCalls().empty());
}

// 页行数 0 in all-blocks mode is one block.
TEST_F(PageRendererTest, AllBlocksWithoutPageRowsIsOneBlock) {
  MakePrintedSet({{1, "人数", 3, 1, 0, 0, 99}}, {{1, Gbk("甲单位"), "", ""}});
  SelectUnits(Gbk("编号=1"));
  const std::vector<std::string> pages = RunPages();
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(linejs(Gbk(pages[0])), 3 + 1 + 5 + 1);
}

// Analysis systems print the stubs without their last column (the line codes) and
// the head without its last line and rule, the stubs' top rule in its place; a stub
// rule ending in "┤" is cut before that column.
TEST_F(PageRendererTest, AnalysisSystem) {
  PrintedTable table{1, "人数分析", 3, 2};
  table.twoColumnStubs = true;
  table.blankAfterRows = {0};
  MakePrintedSet({table}, {{1, Gbk("甲单位"), "", ""}});
  Main().settings().setNo = "1";
  Main().syswrite(Gbk("离退休干部统计分析(1.人数)"));
  zb().Open();
  data().Open();
  SelectUnits(Gbk("编号=1"));
  Store(1, 1, {NumberedCells(3, 2), {}, ""});
  const std::vector<std::string> pages = RunPages();
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0], Lines({"━━━━━┯━━━━┯━━━━",
                             "─────┼ 列1    │ 列2    ",
                             "  行1     │     1.1│    1.2",
                             "  ────┤        │        ",
                             "  行2     │     2.1│    2.2",
                             "─────┼────┼────",
                             "  行3     │     3.1│    3.2",
                             "━━━━━┷━━━━┷━━━━",
                             ""}));
}

// The notes' placeholders take the appendix values in turn: an empty value is five
// blanks, or "0" for report sets 9 and 10; a "<" without ">" before the next "<"
// takes a value and keeps the text after it.
TEST_F(PageRendererTest, NotesPlaceholders) {
  struct Case {
    const char* notes;
    int printKind;
    const char* printed;
  };
  const Case cases[] = {
      {"注:离休<  >人,退休<  >人。", 0, "注:离休12人,退休     人。"},
      {"注:离休<  >人,退休<  >人。", 2, "注:离休12人,退休0人。"},
      {"离休<>人,其中<女", 0, "离休12人,其中     女"},
      {"没有占位", 0, "没有占位"},
      {"<><><>", 0, "12          "},
      {"参加<人次,离休<人", 0, "参加12人次,离休     人"},
  };
  for (const Case& c : cases) {
    PrintedTable table{1, "人数", 1, 1, 2};
    table.notes = c.notes;
    MakePrintedSet({table}, {{1, Gbk("甲单位"), "", ""}});
    SelectUnits(Gbk("编号=1"));
    Store(1, 1, {{{"1"}}, {"12", ""}, ""});
    State().PrintKind = c.printKind;
    const std::vector<std::string> pages = RunPages();
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].substr(pages[0].rfind("━\r\n") + 5), std::string(c.printed) + "\r\n") << c.notes;
  }
}

// Two short tables of a unit share a sheet, the second 70 units below the first; the
// next unit's first table starts a new sheet, and its numbering starts again.
TEST_F(PageRendererTest, ShortTablesShareASheet) {
  MakePrintedSet({{1, "人数", 2, 12, 0, 10}, {2, "年龄", 2, 12, 0, 10}}, {{1, Gbk("甲单位"), "", ""}});
  RecordingCanvas canvas;
  State().StartPage = 5;
  State().PageNumber = 5;
  State().PageNumberPlace = 0;
  Renderer().BeginRun();
  std::vector<bool> continues;
  std::vector<int> numbers;
  std::vector<size_t> erased;
  for (bool done = false; !done;) {
    canvas.calls.clear();
    numbers.push_back(State().PageNumber);
    done = Renderer().NeedData(canvas, true);
    erased.push_back(canvas.calls.size() - canvas.LineCalls().size() - canvas.TextCalls().size());
    continues.push_back(State().ContinueSheet);
    if (!State().ContinueSheet) Renderer().AdvancePageNumber();
  }
  // Unit 0 and unit 1, two tables each: each unit's sheet holds both its tables.
  EXPECT_EQ(continues, (std::vector<bool>{true, false, true, true}));
  EXPECT_EQ(erased, (std::vector<size_t>{1, 0, 1, 0}));
  EXPECT_EQ(numbers, (std::vector<int>{5, 5, 5, 5}));
}

TEST_F(PageRendererTest, ASecondShortTableGoesBelowTheFirst) {
  MakePrintedSet({{1, "人数", 2, 12, 0, 10}, {2, "年龄", 2, 12, 0, 10}}, {});
  RecordingCanvas canvas;
  Renderer().BeginRun();
  Renderer().NeedData(canvas, true);
  EXPECT_EQ(State().TopY, 75);
  const double bottom = State().CurY;
  Renderer().NeedData(canvas, true);
  EXPECT_DOUBLE_EQ(State().TopY, bottom + 70);
  // The second table's title stands 70 units under the first table's last line.
  const std::vector<CanvasCall> texts = canvas.TextCalls();
  bool titleFound = false;
  for (const CanvasCall& call : texts)
    if (platform::GbkToUtf8(call.text) == "年龄") {
      EXPECT_EQ(call.y0, static_cast<int>(bottom + 70 - 42));
      titleFound = true;
    }
  EXPECT_TRUE(titleFound);
}

// A run over a selection without units or sub-tables makes no page.
TEST_F(PageRendererTest, AnEmptySelectionMakesNoPage) {
  MakePrintedSet({{1, "人数"}}, {});
  SelectUnits(Gbk("编号=7"));
  RecordingCanvas canvas;
  Renderer().BeginRun();
  EXPECT_TRUE(Renderer().NeedData(canvas, true));
  EXPECT_TRUE(canvas.calls.empty());
  EXPECT_EQ(Renderer().LastPage().text, "");
}

class QueryPrintTest : public PageRendererTest {
 protected:
  void SetUp() override {
    PageRendererTest::SetUp();
    MakePrintedSet({{1, "人数", 2, 3, 0, 0, 0, "截止时间,第一表"}},
                   {{1, Gbk("甲单位"), "", ""}, {2, Gbk("乙单位"), "", ""}});
    Main().settings().periodTo = Gbk("2005年12月31日");
    Store(1, 1, {NumberedCells(2, 3), {}, ""});
    Store(2, 1, {{{"7", "", "9"}}, {}, ""});
    zb().First();
  }

  // The pages of the query the entry form shows in `mode` for the row or column `chosen`.
  std::vector<std::string> PrintQuery(int mode, int chosen, std::string& suffix) {
    const QueryHeads heads = my_svld1(data(), zb(), grids.StringGrid1, chosen, mode == 3);
    LayoutSettings settings;
    settings.mode = mode;
    settings.query = heads;
    const DatawhLayout layout = LayOutSubTable(ReadSubTableLook(zb()), settings);
    suffix = platform::GbkToUtf8(Renderer().frominit(QueryPrintSourceOf(layout, mode, chosen)));
    RecordingCanvas canvas;
    std::vector<std::string> pages;
    for (bool done = false; !done && pages.size() < 10;) {
      done = Renderer().NeedData(canvas, false);
      pages.push_back(platform::GbkToUtf8(Renderer().LastPage().text));
      headings.push_back(platform::GbkToUtf8(State().RangeText));
    }
    return pages;
  }
};

TEST_F(QueryPrintTest, ByRow) {
  std::string suffix;
  const std::vector<std::string> pages = PrintQuery(2, 2, suffix);
  EXPECT_EQ(suffix, "(第一表,第2行)");
  EXPECT_EQ(platform::GbkToUtf8(State().TableTitle), "人数(第一表,第2行)");
  EXPECT_EQ(platform::GbkToUtf8(State().DateText), "数字截止日期:2005年12月31日");
  EXPECT_EQ(headings, (std::vector<std::string>{"1－1"}));
  ASSERT_EQ(pages.size(), 1u);
  // The units under "单位", the chosen row of each; the left head is the taller, so
  // the cells' head gets a blank line under its top rule.
  EXPECT_EQ(pages[0], Lines({"━━━━━━━━━━━━━━━┯━━━━┯━━━━┯━━━━",
                             "                              │        │        │        ",
                             "                              │ 列1    │ 列2    │ 列3    ",
                             "         单      位           │   1    │   2    │   3    ",
                             "───────────────┼────┼────┼────",
                             "  统计汇总                    │        │        │       ",
                             "───────────────┼────┼────┼────",
                             "  甲单位                      │     2.1│     2.2│    2.3",
                             "───────────────┼────┼────┼────",
                             "  乙单位                      │        │        │       ",
                             "━━━━━━━━━━━━━━━┷━━━━┷━━━━┷━━━━",
                             ""}));
}

TEST_F(QueryPrintTest, ByColumn) {
  std::string suffix;
  const std::vector<std::string> pages = PrintQuery(3, 3, suffix);
  EXPECT_EQ(suffix, "(第一表,第3列)");
  ASSERT_EQ(pages.size(), 1u);
  // The units over the columns, the chosen column of each; the stubs' head gets blank
  // lines under its top rule to reach down to the units' numbers.
  EXPECT_EQ(pages[0], Lines({"━━━━━┯━━━━━┯━━━━━┯━━━━━━",
                             "          │          │          │            ",
                             "          │统计汇总  │甲单位    │乙单位      ",
                             "  项  目  ├─────┼─────┼──────",
                             "    甲    │     1    │     2    │     3      ",
                             "─────┼─────┼─────┼──────",
                             "  行1     │          │      1.3 │         9 ",
                             "─────┼─────┼─────┼──────",
                             "  行2     │          │      2.3 │           ",
                             "━━━━━┷━━━━━┷━━━━━┷━━━━━━",
                             ""}));
}

// A facing table has two pages however many columns its second page takes.
TEST_F(PageRendererTest, AFacingTableHasTwoPages) {
  MakePrintedSet({{1, "人数", 2, 10, 0, 0, 82}}, {{1, Gbk("甲单位"), "", ""}});
  SelectUnits(Gbk("编号=1"));
  const std::vector<std::string> pages = RunPages();
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_NE(pages[1].find("列10"), std::string::npos);
}

// When a sheet is full, the next short table starts a new sheet spaced as the first
// one was, from the top of the sheet.
TEST_F(PageRendererTest, ANewSheetIsSpacedFromItsTop) {
  std::vector<PrintedTable> tables;
  for (int number = 1; number <= 6; ++number) tables.push_back({number, "人数", 3, 12, 0, 10});
  MakePrintedSet(tables, {});
  RecordingCanvas canvas;
  Renderer().BeginRun();
  std::vector<double> tops, gaps;
  for (bool done = false; !done;) {
    canvas.calls.clear();
    done = Renderer().NeedData(canvas, true);
    for (const CanvasCall& call : canvas.TextCalls())
      if (platform::GbkToUtf8(call.text) == "人数") tops.push_back(call.y0 + 42);
    // A call that only ends a full sheet draws nothing.
    if (!canvas.calls.empty()) gaps.push_back(State().RowGap);
  }
  ASSERT_EQ(tops.size(), 6u);
  size_t fresh = 1;
  while (fresh < tops.size() && tops[fresh] != 75) ++fresh;
  ASSERT_LT(fresh, tops.size()) << "no table started a new sheet";
  EXPECT_GT(tops[fresh - 1], 620 - 200);
  EXPECT_DOUBLE_EQ(gaps[fresh], gaps[0]);
}

// A sub-table without heads, stubs, rows or columns still makes its one page.
TEST_F(PageRendererTest, AnEmptySubTableMakesOnePage) {
  MakePrintedSet({{1, "人数", 0, 0, 0, 0, 0}, {2, "年龄", 0, 0, 0, 0, 99}}, {});
  for (int number : {1, 2}) {
    GoTo(zb(), number);
    zb().Edit();
    zb().FieldByName(Gbk("宾栏"))->SetAsString("");
    zb().FieldByName(Gbk("主栏"))->SetAsString("");
    zb().Post();
  }
  RecordingCanvas canvas;
  const std::vector<std::string> pages = RunPages(canvas);
  EXPECT_EQ(pages.size(), 2u);
}

// The sheets of a run as drawn: each sheet's titles (UTF-8) in order, the lowest
// point drawn on it, and whether a table's title stood above the lowest point drawn
// before it on the same sheet (a table drawn over another).
struct DrawnSheets {
  std::vector<std::vector<std::string>> titles;
  std::vector<int> lowest;
  bool overlap = false;
};

class SheetBreakTest : public PageRendererTest {
 protected:
  // Runs the selection, a sheet ending where the renderer leaves it.
  DrawnSheets RunSheets(bool toPreview, const std::vector<std::string>& titles) {
    DrawnSheets sheets;
    RecordingCanvas canvas;
    Renderer().BeginRun();
    bool sheetOpen = false;
    int lowest = 0;
    for (int call = 0; call < 100; ++call) {
      canvas.calls.clear();
      const bool done = Renderer().NeedData(canvas, toPreview);
      for (const CanvasCall& drawn : canvas.calls) {
        if (drawn.kind == CanvasCall::Kind::Erase) continue;
        if (!sheetOpen) {
          sheets.titles.emplace_back();
          sheets.lowest.push_back(0);
          lowest = 0;
          sheetOpen = true;
        }
        const std::string text = platform::GbkToUtf8(drawn.text);
        const bool title = drawn.kind == CanvasCall::Kind::Text &&
                           std::find(titles.begin(), titles.end(), text) != titles.end();
        if (title) {
          sheets.overlap = sheets.overlap || drawn.y0 <= lowest;
          sheets.titles.back().push_back(text);
        }
        const int bottom = drawn.kind == CanvasCall::Kind::Text ? drawn.y0 + drawn.font.height
                                                                : std::max(drawn.y0, drawn.y1);
        lowest = std::max(lowest, bottom);
        sheets.lowest.back() = std::max(sheets.lowest.back(), bottom);
      }
      if (!State().ContinueSheet || done) sheetOpen = false;
      if (done) break;
    }
    return sheets;
  }
};

// Three short sub-tables for each of two units: the first two share a sheet, the
// third does not fit below them and starts the next sheet whole, on the preview's
// image and on printed A4 paper alike; nothing reaches below the sheet.
TEST_F(SheetBreakTest, ASubTableThatDoesNotFitBelowStartsTheNextSheet) {
  MakePrintedSet({{1, "人数", 3, 12, 0, 10}, {2, "经费", 3, 12, 0, 10}, {3, "党员", 3, 12, 0, 10}},
                 {{1, Gbk("甲单位"), "", ""}, {2, Gbk("乙单位"), "", ""}});
  SelectUnits(Gbk("编号>0"));
  const std::vector<std::string> titles = {"人数", "经费", "党员"};
  for (const bool toPreview : {true, false}) {
    SCOPED_TRACE(toPreview ? "preview" : "A4 at 600 dpi");
    PrintFormValues form;
    const PrintPlacement placement = toPreview ? PlacePreview(form) : PlacePrint(form, PrintPaperAt(1), 600);
    ApplyPlacement(placement, State());
    if (!toPreview) State().SheetBottom = PrintSheetBottom(placement.sheetBottom, placement.pageScale, false);
    const DrawnSheets sheets = RunSheets(toPreview, titles);
    EXPECT_EQ(sheets.titles, (std::vector<std::vector<std::string>>{
                                 {"人数", "经费"}, {"党员"}, {"人数", "经费"}, {"党员"}}));
    for (int lowest : sheets.lowest) EXPECT_LE(lowest, State().SheetBottom);
    EXPECT_FALSE(sheets.overlap);
  }
}

// A sheet that carries a page number ends above its line.
TEST_F(SheetBreakTest, ATableBelowAnotherStaysAboveThePageNumber) {
  MakePrintedSet({{1, "人数", 2, 12, 0, 10}, {2, "经费", 2, 12, 0, 10}}, {{1, Gbk("甲单位"), "", ""}});
  SelectUnits(Gbk("编号=1"));
  ApplyPlacement(PlacePreview(PrintFormValues{}), State());  // 不打印
  const DrawnSheets together = RunSheets(true, {"人数", "经费"});
  ASSERT_EQ(together.titles, (std::vector<std::vector<std::string>>{{"人数", "经费"}}));
  // The number's line across the second table: the table goes to the next sheet.
  PrintFormValues numbered;
  numbered.pageNumberPlace = 2;
  ApplyPlacement(PlacePreview(numbered), State());
  State().FooterY = together.lowest[0] - 10;
  const DrawnSheets sheets = RunSheets(true, {"人数", "经费"});
  EXPECT_EQ(sheets.titles, (std::vector<std::vector<std::string>>{{"人数"}, {"经费"}}));
}

// A table with all its blocks side by side after a short table of the same unit:
// it fills a sheet of its own instead of being drawn over the short table.
TEST_F(SheetBreakTest, AllBlocksAfterAShortTableStartANewSheet) {
  MakePrintedSet({{1, "人数", 2, 12, 0, 10}, {2, "年龄", 5, 1, 0, 2, 99}}, {{1, Gbk("甲单位"), "", ""}});
  SelectUnits(Gbk("编号=1"));
  Store(1, 2, {NumberedCells(5, 1), {}, ""});
  ApplyPlacement(PlacePreview(PrintFormValues{}), State());
  const DrawnSheets sheets = RunSheets(true, {"人数", "年龄"});
  EXPECT_EQ(sheets.titles, (std::vector<std::vector<std::string>>{{"人数"}, {"年龄"}}));
  EXPECT_FALSE(sheets.overlap);
}

}  // namespace
