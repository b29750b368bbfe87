// The big-table window offscreen: the work of its timer over a fixture year, the
// buttons it leaves, an error that keeps them disabled, saving the workbook, the
// gesture that shows the Word buttons (also 25 days after the machine started), the
// stop of the unit report by a click on "停止", the year manager opening it, and its
// screenshot under a real X server.

#include "tools/compare/forms/Tfrm_CreateBigTable.h"

#include <QApplication>
#include <QTimer>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <QTest>

#include <gtest/gtest.h>

#include "platform/text/Gbk.h"
#include "platform/system/ProgramStart.h"
#include "platform/dialogs/ScriptedDialogService.h"
#include "platform/documents/XlsxReader.h"
#include "platform/qt/QtText.h"
#include "platform/qt/tests/ModalDriver.h"
#include "platform/tests/DocxReadBack.h"
#include "platform/tests/LibreOfficeConversion.h"
#include "platform/tests/TempTestFolder.h"
#include "tools/common/CGlobalVariant.h"
#include "tools/compare/BigTableBuilder.h"
#include "tools/compare/CDataOperate.h"
#include "tools/compare/YearData.h"
#include "tools/compare/forms/Tfrm_YearZURDataManage.h"
#include "tools/cover_register/ToolsInstallation.h"
#include "platform/qt/tests/WindowWaits.h"

using platform::Gbk;

namespace tools::compare {
namespace {

// In milliseconds this is 2,160,000,000, just above 2,147,483,647, the largest signed 32-bit
// value, so a clock reading squeezed into 32 bits would show up in the gesture tests. The first
// factor is 64 bits wide to keep the product itself from overflowing.
constexpr int64_t kTwentyFiveDays = int64_t{25} * 24 * 3600 * 1000;

// Gives each test its own installation folder, scripted dialogs and a clock it can set. The window
// is created at the first call of Window(), so a test can still change the data before then.
class BigTableWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The inserts below need the tables, so the installation is completed first.
    tools::cover_register::ToolsInstallation(folder_.Win("")).Complete();
    // Both tables hold a summary row with number 0, and each has one unit of its own. The first
    // figures of the summaries, 100 and 200, add up to the 300 that the tests expect on the first
    // sheet.
    for (const auto& [table, number, name, lx] :
         {std::tuple{"Data6", 0, "统计汇总", "100,90;"}, std::tuple{"Data6", 3, "甲单位", "5,4;"},
          std::tuple{"Data31", 0, "统计汇总", "200,150;"}, std::tuple{"Data31", 5, "乙单位", "3;"}})
      Execute(std::string("Insert Into ") + table + Gbk(" (统计年度, 编号, 单位, 表3, 表1, 表7, 附表1) Values ('2014', ") +
              std::to_string(number) + ", '" + Gbk(name) + "', '" + lx +
              "', '10,1,0,11,10,0;4,0,0,4,4,0;', '50,40;', '7')");
  }
  platform::access::TADOConnection* Connection() { return global_.GetSharedConnection(); }
  // A failed ASSERT leaves only this helper; the test is marked as failed but runs on.
  void Execute(const std::string& sql) { ASSERT_TRUE(CDataOperate::ExecuteSql(Connection(), sql)); }
  Tfrm_CreateBigTable& Window() {
    // The clock reads `now_` at each call, so a test moves time by assigning to it.
    if (!window_)
      window_ = std::make_unique<Tfrm_CreateBigTable>(nullptr, "2014", Connection(), [this] { return now_; });
    return *window_;
  }
  // The window shown and its work done.
  Tfrm_CreateBigTable& Built() {
    // Calls the timer's work directly instead of waiting for the timer, so the tables are built
    // when this returns.
    Window().show();
    Window().Timer1Timer();
    QApplication::processEvents();
    return Window();
  }
  std::vector<QPushButton*> WordButtons() {
    return {Window().btn_Word_LX, Window().btn_Word_Simple, Window().btn_Word_Description};
  }

