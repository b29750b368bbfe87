// The program's windows on a desktop as a clerk meets them: under xvfb-run at 1366 x
// 768 with a window manager (scripts/with-openbox, the test qt.DesktopScreen.UnderXvfb)
// every window with its title bar stays inside the screen's available area, Qt's
// dialogs speak Chinese and a new installation's main screen has the default colour.
// Each case saves a picture of the whole screen under build/stats/forms/
// (winzur20-desktop-*-xcb.png; offscreen runs save the window alone as *-offscreen.png).

#include <QApplication>
#include <QFileDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTableWidget>
#include <QTest>
#include <QTextBrowser>

#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/dialogs/ScriptedDialogService.h"
#include "platform/qt/QtDialogService.h"
#include "platform/qt/ScreenFit.h"
#include "platform/qt/SuitePrinter.h"
#include "platform/qt/tests/ModalDriver.h"
#include "platform/qt/tests/ScreenPicture.h"
#include "platform/qt/tests/ShownTexts.h"
#include "platform/settings/SettingsFile.h"
#include "platform/tests/TempTestFolder.h"
#include "platform/text/Gbk.h"
#include "stats/DatawheState.h"
#include "stats/forms/ProfGrid.h"
#include "stats/forms/Tdatawh.h"
#include "stats/forms/tests/MainWindowFixture.h"
#include "stats/forms/tests/PreviewFixture.h"
#include "stats/tests/SetDataFixture.h"

using namespace stats;
using platform::Gbk;

