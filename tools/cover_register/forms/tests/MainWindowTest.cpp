// The tool's main window in both modes: what shows, the quit button's place, the
// close rules, the status bar, the progress steps, the completeness check and the hidden gesture.

#include "tools/cover_register/forms/Tfrm_Main.h"

#include <QApplication>
#include <QStatusBar>
#include <QTest>

#include <filesystem>

#include <gtest/gtest.h>

#include "platform/text/Gbk.h"
#include "platform/dialogs/ScriptedDialogService.h"
#include "platform/dataset/TField.h"
#include "platform/qt/tests/ShownTexts.h"
#include "platform/tests/TempTestFolder.h"
#include "tools/common/CDataOperate.h"
#include "tools/cover_register/ToolsInstallation.h"
#include "platform/qt/tests/WindowWaits.h"

using namespace tools;
using namespace tools::cover_register;
using platform::Gbk;

namespace {

class MainWindowTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    ToolsInstallation(folder_.Win("")).Complete();
    std::filesystem::create_directories(folder_.Linux("public"));
    window_ = std::make_unique<Tfrm_Main>(GetParam() ? Gbk("登记表管理") : Gbk("封面管理"), folder_.Win("") + "\\",
                                          GetParam() ? 97 : 93, [this] { return now_; });
    window_->LoadAll();
  }
  void TearDown() override { window_.reset(); }
  bool RegisterMode() const { return GetParam(); }

  platform::TempTestFolder folder_;
  platform::ScriptedDialogService dialogs_;
  platform::ScopedDialogService use_{dialogs_};
  int64_t now_ = 1000000;
  std::unique_ptr<Tfrm_Main> window_;
};

TEST_P(MainWindowTest, CaptionTabsAndButtons) {
  Tfrm_Main& w = *window_;
  w.resize(1366, 740);
  w.show();
  EXPECT_EQ(w.RegisterMode(), RegisterMode());
  if (RegisterMode()) {
    EXPECT_EQ(w.windowTitle(), QStringLiteral("省部级离退休干部登记表管理"));
    EXPECT_FALSE(w.PageControl1->isTabVisible(0));
    EXPECT_TRUE(w.PageControl1->isTabVisible(1));
    EXPECT_TRUE(w.PageControl1->isTabVisible(2));
    EXPECT_EQ(w.PageControl1->currentIndex(), 1);
    EXPECT_TRUE(w.btn_LXImport->isVisible());
    EXPECT_EQ(w.btn_Quit->x(), 251);
  } else {
    EXPECT_EQ(w.windowTitle(), "Brelon");
    EXPECT_TRUE(w.PageControl1->isTabVisible(0));
    EXPECT_FALSE(w.PageControl1->isTabVisible(1));
    EXPECT_FALSE(w.PageControl1->isTabVisible(2));
    EXPECT_EQ(w.PageControl1->currentIndex(), 0);
    EXPECT_FALSE(w.btn_LXImport->isVisible());
    EXPECT_EQ(w.btn_Quit->x(), 89);
  }
  EXPECT_EQ(w.lbl_QuitHint->x(), w.btn_Quit->x() + w.btn_Quit->width() + 5);
  EXPECT_FALSE(w.btn_LXExport->isVisible());
  EXPECT_FALSE(w.btn_TongXinLu->isVisible());
  EXPECT_FALSE(w.Frame_Brelon1->edt_UnitNo->isVisibleTo(w.Frame_Brelon1));
  EXPECT_EQ(w.PageControl1->tabText(0), QStringLiteral(" 封面"));
  EXPECT_EQ(w.PageControl1->tabText(1), QStringLiteral("省部级离休干部登记表"));
  EXPECT_EQ(w.PageControl1->tabText(2), QStringLiteral("省部级退休干部登记表"));
  EXPECT_EQ(w.Frame_LXInfo1->ccSearchFieldsPanel1->Rows[0]->ComboBox1->width(), RegisterMode() ? 97 : 93);
  const QFont statusFont = w.StatusText->font();
  EXPECT_EQ(statusFont.family(), QStringLiteral("Noto Serif CJK SC"));
  EXPECT_EQ(statusFont.pixelSize(), 16);
  // No English words of Qt's own in what a user reads.
  for (const QString& text : platform::ShownTexts(&w)) EXPECT_FALSE(text.contains("Cancel")) << text.toStdString();
  // Under a real X server (xvfb-run) the screenshots are brelon.png and tarnel.png.
  const std::string platformName = QApplication::platformName().toStdString();
  const std::string shot = std::string(TEST_HELPER_DIR) + (RegisterMode() ? "/tarnel" : "/brelon") +
                           (platformName == "xcb" ? "" : "-" + platformName) + ".png";
  w.grab().save(QString::fromStdString(shot));
}