  // The order of these members matters. The folder comes first and so is removed last, `use_`
  // needs `dialogs_`, and the window is destroyed before `global_`, whose connection it uses.
  platform::TempTestFolder folder_;
  platform::ScriptedDialogService dialogs_;
  platform::ScopedDialogService use_{dialogs_};
  tools::CGlobalVariant global_{folder_.Win("") + "\\"};
  std::unique_ptr<Tfrm_CreateBigTable> window_;
  int64_t now_ = kTwentyFiveDays;
};

TEST_F(BigTableWindowTest, TheTimersWorkShowsBothSheetsAndEnablesTheSaveButton) {
  Built();
  EXPECT_TRUE(dialogs_.Questions().empty());
  EXPECT_EQ(Window().StatusBar1->currentMessage(), platform::Text("完成"));
  EXPECT_TRUE(Window().btn_SaveAsXls->isEnabled());
  EXPECT_TRUE(Window().btn_SaveAsXls->isVisible());
  // Hidden yet enabled: the gesture only has to show these buttons for them to work.
  for (QPushButton* button : WordButtons()) {
    EXPECT_FALSE(button->isVisible());
    EXPECT_TRUE(button->isEnabled());
  }
  EXPECT_EQ(Window().PageControl1->tabText(0), platform::Text("大数表"));
  F1Workbook& book = Window().Book();
  EXPECT_EQ(book.SheetName(1), Gbk("离休大数表"));
  EXPECT_EQ(book.SheetName(2), Gbk("退休大数表"));
  book.SetSheet(1);
  EXPECT_EQ(book.TextRC(1, 1), Gbk("统计年度：2014"));
  EXPECT_EQ(book.TextRC(4, 2), Gbk("统计汇总"));
  EXPECT_EQ(book.NumberRC(4, 3), 300);
  EXPECT_EQ(book.TextRC(6, 2), Gbk("甲单位"));
  book.SetSheet(2);
  EXPECT_EQ(book.NumberRC(4, 3), 100);
}

TEST_F(BigTableWindowTest, AnErrorShowsItsMessageAndKeepsTheButtonsDisabled) {
  // One unit gets text where a figure belongs, which makes the work fail on that unit's data.
  Execute(Gbk("Update Data31 Set 附表1='abc' Where 编号=5"));
  Built();
  ASSERT_EQ(dialogs_.Messages().size(), 1u);
  EXPECT_NE(dialogs_.Messages()[0].text.find("abc"), std::string::npos);
  EXPECT_FALSE(Window().btn_SaveAsXls->isEnabled());
  for (QPushButton* button : WordButtons()) EXPECT_FALSE(button->isEnabled());
  // The table is left with rows despite the error: three, as many as the distinct unit numbers 0,
  // 3 and 5 of the fixture.
  EXPECT_EQ(CDataOperate::QueryInteger(Connection(), Gbk("Select Count(*) From 大数表_离休")), 3);
}

