// Workbooks written with the .xlsx writer and read back with the reader, and the
// reader on packages that were not written here.
#include <map>
#include <vector>

#include <gtest/gtest.h>

#include "platform/documents/XlsxReader.h"
#include "platform/documents/XlsxWriter.h"
#include "platform/documents/ZipArchive.h"
#include "platform/tests/LibreOfficeConversion.h"
#include "platform/tests/TempTestFolder.h"
#include "platform/text/Gbk.h"

using namespace platform;

namespace {

// Builds the plain workbook of the round trip. Rows and columns count from 0, so Cell(4, 2) is C5
// in the file. The values are picked to be easy to lose: a height with no exact decimal form, a
// column of width 0, a line break and a cell without text.
Workbook TwoSheets() {
  Workbook book;
  Sheet& first = book.sheets.emplace_back();
  first.name = Gbk("第3表");
  // 160 / 7 is 22.857142..., which goes on without end, so a writer that rounded to a few digits
  // would miss the 1e-9 tolerance of the read-back test.
  first.defaultRowHeight = 160.0 / 7;
  first.rowHeights[0] = 30;
  first.columns[0].width = 11;
  first.columns[0].format.vertical = VerticalAlign::Center;
  // Zero is a width of its own and must come back as an entry, not be dropped as if unset.
  first.columns[2].width = 0;
  SheetCell& title = first.Cell(0, 0);
  title.text = Gbk("离退休人员情况");
  title.format.horizontal = HorizontalAlign::Center;
  title.format.font = {Gbk("宋体"), true, 15};
  first.Merge({0, 0, 0, 9});
  SheetCell& figure = first.Cell(4, 2);
  figure.text = "12.50";
  // The flag makes this a numeric cell; the read-back test compares value, 12.5, and leaves the
  // text "12.50" unchecked.
  figure.number = true;
  figure.value = 12.5;
  figure.format.borders = {1, 1, 1, 1};
  SheetCell& note = first.Cell(6, 0);
  note.text = Gbk("注：一\r\n二");
  // Only the size is set. The font name stays empty, and the reader has to return it empty rather
  // than fill in a default name.
  note.format.font.size = 10;
  note.format.vertical = VerticalAlign::Top;
  first.Cell(4, 3).format.borders = {0, 0, 1, 1};  // a framed blank
  // Added after the last use of first, since growing the list may invalidate references to earlier
  // sheets.
  book.sheets.emplace_back().name = Gbk("第10表");
  return book;
}

// Writes TwoSheets to disk and compares what the reader returns. The Find results are asserted
// before use, because Find gives null for a cell that is not stored.
TEST(XlsxTest, AWrittenWorkbookReadsBackAsItWasWritten) {
  TempTestFolder folder;
  std::string error;
  ASSERT_TRUE(WriteXlsx(TwoSheets(), folder.Win("book.xlsx"), &error)) << error;
  const std::optional<Workbook> read = ReadXlsx(folder.Win("book.xlsx"), &error);
  ASSERT_TRUE(read) << error;
  ASSERT_EQ(read->sheets.size(), 2u);
  const Sheet& sheet = read->sheets[0];
  EXPECT_EQ(sheet.name, Gbk("第3表"));
  EXPECT_EQ(read->sheets[1].name, Gbk("第10表"));
  EXPECT_NEAR(sheet.defaultRowHeight, 160.0 / 7, 1e-9);
  EXPECT_EQ(sheet.rowHeights.at(0), 30);
  EXPECT_EQ(sheet.columns.at(0).width, 11);
  EXPECT_EQ(sheet.columns.at(0).format.vertical, VerticalAlign::Center);
  EXPECT_EQ(sheet.columns.at(2).width, 0);
  // The merge covers ten columns but stays one range.
  EXPECT_EQ(sheet.merges, (std::vector<CellRange>{{0, 0, 0, 9}}));

  const SheetCell* title = sheet.Find(0, 0);
  ASSERT_TRUE(title);
  EXPECT_EQ(title->text, Gbk("离退休人员情况"));
  EXPECT_EQ(title->format.horizontal, HorizontalAlign::Center);
  EXPECT_EQ(title->format.font, (CellFont{Gbk("宋体"), true, 15}));
  const SheetCell* figure = sheet.Find(4, 2);
  ASSERT_TRUE(figure);
  EXPECT_TRUE(figure->number);
  EXPECT_EQ(figure->value, 12.5);
  EXPECT_EQ(figure->format.borders, (CellBorders{1, 1, 1, 1}));
  const SheetCell* note = sheet.Find(6, 0);
  ASSERT_TRUE(note);
  EXPECT_EQ(note->text, Gbk("注：一\n二"));  // line breaks as the file keeps them
  EXPECT_EQ(note->format.font, (CellFont{"", false, 10}));
  EXPECT_EQ(note->format.vertical, VerticalAlign::Top);
  // This cell has borders and no text, so it exists in the result only if writer and reader keep
  // cells for their format alone.
  ASSERT_TRUE(sheet.Find(4, 3));
  EXPECT_EQ(sheet.Find(4, 3)->format.borders, (CellBorders{0, 0, 1, 1}));
}

// A print template: a hidden sheet first, then a register sheet with coloured, italic,
// filled and wrapped cells, print titles, an A4 landscape page set-up and an inserted row.
Workbook PrintTemplate() {
  Workbook book;
  Sheet& hidden = book.sheets.emplace_back();
  hidden.name = Gbk("封面");
  hidden.hidden = true;
  hidden.Cell(0, 0).text = "x";
  Sheet& sheet = book.sheets.emplace_back();
  sheet.name = Gbk("登记表");
  sheet.rowHeights[3] = 33.75;
  // Zero-based and inclusive: rows 4 and 5 of the printed sheet.
  sheet.printTitles = {3, 4};
  // The four fractions all differ, so two of them swapped on the way through the file would show
  // up in the comparison.
  sheet.page = {PageSetup::kA4, PageOrientation::Landscape, 0.5, 0.4, 0.9, 0.8, true, 85};
  SheetCell& note = sheet.Cell(0, 0);
  note.text = Gbk("附表一");
  note.format.font = {Gbk("黑体"), false, 12, true, 0xC00000};
  note.format.horizontal = HorizontalAlign::Left;
  SheetCell& head = sheet.Cell(3, 1);
  head.text = Gbk("参加革命工作时间");
  head.format.wrap = true;
  head.format.fill = 0xD9D9D9;
  head.format.font.colour = 0x000000;  // black, not the automatic colour
  head.format.borders = {1, 1, 1, 1};
  // Only the alignment is set here, which lets the read-back test check that the wrap and fill of
  // the head cell do not leak into another cell's style.
  SheetCell& date = sheet.Cell(2, 9);
  date.text = Gbk("截止时间: 2025年12月31日");
  date.format.horizontal = HorizontalAlign::Right;
  sheet.Cell(5, 0).format.borders = {1, 1, 1, 1};
  sheet.Cell(5, 0).text = "1";
  sheet.Merge({5, 1, 5, 2});
  sheet.rowHeights[5] = 18;
  // Row 6 becomes a copy of row 5 with its text, borders, height 18 and merged pair. It must come
  // after row 5 is complete, as later changes to row 5 would not reach the copy.
  sheet.InsertRowCopy(6);
  return book;
}

TEST(XlsxTest, PrintTemplatesReadBackWithTheirLookAndPageSetUp) {
  TempTestFolder folder;
  std::string error;
  ASSERT_TRUE(WriteXlsx(PrintTemplate(), folder.Win("print.xlsx"), &error)) << error;
  const std::optional<Workbook> read = ReadXlsx(folder.Win("print.xlsx"), &error);
  ASSERT_TRUE(read) << error;
  ASSERT_EQ(read->sheets.size(), 2u);
  EXPECT_TRUE(read->sheets[0].hidden);
  const Sheet& sheet = read->sheets[1];
  EXPECT_FALSE(sheet.hidden);
  EXPECT_EQ(sheet.printTitles, (PrintTitleRows{3, 4}));
  EXPECT_EQ(sheet.page, (PageSetup{PageSetup::kA4, PageOrientation::Landscape, 0.5, 0.4, 0.9, 0.8, true, 85}));
  // The hidden sheet was given no page set-up or titles, so it must read back with the defaults
  // and not with those of its neighbour.
  EXPECT_EQ(read->sheets[0].page, PageSetup{});
  EXPECT_EQ(read->sheets[0].printTitles, PrintTitleRows{});
  // The whole map is compared: rows without a height of their own must not gain an entry.
  EXPECT_EQ(sheet.rowHeights, (std::map<int, double>{{3, 33.75}, {5, 18}, {6, 18}}));

  const SheetCell* note = sheet.Find(0, 0);
  ASSERT_TRUE(note);
  EXPECT_EQ(note->format.font, (CellFont{Gbk("黑体"), false, 12, true, 0xC00000}));
  EXPECT_EQ(note->format.horizontal, HorizontalAlign::Left);
  const SheetCell* head = sheet.Find(3, 1);
  ASSERT_TRUE(head);
  EXPECT_TRUE(head->format.wrap);
  EXPECT_EQ(head->format.fill, 0xD9D9D9);
  // Black is 0, a real colour, and must stay distinct from kAutomaticColour, which the unfilled
  // cell below returns.
  EXPECT_EQ(head->format.font.colour, 0x000000);
  EXPECT_EQ(head->format.borders, (CellBorders{1, 1, 1, 1}));
  EXPECT_EQ(sheet.Find(2, 9)->format.horizontal, HorizontalAlign::Right);
  EXPECT_FALSE(sheet.Find(2, 9)->format.wrap);
  EXPECT_EQ(sheet.Find(2, 9)->format.fill, kAutomaticColour);
  // The inserted row: the designed row's text, frame and merged pair.
  ASSERT_TRUE(sheet.Find(6, 0));
  EXPECT_EQ(sheet.Find(6, 0)->text, "1");
  EXPECT_EQ(sheet.Find(6, 0)->format.borders, (CellBorders{1, 1, 1, 1}));
  EXPECT_EQ(sheet.merges, (std::vector<CellRange>{{5, 1, 5, 2}, {6, 1, 6, 2}}));
}

// Each case spoils one thing in a fresh PrintTemplate, which is otherwise writable, so the refusal
// can come only from that change. The first sheet is already hidden, so hiding the second leaves
// none visible. Scales 9 and 401 lie just outside the accepted 10 to 400.
TEST(XlsxTest, RefusesPageSetUpsAFileCannotHold) {
  const struct {
    const char* what;
    // A plain function pointer is enough, as the lambdas capture nothing.
    void (*spoil)(Workbook&);
  } cases[] = {
      {"every sheet hidden", [](Workbook& book) { book.sheets[1].hidden = true; }},
      {"a scale below 10", [](Workbook& book) { book.sheets[1].page.scale = 9; }},
      {"a scale above 400", [](Workbook& book) { book.sheets[1].page.scale = 401; }},
      {"title rows backwards", [](Workbook& book) { book.sheets[1].printTitles = {4, 3}; }},
  };
  for (const auto& c : cases) {
    TempTestFolder folder;
    Workbook book = PrintTemplate();
    c.spoil(book);
    std::string error;
    EXPECT_FALSE(WriteXlsx(book, folder.Win("print.xlsx"), &error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
}

// The written workbooks open in LibreOffice; the PDF of the print template is kept
// beside the test program (xlsx-print-template.pdf) for a look.
TEST(XlsxTest, LibreOfficeConvertsTheWrittenWorkbooks) {
  // Skipped rather than failed, so machines without LibreOffice can still run the suite.
  if (!tests::LibreOfficeInstalled()) GTEST_SKIP() << "soffice is not installed";
  TempTestFolder folder;
  ASSERT_TRUE(WriteXlsx(TwoSheets(), folder.Win("plain.xlsx")));
  ASSERT_TRUE(WriteXlsx(PrintTemplate(), folder.Win("template.xlsx")));
  // The same files under their Linux paths, which a native soffice needs; the writer above took
  // the Win form.
  tests::ConvertAndKeep({folder.Linux("plain.xlsx"), folder.Linux("template.xlsx")},
                 {"xlsx-plain.pdf", "xlsx-print-template.pdf"}, folder.Path());
}

// Tries three writes that must fail: a duplicate sheet name, a folder that does not exist and a
// workbook without sheets. The first and last aim at an existing file, whose content must survive,
// so the workbook has to be checked before the target is replaced.
TEST(XlsxTest, AFailedWriteLeavesTheOldFile) {
  TempTestFolder folder;
  folder.WriteText("old.xlsx", "old");
  Workbook refused = TwoSheets();
  refused.sheets[1].name = refused.sheets[0].name;  // two sheets of one name
  std::string error;
  EXPECT_FALSE(WriteXlsx(refused, folder.Win("old.xlsx"), &error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(folder.ReadText("old.xlsx"), "old");
  EXPECT_FALSE(WriteXlsx(TwoSheets(), folder.Win("missing\\book.xlsx"), &error));
  EXPECT_FALSE(WriteXlsx(Workbook{}, folder.Win("old.xlsx"), &error));  // no sheet of its own
  EXPECT_EQ(folder.ReadText("old.xlsx"), "old");
}

// Saves the bytes from XlsxBytes as a file and reads them with ReadXlsx, which shows they form a
// complete package. An empty workbook is refused here just as WriteXlsx refuses it.
TEST(XlsxTest, TheBytesOfAWorkbookAreTheFileItWouldWrite) {
  TempTestFolder folder;
  const std::optional<std::string> bytes = XlsxBytes(PrintTemplate());
  ASSERT_TRUE(bytes);
  folder.WriteText("kept.xlsx", *bytes);
  const std::optional<Workbook> read = ReadXlsx(folder.Win("kept.xlsx"));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->sheets.at(1).printTitles, (PrintTitleRows{3, 4}));
  std::string error;
  EXPECT_FALSE(XlsxBytes(Workbook{}, &error));
  EXPECT_FALSE(error.empty());
}

// A package made by hand, as another program may write one.
void WritePackage(const TempTestFolder& folder, const std::string& sheetXml, const std::string& stringsXml) {
  // The sheet is found through rId7 and the relationships part, not by a usual name such as
  // sheet1.xml.
  const std::string workbook =
      R"(<workbook xmlns:r="r"><sheets><sheet name="Data" sheetId="1" r:id="rId7"/></sheets></workbook>)";
  // The target starts with a slash, so it counts from the package root and means the entry
  // xl/worksheets/data.xml.
  const std::string relations =
      R"(<Relationships><Relationship Id="rId7" Target="/xl/worksheets/data.xml"/></Relationships>)";
  // A failed ASSERT leaves only this helper; the calling test goes on and then fails at its read.
  ASSERT_TRUE(WriteZip(folder.Win("in.xlsx"), {{"xl/workbook.xml", workbook},
                                                {"xl/_rels/workbook.xml.rels", relations},
                                                {"xl/sharedStrings.xml", stringsXml},
                                                {"xl/worksheets/data.xml", sheetXml}}));
}

// Covers XML that WriteXlsx need not produce itself: prefixed element names, cells without
// addresses, inline strings and formula results. The first row and its cells carry no r attribute,
// so their places come from counting: row 0, columns 0 to 2. D3 then gives its address outright,
// row 2 and column 3.
TEST(XlsxTest, ReadsTheTextFormsOfOtherWriters) {
  TempTestFolder folder;
  WritePackage(folder,
               "<x:worksheet xmlns:x=\"m\"><x:sheetData><x:row>"
               "<x:c t=\"s\"><x:v>0</x:v></x:c>"                          // A1: rich text without its reading
               "<x:c t=\"inlineStr\"><x:is><x:t>\xE4\xB8\xAD</x:t></x:is></x:c>"  // B1
               "<x:c t=\"str\"><x:f>A1</x:f><x:v>x</x:v></x:c>"           // C1: a formula's text
               "</x:row><x:row r=\"3\"><x:c r=\"D3\"><x:v>-7</x:v></x:c></x:row></x:sheetData>"
               "<x:mergeCells><x:mergeCell ref=\"A5\"/></x:mergeCells></x:worksheet>",
               "<sst><si><r><t>ab</t></r><r><t>c</t></r><rPh><t>zz</t></rPh></si></sst>");
  std::string error;
  const std::optional<Workbook> read = ReadXlsx(folder.Win("in.xlsx"), &error);
  ASSERT_TRUE(read) << error;
  const Sheet& sheet = read->sheets.at(0);
  EXPECT_EQ(sheet.name, "Data");
  // The runs "ab" and "c" are joined; the phonetic "zz" inside rPh is not part of the text.
  EXPECT_EQ(sheet.Find(0, 0)->text, "abc");
  // The file holds UTF-8, while cell text in memory is GBK.
  EXPECT_EQ(sheet.Find(0, 1)->text, Gbk("中"));
  EXPECT_EQ(sheet.Find(0, 2)->text, "x");
  ASSERT_TRUE(sheet.Find(2, 3));
  // A cell without a t attribute is numeric.
  EXPECT_TRUE(sheet.Find(2, 3)->number);
  EXPECT_EQ(sheet.Find(2, 3)->value, -7);
  // A reference to a single cell, A5, becomes a range whose two corners are equal.
  EXPECT_EQ(sheet.merges, (std::vector<CellRange>{{4, 0, 4, 0}}));
}

// Every case must be refused with a message, not clipped or skipped. XFE is column 16385 and
// 1048577 is one row more than the format's 16384 columns and 1048576 rows allow.
TEST(XlsxTest, RefusesPackagesThatPointOutsideTheirSheets) {
  const struct {
    const char* what;
    std::string sheet;
  } cases[] = {
      {"a shared string that is not there", R"(<worksheet><sheetData><row><c t="s"><v>5</v></c></row></sheetData></worksheet>)"},
      {"a column past the last", R"(<worksheet><sheetData><row><c r="XFE1"><v>1</v></c></row></sheetData></worksheet>)"},
      {"a row past the last", R"(<worksheet><sheetData><row r="1048577"/></sheetData></worksheet>)"},
      {"a column range backwards", R"(<worksheet><cols><col min="5" max="2" width="3"/></cols></worksheet>)"},
      {"a merged range without an address", R"(<worksheet><mergeCells><mergeCell ref="1:A"/></mergeCells></worksheet>)"},
      {"broken XML", R"(<worksheet><sheetData>)"},
  };
  for (const auto& c : cases) {
    TempTestFolder folder;
    // The table holds a single string, so index 5 in the first case points past its end.
    WritePackage(folder, c.sheet, "<sst><si><t>a</t></si></sst>");
    std::string error;
    EXPECT_FALSE(ReadXlsx(folder.Win("in.xlsx"), &error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
  // Failures before any sheet is reached: a file that is no zip archive and one that does not
  // exist. The error argument may be left out.
  TempTestFolder folder;
  folder.WriteText("plain.xlsx", "not a package");
  EXPECT_FALSE(ReadXlsx(folder.Win("plain.xlsx")));
  EXPECT_FALSE(ReadXlsx(folder.Win("none.xlsx")));
}

}  // namespace
