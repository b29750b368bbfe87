// The login dialog and the main window after SA's login as a user sees them: a
// screenshot of each is saved (under xvfb-run with a window manager the whole screen,
// offscreen the window alone) as build/shell/forms/tovu2015-login-<platform>.png and
// tovu2015-main-<platform>.png, and every character of the titles, labels, buttons and
// status texts is drawn by the font the widget resolved. The main window with its
// navigator on each page, the about box, and the main window of a user whose group
// lacks most rights are saved the same way (tovu2015-main-navigator-, -navigator-page<N>-,
// -about-, -main-restricted-<platform>.png).

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStackedWidget>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTest>

#include <iostream>
#include <string>

#include <gtest/gtest.h>

#include "platform/qt/tests/ModalDriver.h"
#include "platform/qt/tests/ScreenPicture.h"
#include "platform/qt/tests/ShownTexts.h"
#include "shell/Udm.h"
#include "shell/forms/About.h"
#include "shell/forms/Ufrm_main.h"
#include "shell/forms/Ufrm_main_sysnavigator.h"
#include "shell/forms/tests/ClerkUser.h"
#include "shell/forms/tests/LoginAnswer.h"
#include "shell/forms/Ufrm_sec_login.h"
#include "shell/tests/InstalledShell.h"
#include "platform/qt/tests/WindowWaits.h"

