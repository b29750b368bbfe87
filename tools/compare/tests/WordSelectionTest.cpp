// The Word selection as the report writers drive it: what each writer types and
// formats, how runs and lines share paragraphs, which colour a run's own text gets,
// and the appendix tables.

#include "tools/compare/WordSelection.h"

#include <gtest/gtest.h>

#include "platform/tests/DocxReadBack.h"
#include "platform/tests/LibreOfficeConversion.h"
#include "platform/tests/TempTestFolder.h"
#include "platform/text/Gbk.h"
#include "tools/compare/WordTable.h"
#include "tools/compare/WordWriters.h"

using namespace tools::compare;
using platform::DocxAlignment;
using platform::DocxParagraph;
using platform::Gbk;

namespace {

constexpr int kWordRed = 255, kWordBlack = 0;

// The body's paragraphs (tables left out).
std::vector<const DocxParagraph*> BodyParagraphs(const WordSelection& selection) {
  std::vector<const DocxParagraph*> paragraphs;
  for (const auto& block : selection.Document().body)
    if (const auto* paragraph = std::get_if<DocxParagraph>(&block)) paragraphs.push_back(paragraph);
  return paragraphs;
}

std::string ParagraphText(const DocxParagraph& paragraph) {
  std::string text;
  for (const auto& run : paragraph.runs) text += run.text;
  return text;
}

// The colour of the run holding `text`.
uint32_t RunColorOf(const WordSelection& selection, const std::string& text) {
  for (const DocxParagraph* paragraph : BodyParagraphs(selection))
    for (const auto& run : paragraph->runs)
      if (run.text == text) return run.format->color;
  ADD_FAILURE() << "no run " << text;
  return 0x123456;
}

TEST(WordSelectionTest, ALineIsOneFormattedParagraphAndTheInsertionPointMovesBehindIt) {
  WordSelection selection;
  WordWriteLine(selection, 1, kWordBlack, Gbk("标题"), true, 22, Gbk("方正小标宋简体"));
  WordWriteLine(selection, 0, kWordBlack, "", false, 17, Gbk("黑体"));
  WordWriteLine(selection, 0, kWordRed, Gbk("正文"), false, 17, Gbk("仿宋_GB2312"));
  const auto paragraphs = BodyParagraphs(selection);
  ASSERT_EQ(paragraphs.size(), 4u);  // the last one holds the insertion point
  EXPECT_EQ(paragraphs[0]->alignment, DocxAlignment::Center);
  const platform::DocxRunFormat title = *paragraphs[0]->runs[0].format;
  EXPECT_EQ(title.eastAsianFont, Gbk("方正小标宋简体"));
  EXPECT_EQ(title.latinFont, Gbk("方正小标宋简体"));  // font names stay as written
  EXPECT_EQ(title.halfPoints, 44);
  EXPECT_TRUE(title.bold);
  // The empty line is a paragraph whose mark carries the format.
  EXPECT_TRUE(paragraphs[1]->runs.empty());
  EXPECT_EQ(paragraphs[1]->markFormat->eastAsianFont, Gbk("黑体"));
  EXPECT_EQ(paragraphs[1]->markFormat->halfPoints, 34);
  EXPECT_EQ(paragraphs[2]->alignment, DocxAlignment::Left);
  EXPECT_EQ(paragraphs[2]->runs[0].format->color, 0xFF0000u);
  EXPECT_FALSE(paragraphs[2]->runs[0].format->bold);
  EXPECT_TRUE(paragraphs[3]->runs.empty());
}

TEST(WordSelectionTest, ARunAndTheLineAfterItShareAParagraphWhoseAlignmentIsTheLastSet) {
  WordSelection selection;
  WordWriteRun(selection, 0, kWordBlack, Gbk("    截至2020年底，"), false, 17, Gbk("仿宋_GB2312"));
  WordWriteLine(selection, 2, kWordBlack, Gbk("全国离休干部总数"), true, 17, Gbk("黑体"));
  const auto paragraphs = BodyParagraphs(selection);
  ASSERT_EQ(paragraphs.size(), 2u);
  EXPECT_EQ(ParagraphText(*paragraphs[0]), Gbk("    截至2020年底，全国离休干部总数"));
  EXPECT_EQ(paragraphs[0]->alignment, DocxAlignment::Right);
  // Each keeps its own font and boldness.
  EXPECT_FALSE(paragraphs[0]->runs[0].format->bold);
  EXPECT_EQ(paragraphs[0]->runs[0].format->eastAsianFont, Gbk("仿宋_GB2312"));
  EXPECT_TRUE(paragraphs[0]->runs[1].format->bold);
  EXPECT_EQ(paragraphs[0]->runs[1].format->eastAsianFont, Gbk("黑体"));
}

// A run's colour is the typing colour of what follows; its own text keeps the colour
// the writer before it left.
TEST(WordSelectionTest, RunColours) {
  struct Write {
    bool line;
    int color;
    const char* text;
  };
  struct Case {
    const char* name;
    std::vector<Write> writes;
    std::vector<std::pair<const char*, uint32_t>> colors;  // run text -> colour shown
    uint32_t typingAfter;
  };
  const Case cases[] = {
      {"a red run after a black line", {{true, kWordBlack, "l"}, {false, kWordRed, "r"}}, {{"l", 0}, {"r", 0}}, 0xFF0000},
      {"a black run after a red line", {{true, kWordRed, "l"}, {false, kWordBlack, "b"}}, {{"l", 0xFF0000}, {"b", 0xFF0000}}, 0},
      {"a line after a red run keeps its own colour",
       {{true, kWordBlack, "l"}, {false, kWordRed, "r"}, {true, kWordBlack, "m"}},
       {{"l", 0}, {"r", 0}, {"m", 0}},
       0},
      {"two runs: the second takes the first one's colour",
       {{true, kWordBlack, "l"}, {false, kWordRed, "r"}, {false, kWordBlack, "s"}},
       {{"l", 0}, {"r", 0}, {"s", 0xFF0000}},
       0},
      {"a red line after a red run", {{false, kWordRed, "r"}, {true, kWordRed, "m"}}, {{"r", 0}, {"m", 0xFF0000}}, 0xFF0000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WordSelection selection;
    for (const Write& write : c.writes) {
      if (write.line) WordWriteLine(selection, 0, write.color, write.text, false, 17, Gbk("仿宋_GB2312"));
      else WordWriteRun(selection, 0, write.color, write.text, false, 17, Gbk("仿宋_GB2312"));
    }
    for (const auto& [text, color] : c.colors) EXPECT_EQ(RunColorOf(selection, text), color) << text;
    EXPECT_EQ(selection.TypingFormat().color, c.typingAfter);
  }
}

TEST(WordSelectionTest, ALineBreakInsideATextStartsANewParagraphInTheSameFormat) {
  WordSelection selection;
  WordWriteLine(selection, 1, kWordBlack, Gbk("2020年全国离退休干部统计\r\n汇总表情况说明"), true, 22, Gbk("方正小标宋简体"));
  const auto paragraphs = BodyParagraphs(selection);
  ASSERT_EQ(paragraphs.size(), 3u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(paragraphs[i]->alignment, DocxAlignment::Center);
    EXPECT_EQ(paragraphs[i]->runs[0].format->halfPoints, 44);
    EXPECT_TRUE(paragraphs[i]->runs[0].format->bold);
  }
  EXPECT_EQ(ParagraphText(*paragraphs[1]), Gbk("汇总表情况说明"));
  EXPECT_EQ(paragraphs[2]->alignment, DocxAlignment::Left);  // what follows is not reached
}

// The appendix tables: made at the insertion point, formatted as a whole, grown row by
// row, framed, merged, then the writing goes on behind them.
TEST(WordSelectionTest, AppendixTables) {
  WordSelection selection;
  WordWriteLine(selection, 0, kWordBlack, Gbk("附件二："), false, 15, Gbk("仿宋_GB2312"));
  WordTable table = selection.AddTable(1, 7);
  table.SetCellsVerticalAlignment(1);
  table.SetFont(Gbk("仿宋_GB2312"), 15, false);
  table.SetParagraphAlignment(1);
  table.SetLineSpacingExactly(20);
  const double widths[] = {30, 180, 45, 45, 45, 45, 45};
  for (int c = 1; c <= 7; ++c) table.SetColumnWidth(c, widths[c - 1]);
  WordWriteCell(table.Cell(1, 1), 1, kWordBlack, Gbk("序号"), true, 15, Gbk("仿宋_GB2312"));
  table.AddRow();
  WordWriteCell(table.Cell(2, 1), 1, kWordBlack, Gbk("汇总合计"), true, 15, Gbk("仿宋_GB2312"));
  WordWriteCell(table.Cell(2, 7), 1, kWordBlack, "-3", true, 15, Gbk("仿宋_GB2312"));
  table.AddRow();
  for (int border : {-2, -4, -1, -3, -5, -6}) table.SetBorder(border, 1);
  table.Merge(2, 1, 2);
  selection.SelectEndOf(table);
  WordWriteRun(selection, 0, kWordBlack, Gbk("注：差数＝2020年接收"), false, 15, Gbk("仿宋_GB2312"));
  selection.SetDocumentFontName("Times New Roman");

  platform::TempTestFolder folder;
  ASSERT_TRUE(platform::WriteDocx(selection.Document(), folder.Win("a.docx")));
  const auto read = platform::tests::ReadDocx(folder.Win("a.docx"));
  ASSERT_EQ(read.tables.size(), 1u);
  EXPECT_EQ(read.tablePlaces, std::vector<size_t>{1});  // behind "附件二："
  const auto& t = read.tables[0];
  EXPECT_EQ(t.gridWidths, (std::vector<std::string>{"600", "3600", "900", "900", "900", "900", "900"}));
  for (const char* edge : {"top", "left", "bottom", "right", "insideH", "insideV"}) EXPECT_EQ(t.borders.at(edge), "single");
  ASSERT_EQ(t.rows.size(), 3u);
  EXPECT_EQ(t.rows[0][0].Text(), Gbk("序号"));
  EXPECT_TRUE(t.rows[0][0].paragraphs[0].runs[0].bold);
  // The merged cell spans the first two columns; the row's last cell is now its sixth.
  ASSERT_EQ(t.rows[1].size(), 6u);
  EXPECT_EQ(t.rows[1][0].span, "2");
  EXPECT_EQ(t.rows[1][0].Text(), Gbk("汇总合计"));
  EXPECT_EQ(t.rows[1][5].Text(), "-3");
  // A row added later keeps the table's format, not the text of the row above.
  const auto& added = t.rows[2][6];
  EXPECT_EQ(added.Text(), "");
  EXPECT_EQ(added.verticalAlignment, "center");
  EXPECT_EQ(added.paragraphs[0].line, "400");
  EXPECT_EQ(added.paragraphs[0].lineRule, "exact");
  EXPECT_EQ(added.paragraphs[0].alignment, "center");
  EXPECT_EQ(added.paragraphs[0].markSize, "30");
  // The note stands behind the table; every run's Latin font is Times New Roman.
  ASSERT_EQ(read.paragraphs.size(), 2u);
  EXPECT_EQ(read.paragraphs[1].Text(), Gbk("注：差数＝2020年接收"));
  EXPECT_EQ(read.paragraphs[1].runs[0].ascii, "Times New Roman");
  EXPECT_EQ(read.paragraphs[1].runs[0].eastAsia, Gbk("仿宋_GB2312"));
  EXPECT_EQ(t.rows[0][0].paragraphs[0].runs[0].ascii, "Times New Roman");
  if (platform::tests::Docx2TxtInstalled()) {
    const std::string text = platform::tests::Docx2TxtText(folder.Linux("a.docx"));
    EXPECT_NE(text.find("汇总合计"), std::string::npos) << text;
  }
}

// Behind a table: a line end typed and replaced by a page break, so the next line
// starts a new page.
TEST(WordSelectionTest, APageBreakReplacesTheTypedLineEnd) {
  WordSelection selection;
  WordTable table = selection.AddTable(1, 3);
  selection.SelectEndOf(table);
  selection.SetText("\r\n");
  selection.InsertPageBreak();
  WordWriteLine(selection, 0, kWordBlack, Gbk("附件二："), false, 15, Gbk("仿宋_GB2312"));
  const auto paragraphs = BodyParagraphs(selection);
  ASSERT_EQ(paragraphs.size(), 2u);
  ASSERT_EQ(paragraphs[0]->runs.size(), 2u);
  EXPECT_TRUE(paragraphs[0]->runs[0].pageBreak);
  EXPECT_EQ(paragraphs[0]->runs[1].text, Gbk("附件二："));
  EXPECT_EQ(paragraphs[0]->runs[1].format->halfPoints, 30);
}

TEST(WordSelectionTest, CellsOutsideTheTableAreAnError) {
  WordSelection selection;
  WordTable table = selection.AddTable(1, 3);
  EXPECT_THROW(table.Cell(2, 1), std::out_of_range);
  EXPECT_THROW(table.Cell(1, 4), std::out_of_range);
  EXPECT_THROW(table.SetColumnWidth(0, 10), std::out_of_range);
  EXPECT_THROW(table.Merge(1, 1, 3), std::out_of_range);
  EXPECT_THROW(table.SetBorder(-7, 1), std::out_of_range);
}

}  // namespace