TEST_P(MainWindowTest, ClosingSavesTheCoverOrChecksTheRegisters) {
  Tfrm_Main& w = *window_;
  if (!RegisterMode()) {
    w.Frame_Brelon1->edt_Year->setText("2014");
    EXPECT_TRUE(w.close());
    EXPECT_TRUE(std::filesystem::exists(folder_.Linux("public/data.dat")));
    return;
  }
  EXPECT_TRUE(w.close());  // empty registers
  w.show();
  RegisterLogic& lx = w.Frame_LXInfo1->Logic();
  lx.AddRecord();
  lx.DataSet().FieldByName(Gbk("姓名"))->SetAsString("a");
  ASSERT_TRUE(lx.PostRecord());
  RegisterLogic& tx = w.Frame_TXInfo1->Logic();
  tx.AddRecord();
  tx.DataSet().FieldByName(Gbk("姓名"))->SetAsString("b");
  ASSERT_TRUE(tx.PostRecord());
  dialogs_.Answer(platform::MessageAnswer::Ok);
  EXPECT_FALSE(w.close());
  EXPECT_EQ(w.PageControl1->currentIndex(), 1);
  EXPECT_EQ(std::get<platform::MessageRequest>(dialogs_.Questions().back()).text, lx.Info().incompleteMessage);
  // With 离休 complete, the next close shows the 退休 message.
  lx.DataSet().First();
  lx.DataSet().Edit();
  for (const std::string& column : lx.Info().gridColumns)
    if (lx.DataSet().FieldByName(column)->AsString().empty()) lx.DataSet().FieldByName(column)->SetAsString("1");
  ASSERT_TRUE(lx.PostRecord());
  dialogs_.Answer(platform::MessageAnswer::Ok);
  EXPECT_FALSE(w.close());
  EXPECT_EQ(w.PageControl1->currentIndex(), 2);
  EXPECT_EQ(std::get<platform::MessageRequest>(dialogs_.Questions().back()).text, tx.Info().incompleteMessage);
}

// The "搜索" panel lies folded until a click; popped out it is pinned, so leaving it
// with the mouse keeps it open, and only a second click folds it.
TEST_P(MainWindowTest, SearchPanelPopsOutOnAClickAndStaysPinned) {
  window_->resize(1366, 740);
  window_->show();
  window_->PageControl1->setCurrentIndex(RegisterMode() ? 2 : 1);
  for (TFrame_RegisterInfo* frame : {window_->Frame_LXInfo1, window_->Frame_TXInfo1}) {
    SideChannel& side = *frame->SideChannel1;
    int pops = 0;
    auto pinning = side.OnPop;
    side.OnPop = [&] {
      ++pops;
      pinning();
    };
    EXPECT_FALSE(side.IsOpen());
    EXPECT_FALSE(frame->ccSearchFieldsPanel1->isVisibleTo(frame));
    EXPECT_FALSE(side.StayOn());
    QTest::mouseClick(side.CaptionStrip, Qt::LeftButton);
    EXPECT_TRUE(side.IsOpen());
    EXPECT_TRUE(side.StayOn());
    EXPECT_EQ(pops, 1);  // pinning pops nothing a second time
    EXPECT_TRUE(frame->ccSearchFieldsPanel1->isVisibleTo(frame));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&side, &leave);
    EXPECT_TRUE(side.IsOpen());
    QTest::mouseClick(side.CaptionStrip, Qt::LeftButton);
    EXPECT_FALSE(side.IsOpen());
    EXPECT_FALSE(frame->ccSearchFieldsPanel1->isVisibleTo(frame));
    side.OnPop = pinning;
  }
}

