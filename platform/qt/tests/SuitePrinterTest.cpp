/*
 * Drives the shared SuitePrinter into PDF files in a temporary folder and checks the results with
 * the command line tools pdftotext, pdfinfo and pdffonts. The settings live in one instance that
 * outlasts each test, so the fixture resets it before and after. A test sets the target file
 * first, then prints, and reads the file only once the document has ended.
 */
#include "platform/qt/SuitePrinter.h"

#include <array>
#include <cstdio>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/tests/CommandOutput.h"

#include "platform/qt/FontMapping.h"
#include "platform/qt/PdfTextMap.h"
#include "platform/tests/TempTestFolder.h"
#include "platform/text/Gbk.h"

using namespace platform;

namespace {

using platform::tests::CommandOutput;

// The final "-" sends the text to standard output, and -raw keeps the order in which it was drawn.
// The path stands in single quotes, so it must not contain one itself.
std::string PdfText(const std::string& path) { return CommandOutput("pdftotext -raw '" + path + "' -"); }
std::string PdfInfo(const std::string& path) { return CommandOutput("pdfinfo '" + path + "'"); }

// Prints `pages` pages, each with a 黑体 heading and a footer, as the programs do.
bool PrintPages(int pages, const QString& heading = QStringLiteral("校核结果")) {
  SuitePrinter& printer = SuitePrinter::Instance();
  // A failed start returns before anything is drawn and without EndDoc.
  if (!printer.BeginDoc("test")) return false;
  static const std::string heiTi = Gbk("黑体");
  for (int page = 1; page <= pages; ++page) {
    // BeginDoc already supplies the first page: for two pages NewPage runs once, before the
    // second.
    if (page > 1) printer.NewPage();
    QFont font(FontFamily(heiTi));
    font.setPointSize(16);
    printer.Canvas().setFont(font);
    printer.Canvas().drawText(200, 300, heading);
    // The number comes from the printer, not from the loop, so the expected footers check its page
    // count too.
    printer.Canvas().drawText(200, 1200, QStringLiteral("第%1页").arg(printer.PageNumber()));
  }
  printer.EndDoc();
  return true;
}

class SuitePrinterTest : public ::testing::Test {
 protected:
  void SetUp() override { SuitePrinter::Instance().Reset(); }
  void TearDown() override { SuitePrinter::Instance().Reset(); }
  TempTestFolder folder;
};

TEST_F(SuitePrinterTest, DefaultsAreA4PortraitOneCopy) {
  SuitePrinter& printer = SuitePrinter::Instance();
  EXPECT_EQ(printer.Paper(), QPageSize::A4);
  EXPECT_EQ(printer.Orientation(), QPageLayout::Portrait);
  EXPECT_EQ(printer.Resolution(), 600);
  EXPECT_EQ(printer.Copies(), 1);
}

// Every print follows the settings last made, and a PDF target holds the printed text.
TEST_F(SuitePrinterTest, PrintsFollowTheSettingsIntoAPdf) {
  SuitePrinter& printer = SuitePrinter::Instance();
  printer.SetPaper(QPageSize::A5);
  printer.SetOrientation(QPageLayout::Landscape);
  printer.SetResolution(300);
  printer.SetCopies(2);
  printer.SetPdfFile(folder.Linux("first.pdf"));
  ASSERT_TRUE(PrintPages(2));
  EXPECT_FALSE(printer.Printing());
  EXPECT_EQ(printer.Paper(), QPageSize::A5);
  EXPECT_EQ(printer.Resolution(), 300);
  EXPECT_EQ(printer.Copies(), 2);

  // pdftotext ends each page with a form feed. The two copies set above do not multiply the pages
  // in the file.
  EXPECT_EQ(PdfText(folder.Linux("first.pdf")), "校核结果\n第1页\n\f校核结果\n第2页\n\f");
  std::string info = PdfInfo(folder.Linux("first.pdf"));
  EXPECT_NE(info.find("Pages:           2"), std::string::npos) << info;
  // A5 is 148 x 210 mm; at 72 points per 25.4 mm, lying down, that is about 595 x 420.
  EXPECT_NE(info.find("595 x 420 pts (A5)"), std::string::npos) << info;  // A5 lying
  std::string fonts = CommandOutput("pdffonts '" + folder.Linux("first.pdf") + "'");
  EXPECT_NE(fonts.find("NotoSansCJK"), std::string::npos) << fonts;

  // The next print, another file: the paper set in between is used.
  printer.SetPaper(QPageSize::A4);
  printer.SetOrientation(QPageLayout::Portrait);
  printer.SetPdfFile(folder.Linux("second.pdf"));
  ASSERT_TRUE(PrintPages(1));
  info = PdfInfo(folder.Linux("second.pdf"));
  EXPECT_NE(info.find("595 x 842 pts (A4)"), std::string::npos) << info;
}

// Ideographs that the font draws with a radical's glyph read back as themselves.
TEST_F(SuitePrinterTest, PdfTextOfIdeographsSharingARadicalsGlyphReadsBack) {
  EXPECT_EQ(IdeographOfSameGlyph(0x2EDA), 0x9875u);  // ⻚ -> 页
  EXPECT_EQ(IdeographOfSameGlyph(0x2F00), 0x4E00u);  // ⼀ -> 一
  // A character that is no radical comes back unchanged, be it a letter or the ideograph itself.
  EXPECT_EQ(IdeographOfSameGlyph(U'A'), U'A');
  EXPECT_EQ(IdeographOfSameGlyph(0x9875), 0x9875u);

  SuitePrinter::Instance().SetPdfFile(folder.Linux("radicals.pdf"));
  const QString text = QStringLiteral("一人日月页门马见长 第二页");
  ASSERT_TRUE(PrintPages(1, text));
  EXPECT_EQ(PdfText(folder.Linux("radicals.pdf")), text.toStdString() + "\n第1页\n\f");
}

TEST_F(SuitePrinterTest, UnwritablePdfFileFailsTheStart) {
  // The subfolder "missing" is never created, so the file cannot be opened.
  SuitePrinter::Instance().SetPdfFile(folder.Linux("missing/out.pdf"));
  EXPECT_FALSE(SuitePrinter::Instance().BeginDoc("x"));
  EXPECT_FALSE(SuitePrinter::Instance().Printing());
}

}  // namespace
