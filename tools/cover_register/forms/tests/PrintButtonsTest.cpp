// 打印 in register mode: the print workbook shown in a print preview while the main
// window is hidden, printed from there into a PDF file (the registers' column titles
// head every page), and its working file gone afterwards.

#include <QApplication>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "platform/text/Gbk.h"
#include "platform/dialogs/ScriptedDialogService.h"
#include "platform/qt/SuitePrinter.h"
#include "platform/qt/tests/ModalDriver.h"
#include "platform/tests/CommandOutput.h"
#include "platform/tests/TempTestFolder.h"
#include "tools/common/CGlobalVariant.h"
#include "tools/cover_register/WorkbookJobs.h"
#include "tools/cover_register/ToolsInstallation.h"
#include "tools/cover_register/forms/Tfrm_Main.h"

using namespace tools;
using namespace tools::cover_register;
using platform::Gbk;

namespace {

// Drives the print button of the register-mode window from the click to the finished PDF. The
// fixture builds a fresh installation in a temporary folder, points TMPDIR into it and sends the
// printer's output to a PDF there, so the tests can check both the working file and the printed
// text. One test puts rows straight into the database, prints from inside the modal preview and
// reads the pages back as text. The other removes a register table and expects a message in place
// of the preview.
class PrintButtonsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ToolsInstallation(folder_.Win("")).Complete();
    std::filesystem::create_directories(folder_.Linux("tmp"));
    const char* tmp = std::getenv("TMPDIR");
    // An unset and an empty TMPDIR are both kept as "", and TearDown unsets the variable for
    // either.
    keptTmp_ = tmp ? tmp : "";
    ::setenv("TMPDIR", folder_.Linux("tmp").c_str(), 1);
    window_ = std::make_unique<Tfrm_Main>(Gbk("登记表管理"), folder_.Win(""), 97);
    window_->LoadAll();
    window_->Frame_Brelon1->edt_Year->setText("2014");
    window_->Frame_Brelon1->edt_UnitName->setText(QStringLiteral("甲单位"));
    // The printer is one instance shared by the whole process, so it is reset before the PDF path
    // is set and again in TearDown; otherwise the path would carry over into later tests.
    platform::SuitePrinter::Instance().Reset();
    platform::SuitePrinter::Instance().SetPdfFile(folder_.Linux("print.pdf"));
  }
  void TearDown() override {
    window_.reset();
    platform::SuitePrinter::Instance().Reset();
    if (keptTmp_.empty()) ::unsetenv("TMPDIR");
    else ::setenv("TMPDIR", keptTmp_.c_str(), 1);
  }
  // Numbers run from 1 to count and names from P1, so a second call in one test would repeat them.
  // The rows go in over a separate connection after SetUp has run LoadAll, so the window has not
  // loaded them when it does.
  void AddPersons(int count) {
    platform::access::TADOConnection connection;
    connection.SetConnectionString(AccessConnectionString(folder_.Win("data\\vkq.dat")));
    for (int i = 1; i <= count; ++i)
      connection.Execute(Gbk("Insert Into 离休省级干部登记表 (自动编号, 序号, 姓名, 性别) Values (") + std::to_string(i) +
                         ", " + std::to_string(i) + ", 'P" + std::to_string(i) + "', '" + Gbk("男") + "')");
  }
  std::string PageText(int page) const {
    const std::string number = std::to_string(page);
    // The final "-" sends the page's text to standard output; it is converted to GBK so that it
    // can be searched for Gbk() literals.
    return platform::Utf8ToGbk(platform::tests::CommandOutput("pdftotext -layout -f " + number + " -l " + number +
                                                              " '" + folder_.Linux("print.pdf") + "' -"));
  }

  platform::TempTestFolder folder_;
  platform::ScriptedDialogService dialogs_;
  // Declared after dialogs_, which it refers to, and so destroyed before it.
  platform::ScopedDialogService use_{dialogs_};
  std::unique_ptr<Tfrm_Main> window_;
  std::string keptTmp_;
};

