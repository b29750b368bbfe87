// Workbooks printed into a PDF file: the cells' texts on their pages, the print title
// rows on every page, hidden sheets left out, the printer's layout kept.
#include "platform/qt/WorkbookPainter.h"

#include <QPrintPreviewDialog>

#include <gtest/gtest.h>

#include "platform/qt/SuitePrinter.h"
#include "platform/qt/tests/ModalDriver.h"
#include "platform/tests/CommandOutput.h"
#include "platform/tests/TempTestFolder.h"
#include "platform/text/Gbk.h"

using namespace platform;

namespace {

// The same number as first and last page limits pdftotext to one page. Its UTF-8 output is turned
// into GBK because the tests search it for GBK texts.
std::string PageText(const std::string& pdf, int page) {
  const std::string number = std::to_string(page);
  return Utf8ToGbk(tests::CommandOutput("pdftotext -layout -f " + number + " -l " + number + " '" + pdf + "' -"));
}

// A hidden first sheet, then 60 numbered rows under a framed title row.
Workbook LongRegister() {
  // Rows count from 0: row 0 is the title, row 1 the column heads, rows 2 to 61 the entries N1 to
  // N60. The tests rely on these numbers to tell the first page from the last.
  Workbook book;
  Sheet& hidden = book.sheets.emplace_back();
  hidden.name = "hidden";
  hidden.hidden = true;
  hidden.Cell(0, 0).text = "NOT-PRINTED";
  Sheet& sheet = book.sheets.emplace_back();
  sheet.name = "register";
  sheet.page.paper = PageSetup::kA4;
  sheet.page.orientation = PageOrientation::Landscape;
  sheet.columns[0].width = 6;
  sheet.columns[1].width = 30;
  SheetCell& title = sheet.Cell(0, 0);
  title.text = Gbk("登记表");
  title.format.font = {Gbk("黑体"), true, 18};
  sheet.Merge({0, 0, 0, 1});
  for (int column = 0; column < 2; ++column) {
    SheetCell& head = sheet.Cell(1, column);
    head.text = Gbk(column == 0 ? "序号" : "姓名及单位");
    head.format.borders = {1, 1, 1, 1};
    head.format.fill = 0xD9D9D9;
  }
  // Only row 1, the column heads, repeats on later pages; the title in row 0 is printed once.
  sheet.printTitles = {1, 1};
  for (int row = 2; row < 62; ++row) {
    sheet.Cell(row, 0).text = "N" + std::to_string(row - 1);
    sheet.Cell(row, 0).format.borders = {1, 1, 1, 1};
    sheet.Cell(row, 1).text = Gbk("张三");
    sheet.Cell(row, 1).format.borders = {1, 1, 1, 1};
  }
  return book;
}

TEST(WorkbookPainterTest, PrintsEveryPageWithItsTitleRows) {
  TempTestFolder folder;
  SuitePrinter& printer = SuitePrinter::Instance();
  // The printer is one shared instance, so it is reset before and after the test to keep the PDF
  // target and layout from reaching other tests.
  printer.Reset();
  printer.SetPdfFile(folder.Linux("book.pdf"));
  const Workbook book = LongRegister();
  const int pages = WorkbookPageCount(book);
  // Fatal when it fails, because the checks below read page 2.
  ASSERT_GE(pages, 2);
  ASSERT_TRUE(PrintWorkbook(book, "register"));
  const std::string info = tests::CommandOutput("pdfinfo '" + folder.Linux("book.pdf") + "'");
  EXPECT_NE(info.find("Pages:           " + std::to_string(pages)), std::string::npos) << info;
  // The size is in points, 72 to the inch: 297 mm / 25.4 * 72 is about 842 and 210 mm gives about
  // 595. The longer side comes first in landscape.
  EXPECT_NE(info.find("842 x 595"), std::string::npos) << info;  // A4 landscape

  const std::string first = PageText(folder.Linux("book.pdf"), 1), second = PageText(folder.Linux("book.pdf"), 2);
  EXPECT_NE(first.find(Gbk("登记表")), std::string::npos);
  // The blank after N1 keeps N10 to N19 from matching, which matters most for the check that page
  // 2 does not have it.
  EXPECT_NE(first.find("N1 "), std::string::npos);
  EXPECT_EQ(first.find("NOT-PRINTED"), std::string::npos);
  EXPECT_EQ(second.find(Gbk("登记表")), std::string::npos);  // not a title row
  EXPECT_NE(second.find(Gbk("姓名及单位")), std::string::npos);
  EXPECT_EQ(second.find("N1 "), std::string::npos);
  // Finding the last entry on the page numbered by WorkbookPageCount shows that the count agrees
  // with what was printed.
  EXPECT_NE(PageText(folder.Linux("book.pdf"), pages).find("N60"), std::string::npos);
  // The printer keeps the layout the user chose.
  EXPECT_EQ(printer.Orientation(), QPageLayout::Portrait);
  printer.Reset();
}

TEST(WorkbookPainterTest, NothingToPrintWithoutAShownSheet) {
  Workbook book = LongRegister();
  // Sheet 0 is hidden already, so hiding the register leaves no sheet to show.
  book.sheets[1].hidden = true;
  EXPECT_EQ(WorkbookPageCount(book), 0);
  EXPECT_FALSE(PrintWorkbook(book, "none"));
}

TEST(WorkbookPainterTest, ThePreviewShowsThePagesAndPutsTheLayoutBack) {
  SuitePrinter::Instance().Reset();
  bool shown = false;
  // Registered before PreviewWorkbook opens the dialog. The check after that call relies on the
  // handler having run by then, and reject closes the preview.
  WhenShown<QPrintPreviewDialog>([&shown](QPrintPreviewDialog* preview) {
    shown = preview->windowTitle() == QStringLiteral("register");
    preview->reject();
  });
  PreviewWorkbook(LongRegister(), "register", nullptr);
  EXPECT_TRUE(shown);
  // The register is a landscape sheet, so portrait here means that the preview did not leave the
  // sheet's orientation on the shared printer.
  EXPECT_EQ(SuitePrinter::Instance().Orientation(), QPageLayout::Portrait);
}

}  // namespace