TEST_F(BigTableWindowTest, SavingWritesBothSheetsUnderTheNameWithItsExtension) {
  Built();
  // The answer has no extension; the file read back below is big.xlsx, so the window must have
  // added it.
  dialogs_.AnswerFile(folder_.Win("big"));
  Window().btn_SaveAsXlsClick();
  const auto* request = std::get_if<platform::FileRequest>(&dialogs_.Questions().back());
  ASSERT_NE(request, nullptr);
  EXPECT_EQ(request->fileName, Gbk("2014离退休大数表"));
  EXPECT_EQ(request->filter, "*.xlsx|*.xlsx");
  const auto read = platform::ReadXlsx(folder_.Win("big.xlsx"));
  ASSERT_TRUE(read);
  ASSERT_EQ(read->sheets.size(), 2u);
  EXPECT_EQ(read->sheets[0].name, Gbk("离休大数表"));
  // The reader counts rows and columns from 0 and the workbook from 1, so Find(3, 2) is the cell
  // that NumberRC(4, 3) names.
  EXPECT_EQ(read->sheets[0].Find(0, 0)->text, Gbk("统计年度：2014"));
  EXPECT_EQ(read->sheets[0].Find(1, 17)->text, Gbk("享受正省(部)级以上待遇"));
  EXPECT_EQ(read->sheets[0].Find(3, 2)->value, 300);
  EXPECT_EQ(read->sheets[1].Find(2, 2)->text, Gbk("总  数"));
  EXPECT_EQ(read->sheets[1].Find(3, 2)->value, 100);
  // Cancel writes nothing.
  const auto files = [this] { return std::distance(std::filesystem::directory_iterator(folder_.Path()), {}); };
  const auto before = files();
  dialogs_.AnswerFile(std::nullopt);
  Window().btn_SaveAsXlsClick();
  EXPECT_EQ(files(), before);
  // A workbook that cannot be written is named as the user knows it.
  dialogs_.AnswerFile(folder_.Win("missing\\big"));
  Window().btn_SaveAsXlsClick();
  ASSERT_FALSE(dialogs_.Messages().empty());
  const std::string refusal = dialogs_.Messages().back().text;
  // rfind with position 0 matches only at the start, so the message must open with the path in its
  // Linux form.
  EXPECT_EQ(refusal.rfind(folder_.Linux("missing/big.xlsx") + ": ", 0), 0u) << refusal;
  // Runs only where LibreOffice is installed; elsewhere the test ends with the checks above.
  if (platform::tests::LibreOfficeInstalled()) {
    const auto pdfs = platform::tests::ConvertToPdf({folder_.Linux("big.xlsx")}, folder_.Path());
    EXPECT_FALSE(pdfs[0].empty());
  }
}

TEST_F(BigTableWindowTest, TheGestureShowsTheWordButtonsOnlyWithin15Seconds) {
  Built();
  struct Case {
    int64_t secondKeyAfter;
    bool shown;
  };
  // The limit is exclusive: 15000 ms is too late and 14999 ms is in time. The late case has to
  // come first, because the buttons stay visible once they are shown.
  for (const Case& c : {Case{15000, false}, Case{14999, true}}) {
    now_ = kTwentyFiveDays + 1000;
    Window().act_HiddenKey1->trigger();
    now_ += c.secondKeyAfter;
    Window().act_HiddenKey2->trigger();
    for (QPushButton* button : WordButtons()) EXPECT_EQ(button->isVisible(), c.shown) << c.secondKeyAfter;
  }
}

// Typed: Ctrl+Alt+F3, Ctrl+Alt+F10 as the gesture was made, and Ctrl+Shift+F3,
// Ctrl+Shift+F10, which reach the program where X or the desktop keeps Ctrl+Alt+Fn
// for switching consoles.
TEST_F(BigTableWindowTest, TheGestureIsTypedWithCtrlAltOrCtrlShift) {
  Built();
  QApplication::setActiveWindow(&Window());
  // Shortcuts are delivered to the active window only, so the typing waits for activation.
  ASSERT_TRUE(platform::WaitUntilActive(&Window()));
  for (const Qt::KeyboardModifiers held : {Qt::ControlModifier | Qt::AltModifier, Qt::ControlModifier | Qt::ShiftModifier}) {
    // Hidden again before each round, so that the second key combination cannot pass on the
    // strength of the first.
    for (QPushButton* button : WordButtons()) button->hide();
    now_ = kTwentyFiveDays + 1000;
    QTest::keyClick(&Window(), Qt::Key_F3, held);
    QTest::keyClick(&Window(), Qt::Key_F10, held);
    for (QPushButton* button : WordButtons()) EXPECT_TRUE(button->isVisible()) << held.toInt();
  }
}

TEST_F(BigTableWindowTest, TheYearManagerOpensTheWindowOfItsCurrentYear) {
  YearData years(folder_.Win("") + "\\", [this] { return Connection(); });
  Tfrm_YearZURDataManage manager(years, nullptr);
  bool opened = false;
  // The hook is set before the click because btn_CreateBigTableClick blocks in exec. Rejecting the
  // window from inside the hook is what lets the call return.
  platform::WhenModalShown([&opened](QWidget* modal) {
    auto* window = dynamic_cast<Tfrm_CreateBigTable*>(modal);
    opened = window != nullptr;
    if (window) window->reject();
  });
  manager.btn_CreateBigTableClick();
  EXPECT_TRUE(opened);
}

