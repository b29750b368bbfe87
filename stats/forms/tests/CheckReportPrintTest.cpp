/*
 * Prints check reports into a PDF file and reads that file back with the poppler command-line
 * tools, so the assertions look at the finished pages. Two tests go through the main window's
 * action with a scripted answer to the printer setup; the last calls the print function directly
 * and checks page breaks and fonts.
 */
#include "stats/forms/CheckReportPrint.h"

#include <QAction>

#include <array>
#include <cstdio>
#include <memory>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "platform/tests/CommandOutput.h"

#include "platform/qt/SuitePrinter.h"
#include "platform/text/Gbk.h"
#include "stats/forms/Terrorinfo.h"
#include "stats/forms/tests/MainWindowFixture.h"

using namespace stats;
using platform::Gbk;

namespace {

using platform::tests::CommandOutput;

// The suite printer is one shared instance, so it is reset both before and after each test;
// otherwise the PDF target set here would carry over into later tests.
class CheckReportPrintTest : public formtests::MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    platform::SuitePrinter::Instance().Reset();
    platform::SuitePrinter::Instance().SetPdfFile(pdf);
  }
  void TearDown() override {
    platform::SuitePrinter::Instance().Reset();
    MainWindowFixture::TearDown();
  }
  std::string Text() const { return CommandOutput("pdftotext -layout '" + pdf + "' -"); }
  std::string Fonts() const { return CommandOutput("pdffonts '" + pdf + "'"); }
  // Takes the number after "Pages:" in pdfinfo's output; std::stoi skips the padding blanks and
  // stops at the line end. Without that label the result is 0, which matches no expected count.
  int Pages() const {
    const std::string info = CommandOutput("pdfinfo '" + pdf + "'");
    const size_t at = info.find("Pages:");
    return at == std::string::npos ? 0 : std::stoi(info.substr(at + 6));
  }

  const std::string pdf = install.Linux("report.pdf");
};

// 打印校核结果 after the printer setup: the title, the lines and the page footer.
TEST_F(CheckReportPrintTest, PrintsThroughThePrinterSetup) {
  Tmain& window = Open(3);
  Terrorinfo report;
  window.errorinfoForm = &report;
  report.reportText = Gbk("表1 离退休人员\r\n《表1》第3行: 12 <> 13\r\n");
  // The answer has to be queued before the trigger, which asks for it.
  dialogs.AnswerPrinterSetup(true);
  window.Action("TaskPane1")->trigger();
  const std::string text = Text();
  // pdftotext gives each run of blanks between the title's characters as one.
  EXPECT_TRUE(std::regex_search(text, std::regex("校 +核 +结 +果"))) << text;
  EXPECT_NE(text.find("第1页"), std::string::npos) << text;
  EXPECT_NE(text.find("表1 离退休人员"), std::string::npos) << text;
  EXPECT_NE(text.find("《表1》第3行: 12 <> 13"), std::string::npos) << text;
  EXPECT_EQ(Pages(), 1);
}

TEST_F(CheckReportPrintTest, ACancelledPrinterSetupPrintsNothing) {
  Tmain& window = Open(3);
  Terrorinfo report;
  window.errorinfoForm = &report;
  report.reportText = "x\r\n";
  dialogs.AnswerPrinterSetup(false);
  window.Action("TaskPane1")->trigger();
  EXPECT_FALSE(std::filesystem::exists(pdf));
}

std::string Lines(int count, const std::string& line) {
  std::string report;
  for (int i = 0; i < count; ++i) report += line + "\r\n";
  return report;
}

TEST_F(CheckReportPrintTest, PagesAndFontsOfTheReport) {
  struct Case {
    const char* name;
    std::string report;
    int pages;
  };
  // A page holds 55 lines: 55 stay on one page, 56 need a second, and 111 = 2 * 55 + 1 need a
  // third.
  const Case cases[] = {
      {"headings only", Lines(3, Gbk("表2 汇总")), 1},
      {"plain lines only", Lines(3, "1 = 2"), 1},
      {"a full page", Lines(55, "1 = 2"), 1},
      {"one line over a page", Lines(56, "1 = 2"), 2},
      {"three pages", Lines(111, Gbk("《表1》")), 3},
  };
  for (const Case& c : cases) {
    // Without this, a case that wrote nothing would be judged by the previous case's file.
    std::filesystem::remove(pdf);
    ASSERT_TRUE(PrintCheckReport(c.report)) << c.name;
    EXPECT_EQ(Pages(), c.pages) << c.name;
    const std::string text = Text();
    // The footer looked for is the last page's, such as 第3页 for 111 lines.
    EXPECT_NE(text.find("第" + std::to_string(c.pages) + "页"), std::string::npos) << c.name;
    // 黑体 for the title, 宋体 for the footer: both drawn with the mapped fonts.
    const std::string fonts = Fonts();
    EXPECT_NE(fonts.find("NotoSansCJK"), std::string::npos) << c.name << fonts;
    EXPECT_NE(fonts.find("NotoSerifCJK"), std::string::npos) << c.name << fonts;
  }
}

}  // namespace
