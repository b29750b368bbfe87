// The login dialog and the main window after SA's login as a user sees them: a
// screenshot of each is saved (under xvfb-run with a window manager the whole screen,
// offscreen the window alone) as build/shell/forms/tovu2015-login-<platform>.png and
// tovu2015-main-<platform>.png, and every character of the titles, labels, buttons and
// status texts is drawn by the font the widget resolved.

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTest>

#include <iostream>
#include <string>

#include <gtest/gtest.h>

#include "platform/qt/tests/ModalDriver.h"
#include "platform/qt/tests/ShownTexts.h"
#include "shell/Udm.h"
#include "shell/forms/Ufrm_main.h"
#include "shell/forms/Ufrm_sec_login.h"
#include "shell/tests/InstalledShell.h"

namespace shell {
namespace {

using testing::InstalledShell;
using testing::kSaPassword;

bool OnADesktop() { return QApplication::platformName() == "xcb"; }

void SaveScreenshot(QWidget* window, const std::string& name) {
  const std::string path =
      std::string(TEST_HELPER_DIR) + "/tovu2015-" + name + "-" + QApplication::platformName().toStdString() + ".png";
  const QPixmap picture = OnADesktop() ? window->screen()->grabWindow(0) : window->grab();
  EXPECT_TRUE(picture.save(QString::fromStdString(path))) << path;
  std::cout << "screenshot: " << path << "\n";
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
  EXPECT_TRUE(platform::EnglishWords(platform::ShownTexts(window), {"Tovusys", "WinTovu"}).isEmpty())
      << platform::EnglishWords(platform::ShownTexts(window)).join("; ").toStdString();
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
      EXPECT_TRUE(QTest::qWaitForWindowExposed(login));
      QTest::qWait(300);  // the window manager's frame and the last paint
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
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(300);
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

}  // namespace
}  // namespace shell