TEST_F(PrintButtonsTest, RegistersPrintFromThePreviewWithTheirTitleRowsOnEveryPage) {
  AddPersons(40);
  window_->resize(1366, 740);
  window_->show();
  const std::string workingFile = folder_.Linux("tmp/temp.xlsx");
  bool hiddenMeanwhile = false, fileMeanwhile = false;
  // Registered before the click, because the click returns only once the modal preview has closed.
  // The locals captured by reference are therefore still alive when this runs.
  platform::WhenShown<QPrintPreviewDialog>([&](QPrintPreviewDialog* preview) {
    hiddenMeanwhile = !window_->isVisible();
    fileMeanwhile = std::filesystem::exists(workingFile);
    preview->resize(1100, 700);
    QApplication::processEvents();
    // Under a real X server (xvfb-run) the screenshot is register-preview.png.
    const std::string platformName = QApplication::platformName().toStdString();
    preview->grab().save(QString::fromStdString(std::string(TEST_HELPER_DIR) + "/register-preview" +
                                                (platformName == "xcb" ? "" : "-" + platformName) + ".png"));
    preview->findChild<QPrintPreviewWidget*>()->print();
    // Ends the preview's modal loop; without it the click below would never return.
    preview->reject();
  });
  window_->btn_Print->click();
  EXPECT_TRUE(hiddenMeanwhile);
  EXPECT_TRUE(fileMeanwhile);
  EXPECT_TRUE(window_->isVisible());
  EXPECT_FALSE(std::filesystem::exists(workingFile));
  EXPECT_TRUE(dialogs_.Questions().empty());

  const std::string first = PageText(1), second = PageText(2);
  EXPECT_NE(first.find(Gbk("享受副省部级单项及以上待遇离休干部登记表")), std::string::npos);
  EXPECT_NE(first.find(Gbk("填报单位（盖章）：甲单位")), std::string::npos);
  EXPECT_NE(first.find(Gbk("截止时间: 2014年12月31日")), std::string::npos);
  // The trailing space keeps P10 to P19 from matching.
  EXPECT_NE(first.find("P1 "), std::string::npos);
  EXPECT_EQ(second.find(Gbk("享受副省部级单项及以上待遇离休干部登记表")), std::string::npos);
  EXPECT_NE(second.find(Gbk("出生年月")), std::string::npos);  // the column titles again
  EXPECT_NE(second.find(Gbk("离休时工作单位及职务")), std::string::npos);
  EXPECT_EQ(second.find("P1 "), std::string::npos);
  // A person's value on page 2 shows that the rows continue there, not just the column titles.
  EXPECT_NE(second.find(Gbk("男")), std::string::npos);
  // Page 1 as a picture beside the test program, for a look.
  platform::tests::CommandOutput("pdftoppm -png -r 60 -singlefile -f 1 -l 1 '" + folder_.Linux("print.pdf") + "' '" +
                                 std::string(TEST_HELPER_DIR) + "/register-print'");
  EXPECT_TRUE(std::filesystem::exists(std::string(TEST_HELPER_DIR) + "/register-print.png"));
}

TEST_F(PrintButtonsTest, AFailedFillShowsNoPreview) {
  // The registers' statement fails on a table that is gone.
  platform::access::TADOConnection connection;
  connection.SetConnectionString(AccessConnectionString(folder_.Win("data\\vkq.dat")));
  // Dropped after SetUp has loaded the window, so loading succeeds and the failure comes with the
  // print.
  connection.Execute(Gbk("Drop Table 退休省级干部登记表"));
  window_->show();
  window_->btn_Print->click();  // a preview would wait here for a user
  EXPECT_TRUE(window_->isVisible());
  EXPECT_EQ(dialogs_.Messages().size(), 1u);
  EXPECT_TRUE(window_->StatusText->text().isEmpty());
}

}  // namespace