namespace shell {
namespace {

using testing::AnswerLoginWith;
using testing::InstalledShell;
using testing::kSaPassword;

using platform::OnADesktop;
using platform::WaitUntilFramed;

void SaveScreenshot(QWidget* window, const std::string& name) {
  platform::SaveScreenPicture(window, std::string(TEST_HELPER_DIR) + "/tovu2015-" + name + "-" +
                                          QApplication::platformName().toStdString() + ".png");
}

// Every character of the widget's texts in the font it resolved.
void ExpectDrawable(const QString& text, const QFont& font) {
  const QFontMetrics metrics(font);
  for (char32_t c : text.toStdU32String()) {
    EXPECT_TRUE(metrics.inFontUcs4(c)) << "U+" << std::hex << static_cast<uint32_t>(c) << " of \""
                                       << text.toStdString() << "\" not in " << QFontInfo(font).family().toStdString();
  }
}

void ExpectWidgetTexts(QWidget* window) {
  ExpectDrawable(window->windowTitle(), window->font());
  for (QLabel* label : window->findChildren<QLabel*>()) {
    if (label->isVisibleTo(window)) ExpectDrawable(label->text(), label->font());
  }
  for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
    if (button->isVisibleTo(window)) ExpectDrawable(button->text(), button->font());
  }
  // The product names, the statistics program, the old system's name and a login name
  // are the system's own words.
  const QStringList own = {"Tovusys", "WinTovu", "WinZUR", "Dos", "CLERK"};
  EXPECT_TRUE(platform::EnglishWords(platform::ShownTexts(window), own).isEmpty())
      << platform::EnglishWords(platform::ShownTexts(window), own).join("; ").toStdString();
}

TEST(Tovu2015Screen, LoginAndMainWindowAfterSasLogin) {
  InstalledShell shell;
  Tdm data;
  dm = &data;
  {
    Tfrm_Main window(shell.exeDir + "Tovu2015");
    bool terminated = false;
    window.terminateApplication = [&] { terminated = true; };
    platform::WhenModalShown([](QWidget* modal) {
      auto* login = dynamic_cast<Tfrm_SEC_Login*>(modal);
      ASSERT_NE(login, nullptr);
      WaitUntilFramed(login);
      SaveScreenshot(login, "login");
      ExpectWidgetTexts(login);
      EXPECT_EQ(QFontInfo(login->lbl_Hint->font()).family(), "Noto Serif CJK SC");
      QTest::keyClicks(login->edt_UserPwd, QString::fromStdString(kSaPassword));
      login->btnOK->click();
    });
    window.showMaximized();
    for (int turn = 0; turn < 500 && !window.LoggedIn() && !terminated; ++turn) {
      QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    ASSERT_TRUE(window.LoggedIn());
    WaitUntilFramed(&window);
    SaveScreenshot(&window, "main");
    ExpectWidgetTexts(&window);
    EXPECT_EQ(window.StatusPanel(1)->text(), QString::fromUtf8("用户：SA"));
    EXPECT_EQ(QFontInfo(window.StatusPanel(1)->font()).family(), "Noto Serif CJK SC");
    // The window stays on the screen.
    EXPECT_LE(window.frameGeometry().width(), window.screen()->availableGeometry().width());
    // The panels share the width as the window has it, none beyond its right edge.
    int right = 0;
    for (int i = 0; i < 6; ++i) right = std::max(right, window.StatusPanel(i)->geometry().right());
    EXPECT_LE(right, window.StatusBar->width());
  }
  dm = nullptr;
}

// The main window after the login of `user`, maximised, with its navigator showing.
// The data module, made and published before the window that uses it.
struct DataModule {
  DataModule() { dm = &data; }
  ~DataModule() { dm = nullptr; }
  Tdm data;
};

class LoggedInScreen {
 public:
  LoggedInScreen(InstalledShell& shell, const std::string& user, const std::string& password)
      : window(shell.exeDir + "Tovu2015") {
    bool terminated = false;
    window.terminateApplication = [&] { terminated = true; };
    AnswerLoginWith(user, password);
    window.showMaximized();
    for (int turn = 0; turn < 500 && frm_MAIN_SysNavigator == nullptr && !terminated; ++turn) {
      QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    EXPECT_TRUE(window.LoggedIn());
    EXPECT_TRUE(platform::WaitUntilExposed(&window));
    // On a desktop the window manager frames and maximises the window: at most a few
    // seconds.
    static_cast<void>(QTest::qWaitFor(
        [&] { return !OnADesktop() || (window.isMaximized() && window.frameGeometry() != window.geometry()); },
        5000));
    QTest::qWait(300);
  }
  DataModule data;
  Tfrm_Main window;
};

TEST(Tovu2015Screen, NavigatorPagesAndAboutBoxAfterSasLogin) {
  InstalledShell shell;
  LoggedInScreen screen(shell, "SA", kSaPassword);
  Tfrm_MAIN_SysNavigator* navigator = frm_MAIN_SysNavigator;
  ASSERT_NE(navigator, nullptr);
  SaveScreenshot(&screen.window, "main-navigator");
  ExpectWidgetTexts(&screen.window);
  // The navigator stays inside the main window's client area.
  const QRect area = screen.window.ClientArea->viewport()->rect();
  EXPECT_TRUE(area.contains(screen.window.NavigatorWindow->geometry()))
      << area.width() << "x" << area.height();
  for (int page = 1; page <= 8; ++page) {
    navigator->Panel_NavigatorClick(page);
    QTest::qWait(100);
    SaveScreenshot(&screen.window, "navigator-page" + std::to_string(page));
    ExpectWidgetTexts(navigator);
    // The labels of the page stay inside it, none over another.
    QWidget* shown = navigator->Notebook_Navigator->currentWidget();
    std::vector<QRect> taken;
    for (QLabel* label : shown->findChildren<QLabel*>()) {
      if (label->isHidden()) continue;
      EXPECT_TRUE(shown->rect().contains(label->geometry())) << label->objectName().toStdString();
      EXPECT_GE(label->width(), label->sizeHint().width()) << label->objectName().toStdString();
      for (const QRect& other : taken) EXPECT_FALSE(other.intersects(label->geometry()));
      taken.push_back(label->geometry());
    }
  }
  platform::WhenModalShown([](QWidget* modal) {
    auto* about = dynamic_cast<TAboutBox*>(modal);
    ASSERT_NE(about, nullptr);
    WaitUntilFramed(about);
    SaveScreenshot(about, "about");
    ExpectWidgetTexts(about);
    about->OKButton->click();
  });
  screen.window.Action("act_About")->trigger();
}

TEST(Tovu2015Screen, MainWindowOfARestrictedUser) {
  InstalledShell shell;
  testing::AddClerk(shell);
  LoggedInScreen screen(shell, "CLERK", testing::kClerkPassword);
  ASSERT_NE(frm_MAIN_SysNavigator, nullptr);
  frm_MAIN_SysNavigator->Panel_NavigatorClick(6);
  QTest::qWait(100);
  SaveScreenshot(&screen.window, "main-restricted");
  ExpectWidgetTexts(&screen.window);
  EXPECT_EQ(screen.window.StatusPanel(1)->text(), QString::fromUtf8("用户：CLERK"));
}

}  // namespace
}  // namespace shell