namespace {

using platform::OnADesktop;

void SaveScreenshot(QWidget* window, const std::string& name) {
  platform::SaveScreenPicture(window, std::string(TEST_HELPER_DIR) + "/winzur20-desktop-" + name + "-" +
                                          QApplication::platformName().toStdString() + ".png");
}

// Waits until the window manager framed the window and the window took the available
// area with its frame: at most a few seconds, as long as a window manager needs.
void WaitUntilFitted(QWidget* window) {
  platform::WaitUntilFramed(window);
  static_cast<void>(QTest::qWaitFor([&] { return window->geometry() == platform::AvailableClientArea(window); }, 5000));
  QTest::qWait(200);  // the last paint
}

void ExpectInsideTheAvailableArea(QWidget* window) {
  const QRect available = platform::AvailableScreenArea(window);
  EXPECT_TRUE(available.contains(window->frameGeometry()))
      << "frame " << window->frameGeometry().x() << "," << window->frameGeometry().y() << " "
      << window->frameGeometry().width() << "x" << window->frameGeometry().height() << " in " << available.width()
      << "x" << available.height();
}

// Something of `window` a user must reach lies wholly inside its client area and on
// the screen.
void ExpectShown(QWidget* window, QWidget* part, const char* name) {
  EXPECT_TRUE(part->isVisible()) << name;
  const QRect placed(part->mapTo(window, QPoint(0, 0)), part->size());
  EXPECT_TRUE(window->rect().contains(placed)) << name << " at y " << placed.y() << " height " << placed.height()
                                               << " in a window " << window->height() << " high";
  const QRect onScreen(part->mapToGlobal(QPoint(0, 0)), part->size());
  EXPECT_TRUE(platform::AvailableScreenArea(window).contains(onScreen)) << name << " off the screen at y " << onScreen.y();
}

class DesktopEntryForm : public fixtures::SetDataFixture {
 protected:
  void SetUp() override {
    SetDataFixture::SetUp();
    datawhe() = DatawheState{};
    MakeSet({{1, Gbk("离退休干部经费"), 30, 2, 2}}, {{1, Gbk("甲单位"), Gbk("张三"), "5551234"}});
    SetLook(1, "━━┯━━━━┯━━━━\r\n  行│  金额  │  备注  ", "", "补充资料：年末人数、经费合计");
    zb().First();
    GoTo(data(), 1);
    Main().settings().gridColor = platform::kWhiteColor;
    Main().settings().supplementOn = true;
  }
  platform::ScriptedDialogService dialogs;
  platform::ScopedDialogService use_{dialogs};
};

// The entry form of a sub-table without stubs, with more rows than the screen holds
// and a supplementary row: the title bar, the button row and the 补充资料 row are on
// the screen, the grid scrolls between them, and the row numbers stand beside their
// rows.
TEST_F(DesktopEntryForm, TheEntryFormFitsTheScreen) {
  Tdatawh form(Main());
  form.mode = 0;
  form.show();
  WaitUntilFitted(&form);
  ExpectInsideTheAvailableArea(&form);
  for (QPushButton* button : {form.Button1, form.Button5, form.Button10}) ExpectShown(&form, button, "a button");
  ExpectShown(&form, form.ScrollBox1, "the supplementary row");
  ExpectShown(&form, form.StringGrid2, "the supplementary values");
  ExpectShown(&form, form.ProfGrid1, "the grid");
  // The value row (the appendix grid's second row) shows inside the scroll box.
  const QRect values = form.StringGrid2->visualRect(form.StringGrid2->model()->index(1, 0));
  const QRect valuesInBox(form.StringGrid2->viewport()->mapTo(form.ScrollBox1->viewport(), values.topLeft()), values.size());
  EXPECT_TRUE(form.ScrollBox1->viewport()->rect().contains(valuesInBox)) << "values at y " << valuesInBox.y();
  EXPECT_LE(form.ProfGrid1->geometry().bottom(), form.ScrollBox1->geometry().top());
  EXPECT_GT(form.ProfGrid1->rowCount() * 24, form.ProfGrid1->height());  // it scrolls
  form.ProfGrid1->SetCellText(1, 0, "162.5");
  QApplication::processEvents();
  SaveScreenshot(&form, "entry-form");
  form.reject();
}

// One sheet with a frame drawn on it, for the preview.
class OneSheet : public SheetSource {
 public:
  bool Begin(const PrintPlacement&, const PrintBudget&) override { return true; }
  bool DrawPage(QImage& sheet, bool) override {
    sheet.fill(Qt::white);
    QPainter(&sheet).drawRect(40, 40, sheet.width() - 80, sheet.height() - 80);
    return true;
  }
  bool SheetContinues() const override { return false; }
  void SheetFinished() override {}
};

class DesktopPreview : public formtests::PreviewFixture {};

// The preview window with its tool bar and scroll bars stays on the screen.
TEST_F(DesktopPreview, ThePreviewFitsTheScreen) {
  prview->SetSheetSource(std::make_unique<OneSheet>());
  prview->show();
  WaitUntilFitted(prview.get());
  ASSERT_TRUE(QTest::qWaitFor([&] { return prview->BitBtn9->isEnabled(); }));
  ExpectInsideTheAvailableArea(prview.get());
  ExpectShown(prview.get(), prview->BitBtn10, "the close button");
  ExpectShown(prview.get(), prview->ScrollBar2, "the vertical scroll bar");
  SaveScreenshot(prview.get(), "preview");
  prview->close();
}

class DesktopScreen : public formtests::MainWindowFixture {};

// The print dialog from the program's printing: Chinese, inside the screen.
TEST_F(DesktopScreen, ThePrintDialogSpeaksChinese) {
  platform::TempTestFolder folder;
  platform::SuitePrinter::Instance().Reset();
  platform::SuitePrinter::Instance().SetPdfFile(folder.Linux("report.pdf"));
  QStringList texts;
  platform::WhenModalShown([&](QWidget* dialog) {
    platform::WaitUntilFramed(dialog);
    texts = platform::ShownTexts(dialog);
    ExpectInsideTheAvailableArea(dialog);
    SaveScreenshot(dialog, "print-dialog");
    dialog->close();
  });
  platform::QtDialogService().Print({});
  EXPECT_GT(texts.size(), 3);
  EXPECT_EQ(platform::EnglishWords(texts).join(" | ").toStdString(), "");
}

// The folder dialog (the backup's and the receive's choice of a folder): Chinese.
TEST_F(DesktopScreen, TheFolderDialogSpeaksChinese) {
  platform::TempTestFolder folder;
  std::filesystem::create_directory(folder.Linux("backup"));
  QStringList texts;
  platform::WhenModalShown([&](QWidget* dialog) {
    platform::WaitUntilFramed(dialog);
    texts = platform::ShownTexts(dialog);
    ExpectInsideTheAvailableArea(dialog);
    SaveScreenshot(dialog, "folder-dialog");
    dialog->close();
  });
  platform::QtDialogService().SelectFolder({Gbk("请选择备份文件目录"), "", folder.Win("")});
  EXPECT_GT(texts.size(), 3);
  EXPECT_EQ(platform::EnglishWords(texts, {"backup"}).join(" | ").toStdString(), "");
}

// A new installation starts from the set-up's template: the main screen has the
// default colour, not black, and the window with its title bar fits the screen.
TEST_F(DesktopScreen, ANewInstallationsMainWindowHasTheDefaultColour) {
  std::filesystem::remove(install.Linux("public/data.dat"));
  Tmain& window = Open(3);
  window.show();
  window.websetup();
  WaitUntilFitted(&window);
  ExpectInsideTheAvailableArea(&window);
  ExpectShown(&window, window.StatusBar1, "the status bar");
  const QImage page = window.WebBrowser1->viewport()->grab().toImage();
  EXPECT_EQ(QColor(page.pixel(page.width() / 2, page.height() / 2)), QColor(0x38, 0xB0, 0xDE));
  SaveScreenshot(&window, "main-window");
}

}  // namespace