// The empty box under the buttons is the status bar's progress panel: 50 pixels beside
// the 300-pixel text panel, at 0 and without text while no work runs.
TEST_P(MainWindowTest, StatusBarShowsTheTextPanelThenAnIdleProgressPanel) {
  Tfrm_Main& w = *window_;
  w.resize(1366, 740);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  QStatusBar* bar = w.statusBar();
  ASSERT_EQ(w.StatusText->parentWidget(), bar);
  ASSERT_EQ(w.ProgressBar1->parentWidget(), bar);
  EXPECT_TRUE(w.StatusText->isVisible());
  EXPECT_TRUE(w.ProgressBar1->isVisible());
  EXPECT_EQ(w.StatusText->width(), 300);
  EXPECT_EQ(w.ProgressBar1->width(), 50);
  const QRect text = w.StatusText->geometry();
  const QRect progress = w.ProgressBar1->geometry();
  EXPECT_GT(progress.left(), text.right());
  EXPECT_LT(progress.left() - text.right(), 12);  // beside it, as the second panel
  EXPECT_TRUE(bar->rect().contains(progress));
  // Below the button bar, inside the window.
  const QRect inWindow(w.ProgressBar1->mapTo(&w, QPoint(0, 0)), progress.size());
  EXPECT_TRUE(w.rect().contains(inWindow));
  EXPECT_GE(inWindow.top(), w.Panel4->mapTo(&w, QPoint(0, w.Panel4->height())).y());
  EXPECT_EQ(w.ProgressBar1->minimum(), 0);
  EXPECT_EQ(w.ProgressBar1->maximum(), 100);
  EXPECT_EQ(w.ProgressBar1->value(), 0);
  EXPECT_FALSE(w.ProgressBar1->isTextVisible());
  EXPECT_TRUE(w.StatusText->text().isEmpty());
}

TEST_P(MainWindowTest, ProgressWrapsAtItsEnd) {
  for (int i = 0; i < 99; ++i) window_->StepProgress();
  EXPECT_EQ(window_->ProgressBar1->value(), 99);
  window_->StepProgress();
  EXPECT_EQ(window_->ProgressBar1->value(), 0);
}

TEST_P(MainWindowTest, CoverCompletenessNamesTheFirstEmptyEdit) {
  dialogs_.Answer(platform::MessageAnswer::Ok);
  window_->Frame_Brelon1->SetEdits(CoverEdits{"2014", "", "u", "", "r", "t", "1", "2"});
  EXPECT_FALSE(window_->CheckCoverComplete());
  EXPECT_EQ(std::get<platform::MessageRequest>(dialogs_.Questions().back()).text, Gbk("请填写‘负责人’"));
  EXPECT_EQ(window_->PageControl1->currentIndex(), 0);
  window_->Frame_Brelon1->SetEdits(CoverEdits{"2014", "", "u", "l", "r", "t", "1", "2"});
  EXPECT_TRUE(window_->CheckCoverComplete());
}

TEST_P(MainWindowTest, HiddenGestureShowsTheAddressBookButtonInCoverModeOnly) {
  QPushButton* button = window_->btn_TongXinLu;
  // Without a first key: the stored time is 0, so only the machine's first 15 s count.
  window_->act_HiddenKey2Execute();
  EXPECT_TRUE(button->isHidden());
  window_->act_HiddenKey1Execute();
  now_ += 14999;
  window_->act_HiddenKey2Execute();
  EXPECT_EQ(button->isHidden(), RegisterMode());
  window_->act_HiddenKey2Execute();  // again within the window: back
  EXPECT_TRUE(button->isHidden());
  now_ += 1;
  window_->act_HiddenKey2Execute();  // too late
  EXPECT_TRUE(button->isHidden());
  if (RegisterMode()) dialogs_.AnswerInput(std::nullopt);
  window_->act_Ctrl_FExecute();  // find by name: nothing in cover mode, a question in register mode
  EXPECT_EQ(dialogs_.Questions().size(), RegisterMode() ? 1u : 0u);
}

// Typed: Ctrl+Alt+F3, Ctrl+Alt+F10 as the gesture was made, and Ctrl+Shift+F3,
// Ctrl+Shift+F10, which reach the program where X or the desktop keeps Ctrl+Alt+Fn
// for switching consoles.
TEST_P(MainWindowTest, HiddenGestureIsTypedWithCtrlAltOrCtrlShift) {
  window_->show();
  QApplication::setActiveWindow(window_.get());
  ASSERT_TRUE(platform::WaitUntilActive(window_.get()));
  for (const Qt::KeyboardModifiers held : {Qt::ControlModifier | Qt::AltModifier, Qt::ControlModifier | Qt::ShiftModifier}) {
    window_->btn_TongXinLu->hide();
    QTest::keyClick(window_.get(), Qt::Key_F3, held);
    QTest::keyClick(window_.get(), Qt::Key_F10, held);
    EXPECT_EQ(window_->btn_TongXinLu->isVisible(), !RegisterMode()) << held.toInt();
  }
}

INSTANTIATE_TEST_SUITE_P(BothModes, MainWindowTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Tarnel" : "Brelon"; });

}  // namespace
