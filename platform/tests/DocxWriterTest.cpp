/*
 * Writes .docx files into a temporary folder and reads them back as XML attributes, so that what
 * is checked is the stored document and not the writer's own structures. A plain table and a full
 * report are covered, then a change of the Latin font before writing, and last the reading of the
 * report by other programs where these are installed. The small builders in the middle supply the
 * report that three of the tests share.
 */
#include "platform/documents/DocxWriter.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "platform/documents/ZipArchive.h"
#include "platform/tests/DocxReadBack.h"
#include "platform/tests/DocxTableReader.h"
#include "platform/tests/LibreOfficeConversion.h"
#include "platform/tests/TempTestFolder.h"
#include "platform/text/Gbk.h"

using namespace platform;
using platform::tests::ReadDocx;

namespace {

TEST(DocxWriterTest, TheTableReadsBackCellByCell) {
  TempTestFolder folder;
  DocxTable table;
  // The cells try what could go wrong in XML: GBK text, the characters that need escaping, and a
  // line break. The "\r\n" is one break and reads back as a single "\n".
  table.rows = {{Gbk("合计"), "12", "<&>"}, {"", Gbk("一\r\n二")}};
  table.columnWidths = {900, 900, 900};
  std::string error;
  ASSERT_TRUE(WriteDocxTable(table, folder.Win("t.docx"), &error)) << error;
  // The short row is filled up to the table's width.
  const std::vector<std::vector<std::string>> expected = {{Gbk("合计"), "12", "<&>"}, {"", Gbk("一\n二"), ""}};
  EXPECT_EQ(ReadDocxTable(folder.Win("t.docx")), expected);
  // Other programs find the main document through these two parts, which the read-back helpers do
  // not look at.
  const ZipReader package(folder.Win("t.docx"));
  EXPECT_TRUE(package.Part("[Content_Types].xml"));
  EXPECT_TRUE(package.Part("_rels/.rels"));
  // Thin lines on every edge; the widths as asked.
  const auto read = ReadDocx(folder.Win("t.docx"));
  ASSERT_EQ(read.tables.size(), 1u);
  // at() throws for an edge the document leaves out, so a missing border fails here too.
  for (const char* edge : {"top", "left", "bottom", "right", "insideH", "insideV"})
    EXPECT_EQ(read.tables[0].borders.at(edge), "single") << edge;
  // WriteDocxTable takes widths in twentieths of a point, the unit of the file, so 900 stays 900.
  // The formatted table further down takes points instead.
  EXPECT_EQ(read.tables[0].gridWidths, (std::vector<std::string>{"900", "900", "900"}));
}

TEST(DocxWriterTest, AFolderThatIsNotThereIsAFailure) {
  TempTestFolder folder;
  std::string error;
  // One row with one cell and one column width. The folder "none" is not created by the writer,
  // and the failure has to come with a message.
  EXPECT_FALSE(WriteDocxTable({{{"1"}}, {900}}, folder.Win("none\\t.docx"), &error));
  EXPECT_FALSE(error.empty());
}

// The same font goes in for both the East Asian and the Latin text, so a later change of one shows
// against the other. Sizes are in half points, so 44 means 22 pt, and the colour is 0xRRGGBB.
DocxRunFormat Format(const char* font, int halfPoints, bool bold, uint32_t color) {
  return {Gbk(font), Gbk(font), halfPoints, bold, color};
}

DocxParagraph Paragraph(DocxAlignment alignment, std::vector<DocxRun> runs) {
  DocxParagraph paragraph;
  paragraph.alignment = alignment;
  paragraph.runs = std::move(runs);
  return paragraph;
}

// The spacing of 20 pt and the centring both ways are read back from a cell in the format test.
// The span counts the grid columns the cell covers.
DocxCell Cell(const std::string& text, int span = 1) {
  DocxCell cell;
  cell.paragraphs.push_back(Paragraph(DocxAlignment::Center, {{text, Format("仿宋_GB2312", 30, false, 0), false}}));
  cell.paragraphs.back().exactLineSpacingPt = 20;
  cell.verticalAlignment = DocxVerticalAlignment::Center;
  cell.span = span;
  return cell;
}

// A report as the tools write it: a title, a paragraph of two differently formatted
// runs, an empty line, a page break and a framed table with a merged cell.
DocxDocument ReportDocument() {
  // Four paragraphs come first and the table last; the tests below rely on these positions.
  DocxDocument document;
  document.body.emplace_back(
      Paragraph(DocxAlignment::Center, {{Gbk("标题"), Format("方正小标宋简体", 44, true, 0), false}}));
  document.body.emplace_back(Paragraph(DocxAlignment::Right, {{Gbk("黑字"), Format("黑体", 34, true, 0), false},
                                                              {Gbk("红字&<"), Format("仿宋_GB2312", 34, false, 0xFF0000), false}}));
  // A paragraph without runs has no text to carry a font, so its format is set on the paragraph
  // mark.
  DocxParagraph empty;
  empty.markFormat = Format("仿宋_GB2312", 34, false, 0);
  document.body.emplace_back(empty);
  // This run has no text and no format of its own, just the page break.
  document.body.emplace_back(Paragraph(DocxAlignment::Left, {{"", std::nullopt, true}}));
  DocxFormattedTable table;
  table.columnWidthsPt = {30, 180, 45};
  table.borders = DocxBorders::All();
  // Turned off alone, so that the test can tell one edge from the others.
  table.borders.insideVertical = false;
  // The second row has two cells but fills the three columns, as its first cell spans two.
  table.rows = {{Cell(Gbk("序号")), Cell(Gbk("单位名称")), Cell(Gbk("差数"))},
                {Cell(Gbk("汇总合计"), 2), Cell("7")}};
  document.body.emplace_back(std::move(table));
  return document;
}

TEST(DocxWriterTest, ParagraphsRunsAndTablesKeepTheirFormats) {
  TempTestFolder folder;
  std::string error;
  ASSERT_TRUE(WriteDocx(ReportDocument(), folder.Win("r.docx"), &error)) << error;
  const auto read = ReadDocx(folder.Win("r.docx"));
  ASSERT_TRUE(read.read);
  // The body's paragraphs; the document ends with one after its table.
  ASSERT_EQ(read.paragraphs.size(), 5u);
  EXPECT_EQ(read.paragraphs[0].alignment, "center");
  EXPECT_EQ(read.paragraphs[0].runs[0].eastAsia, Gbk("方正小标宋简体"));
  EXPECT_EQ(read.paragraphs[0].runs[0].size, "44");
  EXPECT_TRUE(read.paragraphs[0].runs[0].bold);
  const auto& twoRuns = read.paragraphs[1];
  EXPECT_EQ(twoRuns.alignment, "right");
  ASSERT_EQ(twoRuns.runs.size(), 2u);
  EXPECT_EQ(twoRuns.Text(), Gbk("黑字红字&<"));
  EXPECT_EQ(twoRuns.runs[0].ascii, Gbk("黑体"));
  // Black is written out as a colour, not left to the reader's default.
  EXPECT_EQ(twoRuns.runs[0].color, "000000");
  EXPECT_TRUE(twoRuns.runs[0].bold);
  EXPECT_EQ(twoRuns.runs[1].eastAsia, Gbk("仿宋_GB2312"));
  EXPECT_EQ(twoRuns.runs[1].color, "FF0000");
  EXPECT_FALSE(twoRuns.runs[1].bold);
  EXPECT_EQ(twoRuns.runs[1].size, "34");
  EXPECT_TRUE(read.paragraphs[2].runs.empty());
  EXPECT_EQ(read.paragraphs[2].markSize, "34");
  ASSERT_EQ(read.paragraphs[3].runs.size(), 1u);
  EXPECT_TRUE(read.paragraphs[3].runs[0].pageBreak);

  ASSERT_EQ(read.tables.size(), 1u);
  // The table stands after the report's four paragraphs; the fifth one in the file follows it.
  EXPECT_EQ(read.tablePlaces, std::vector<size_t>{4});
  const auto& table = read.tables[0];
  // Points become twentieths of a point: 30, 180 and 45 times 20 give 600, 3600 and 900. The
  // merged cell below therefore has 600 + 3600 = 4200.
  EXPECT_EQ(table.gridWidths, (std::vector<std::string>{"600", "3600", "900"}));
  for (const char* edge : {"top", "left", "bottom", "right", "insideH"}) EXPECT_EQ(table.borders.at(edge), "single");
  // The edge that is turned off is stated as "nil" and not merely left out, for which at() would
  // throw.
  EXPECT_EQ(table.borders.at("insideV"), "nil");
  ASSERT_EQ(table.rows.size(), 2u);
  ASSERT_EQ(table.rows[1].size(), 2u);
  EXPECT_EQ(table.rows[1][0].span, "2");
  EXPECT_EQ(table.rows[1][0].width, "4200");  // the two columns it covers
  EXPECT_EQ(table.rows[1][0].Text(), Gbk("汇总合计"));
  EXPECT_EQ(table.rows[0][2].verticalAlignment, "center");
  const auto& cellParagraph = table.rows[0][1].paragraphs[0];
  // An exact spacing of 20 pt, again times 20.
  EXPECT_EQ(cellParagraph.line, "400");
  EXPECT_EQ(cellParagraph.lineRule, "exact");
  EXPECT_EQ(cellParagraph.alignment, "center");
  EXPECT_EQ(cellParagraph.runs[0].size, "30");
}

TEST(DocxWriterTest, TheLatinFontOfEveryRunChangesAndTheEastAsianOneStays) {
  DocxDocument document = ReportDocument();
  // This changes the document in memory, so it has to come before the writing.
  SetLatinFontOfEveryRun(document, "Times New Roman");
  TempTestFolder folder;
  ASSERT_TRUE(WriteDocx(document, folder.Win("r.docx")));
  const auto read = ReadDocx(folder.Win("r.docx"));
  // Two body paragraphs and the merged cell, to show that the change reaches into tables as well.
  for (const auto& paragraph : {read.paragraphs[0], read.paragraphs[1], read.tables[0].rows[1][0].paragraphs[0]}) {
    for (const auto& run : paragraph.runs) {
      EXPECT_EQ(run.ascii, "Times New Roman");
      EXPECT_FALSE(run.eastAsia.empty());
    }
  }
  EXPECT_EQ(read.paragraphs[1].runs[1].eastAsia, Gbk("仿宋_GB2312"));
  // The empty paragraph has no run, yet the Latin font of its mark changes too.
  EXPECT_EQ(read.paragraphs[2].markAscii, "Times New Roman");
  EXPECT_EQ(read.paragraphs[2].markEastAsia, Gbk("仿宋_GB2312"));
}

// The document opens elsewhere: LibreOffice converts it, docx2txt reads its texts.
TEST(DocxWriterTest, OtherProgramsReadTheDocument) {
  TempTestFolder folder;
  ASSERT_TRUE(WriteDocx(ReportDocument(), folder.Win("report.docx")));
  // This check has to stand before the one for LibreOffice, because GTEST_SKIP leaves the test at
  // once.
  if (platform::tests::Docx2TxtInstalled()) {
    const std::string text = platform::tests::Docx2TxtText(folder.Linux("report.docx"));
    for (const char* piece : {"标题", "黑字红字&<", "汇总合计", "单位名称"})
      EXPECT_NE(text.find(piece), std::string::npos) << piece << " in " << text;
  }
  if (!platform::tests::LibreOfficeInstalled()) GTEST_SKIP() << "soffice is not installed";
  platform::tests::ConvertAndKeep({folder.Linux("report.docx")}, {"docx-writer-report.pdf"}, folder.Path());
}

}  // namespace
