// A print's start on the program-wide printer when there is nowhere to print: the
// question offering a PDF file, the file chosen, and the printer ready for the next
// print after a start that failed; the file name printed into last is offered again
// by the next print dialog.
#include "platform/qt/PrintStart.h"

#include <QLineEdit>
#include <QPrintDialog>

#include <filesystem>

#include <gtest/gtest.h>

#include "platform/dialogs/ScriptedDialogService.h"
#include "platform/files/WinPath.h"
#include "platform/qt/QtDialogService.h"
#include "platform/qt/SuitePrinter.h"
#include "platform/qt/tests/ModalDriver.h"
#include "platform/tests/CommandOutput.h"
#include "platform/tests/TempTestFolder.h"
#include "platform/text/Gbk.h"

using namespace platform;
using platform::tests::CommandOutput;

namespace {

int PdfPages(const std::string& path) {
  const std::string info = CommandOutput("pdfinfo '" + path + "' 2>/dev/null");
  const size_t at = info.find("Pages:");
  return at == std::string::npos ? 0 : std::atoi(info.c_str() + at + 6);
}

// A one-page print as the programs make one; false when it did not start.
bool PrintOnePage(const std::string& title) {
  if (!StartPrint(title)) return false;
  SuitePrintJob job;
  SuitePrinter::Instance().Canvas().drawText(200, 300, QStringLiteral("花名册"));
  return true;
}

class PrintStartTest : public ::testing::Test {
 protected:
  PrintStartTest() : use_(dialogs) {}
  void SetUp() override {
    SuitePrinter::Instance().Reset();
    // The test stands for a machine without printers; one with a printer set up
    // always has somewhere to print.
    if (SuitePrinter::Instance().HasDestination()) GTEST_SKIP() << "a printer is installed";
  }
  void TearDown() override { SuitePrinter::Instance().Reset(); }

  ScriptedDialogService dialogs;
  ScopedDialogService use_;
  TempTestFolder folder;
};

// Without a printer the start fails cleanly: the printer takes a PDF file afterwards
// and prints into it, in the same process.
TEST_F(PrintStartTest, AFailedStartLeavesThePrinterReadyForAPdfFile) {
  SuitePrinter& printer = SuitePrinter::Instance();
  EXPECT_FALSE(printer.BeginDoc("x"));
  EXPECT_FALSE(printer.Printing());
  EXPECT_NE(printer.Printer().printerState(), QPrinter::Active);
  printer.SetPdfFile(folder.Linux("after.pdf"));
  ASSERT_TRUE(PrintOnePage("x"));
  EXPECT_EQ(PdfPages(folder.Linux("after.pdf")), 1);
}

// Without a printer the user is told so in the program's words and may print into a
// PDF file; declined, nothing prints. The file chosen stays the printer's for the
// next print, which asks nothing.
TEST_F(PrintStartTest, NoPrinterOffersAPdfFile) {
  dialogs.Answer(MessageAnswer::No);
  EXPECT_FALSE(PrintOnePage(Gbk("花名册")));
  ASSERT_EQ(dialogs.Messages().size(), 1u);
  const MessageRequest asked = dialogs.Messages()[0];
  EXPECT_EQ(asked.text, Gbk("没有可用的打印机。\r\n\r\n是否打印到PDF文件?"));
  EXPECT_EQ(asked.caption, Gbk("打印"));
  EXPECT_EQ(asked.buttons, MessageButtons::YesNo);
  EXPECT_EQ(dialogs.Questions().size(), 1u);
  EXPECT_FALSE(SuitePrinter::Instance().Printing());

  dialogs.Clear();
  const std::string pdf = folder.Linux("roster.pdf");
  dialogs.Answer(MessageAnswer::Yes);
  dialogs.AnswerFile(LinuxPathToWin(pdf));
  ASSERT_TRUE(PrintOnePage(Gbk("花名册")));
  ASSERT_EQ(dialogs.Questions().size(), 2u);
  const auto& file = std::get<FileRequest>(dialogs.Questions()[1]);
  EXPECT_TRUE(file.save);
  EXPECT_EQ(file.defaultExt, "pdf");
  EXPECT_NE(file.fileName.find(Gbk("花名册.pdf")), std::string::npos);
  EXPECT_EQ(PdfPages(pdf), 1);

  dialogs.Clear();
  ASSERT_TRUE(PrintOnePage("again"));
  EXPECT_TRUE(dialogs.Questions().empty());
  EXPECT_EQ(SuitePrinter::Instance().PdfFile(), pdf);
}

// A PDF file that cannot be written (a folder holds its name) stops the print with a
// message that names the file as the user chose it, not in a backslash form.
TEST_F(PrintStartTest, APdfFileThatCannotBeWrittenIsNamedAsChosen) {
  const std::string pdf = folder.Linux("花名册.pdf");
  std::filesystem::create_directory(pdf);
  dialogs.Answer(MessageAnswer::Yes);
  dialogs.AnswerFile(LinuxPathToWin(pdf));
  EXPECT_FALSE(PrintOnePage(Gbk("花名册")));
  ASSERT_EQ(dialogs.Messages().size(), 2u);
  EXPECT_EQ(GbkToUtf8(dialogs.Messages()[1].text), "打印文件(" + pdf + ")无法写入，请另选文件后再打印!");
}

// A print that could not start, then the print dialog: the PDF file typed there is
// taken, printed into, and shown again by the next print dialog.
TEST_F(PrintStartTest, ThePdfFileOfThePrintDialogIsKeptForTheNext) {
  SuitePrinter& printer = SuitePrinter::Instance();
  EXPECT_FALSE(printer.BeginDoc("x"));
  QtDialogService qtDialogs;
  const QString pdf = QString::fromStdString(folder.Linux("chosen.pdf"));
  WhenShown<QPrintDialog>([&](QPrintDialog* dialog) {
    auto* name = dialog->findChild<QLineEdit*>("filename");
    ASSERT_NE(name, nullptr);
    name->setText(pdf);
    dialog->accept();
  });
  ASSERT_TRUE(qtDialogs.PrinterSetup({}));
  ASSERT_TRUE(PrintOnePage("x"));
  EXPECT_EQ(PdfPages(pdf.toStdString()), 1);
  QString shown;
  WhenShown<QPrintDialog>([&](QPrintDialog* dialog) {
    shown = dialog->findChild<QLineEdit*>("filename")->text();
    dialog->reject();
  });
  EXPECT_FALSE(qtDialogs.PrinterSetup({}));
  EXPECT_EQ(shown, pdf);
  EXPECT_TRUE(dialogs.Questions().empty());
}

}  // namespace