TEST_F(BigTableWindowTest, AClickOnStopEndsTheUnitReportAfterTheStepInProgress) {
  // The report reads the big tables, so they are built here without the window's timer.
  BigTableBuilder(Connection(), "2014").BuildBigTables();
  std::vector<std::string> opened;
  // Records the path in place of starting a program, and the check below reports that a program is
  // there. Both replacements are global and are put back at the end of the test.
  const platform::DocumentOpener previous = platform::SetDocumentOpener([&opened](const std::string& path) {
    opened.push_back(path);
    return true;
  });
  const platform::DocumentProgramCheck previousCheck =
      platform::SetDocumentProgramCheck([](const std::string&) { return true; });
  const char* temp = std::getenv("TMPDIR");
  // The value is copied because setenv may invalidate the pointer from getenv; after that `temp`
  // serves only to tell whether the variable was set.
  const std::string oldTemp = temp ? temp : "";
  ::setenv("TMPDIR", folder_.Path().c_str(), 1);
  // A fresh window lets pending events run at the report's first step; the click
  // waiting there is the user's on "停止".
  Window().show();
  Window().Timer1->stop();  // the tables are built already
  bool stopCaptionShown = false;
  // Queued before the report starts, so that it runs in the events the report processes, nested
  // inside the click further down. That click returns only when the report has ended, so the local
  // flag outlives its use here.
  QTimer::singleShot(0, &Window(), [this, &stopCaptionShown] {
    stopCaptionShown = Window().btn_Word_LX->text() == platform::Text("停止") && Window().btn_Word_LX->isEnabled() &&
                       !Window().btn_Word_Simple->isEnabled();
    // The same button starts and stops the report, so this second click is a request to stop.
    Window().btn_Word_LX->click();
  });
  Window().btn_Word_LX->click();
  EXPECT_TRUE(stopCaptionShown);
  EXPECT_EQ(Window().btn_Word_LX->text(), platform::Text("分地区离休情况"));
  for (QPushButton* button : WordButtons()) EXPECT_TRUE(button->isEnabled());
  EXPECT_TRUE(Window().btn_SaveAsXls->isEnabled());
  // The flag has to be down again, or the next report would end at its first step.
  EXPECT_FALSE(Window().Reports().StopFlag());
  EXPECT_EQ(Window().StatusBar1->currentMessage(), platform::Text("完成"));
  // A stopped report is still saved and opened, once.
  ASSERT_EQ(opened.size(), 1u);
  // Only the first step, the status line, ran: the document holds nothing written.
  const auto read = platform::tests::ReadDocx(opened[0]);
  for (const auto& paragraph : read.paragraphs) EXPECT_EQ(paragraph.Text(), "");
  platform::SetDocumentOpener(previous);
  platform::SetDocumentProgramCheck(previousCheck);
  // A variable that was not set before is removed, not left behind as an empty string.
  if (temp)
    ::setenv("TMPDIR", oldTemp.c_str(), 1);
  else
    ::unsetenv("TMPDIR");
}

// What a user sees after the gesture; under a real X server (xvfb-run) the screenshot
// is duvex-big-tables.png beside the test program.
TEST_F(BigTableWindowTest, TheBigTableWindowOnTheScreen) {
  Window().resize(1200, 600);
  Built();
  Window().act_HiddenKey1->trigger();
  Window().act_HiddenKey2->trigger();
  QApplication::processEvents();
  const std::string platformName = QApplication::platformName().toStdString();
  // Only the xcb platform writes the plain name; a run on "offscreen" writes
  // duvex-big-tables-offscreen.png and leaves the real screenshot alone.
  const std::string shot =
      std::string(TEST_HELPER_DIR) + "/duvex-big-tables" + (platformName == "xcb" ? "" : "-" + platformName) + ".png";
  EXPECT_TRUE(Window().grab().save(QString::fromStdString(shot)));
}

}  // namespace
}  // namespace tools::compare
