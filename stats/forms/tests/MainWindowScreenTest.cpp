// The main window as a user sees it: a screenshot is saved (under xvfb-run a real X
// window; offscreen otherwise), and every character of the title, the menu-bar
// buttons and the status bar is drawn by the font the widget resolved and converts
// back to the program's GBK text.

#include <QAction>
#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QPixmap>
#include <QToolBar>
#include <QToolButton>

#include <iostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/qt/QtText.h"
#include "platform/text/Gbk.h"
#include "stats/forms/Tlogin.h"
#include "stats/forms/tests/MainWindowFixture.h"

using namespace stats;
using platform::Gbk;

namespace {

class MainWindowScreen : public formtests::MainWindowFixture {};

struct ShownText {
  QString shown;
  std::string gbk;  // what the program holds
  QFont font;
};

TEST_F(MainWindowScreen, SavesAScreenshotWithEveryCharacterInItsFont) {
  // A picture of the program folder as the main screen's picture.
  QPixmap(":/stats/Tlogin.jpg").save(QString::fromStdString(install.Linux("pic.jpg")));
  WriteSettings(Gbk("离退休干部统计(7.二〇〇三年报)") + "\r\n7\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n38B0DE\r\npic.jpg\r\n");
  Tmain& window = Open(3);
  window.show();
  window.websetup();
  QApplication::processEvents();

  const std::string screenshot =
      std::string(TEST_HELPER_DIR) + "/winzur20-main-window-" + QApplication::platformName().toStdString() + ".png";
  ASSERT_TRUE(window.grab().save(QString::fromStdString(screenshot)));
  std::cout << "screenshot: " << screenshot << "\n";

  std::vector<ShownText> texts = {{window.windowTitle(), "Zursys", window.font()}};
  for (const char* caption : {" &1.录  改 ", " &2.查  询 ", " &3.校  核 ", " &4.汇总计算 ", " &5.打  印 ",
                              " &6.信息交换 ", " &7.系  统 "}) {
    auto buttons = window.ToolBar1->findChildren<QToolButton*>();
    const std::string gbk = Gbk(caption);
    const QString shown = platform::ToQString(gbk);
    bool found = false;
    for (QToolButton* button : buttons) {
      if (button->text() != shown) continue;
      texts.push_back({button->text(), gbk, button->font()});
      found = true;
    }
    EXPECT_TRUE(found) << caption;
  }
  texts.push_back({window.StatusPanel(0)->text(), Gbk(" 当前套表:离退休干部统计(7.二〇〇三年报)"), window.StatusPanel(0)->font()});

  for (const ShownText& text : texts) {
    SCOPED_TRACE(text.shown.toStdString());
    EXPECT_EQ(platform::ToGbk(text.shown), text.gbk);
    const QFontMetrics metrics(text.font);
    for (char32_t c : text.shown.toStdU32String()) {
      if (c == '&') continue;  // the accelerator mark is not drawn
      EXPECT_TRUE(metrics.inFontUcs4(c)) << "U+" << std::hex << static_cast<uint32_t>(c) << " not in "
                                         << QFontInfo(text.font).family().toStdString();
    }
  }
  // The status bar's 宋体 resolves to the serif CJK font.
  EXPECT_EQ(QFontInfo(window.StatusPanel(0)->font()).family(), "Noto Serif CJK SC");
}

}  // namespace

namespace {

// The login over its picture: the boxes and buttons stand inside the raised frame.
TEST_F(MainWindowScreen, LoginLaysItsControlsIntoTheFrame) {
  Tlogin login(ExeDir());
  login.exitProcess = [](int) {};
  login.resize(1280, 800);
  login.show();
  QApplication::processEvents();
  const std::string screenshot =
      std::string(TEST_HELPER_DIR) + "/winzur20-login-" + QApplication::platformName().toStdString() + ".png";
  ASSERT_TRUE(login.grab().save(QString::fromStdString(screenshot)));
  EXPECT_FALSE(login.Image1->pixmap().isNull());
  const QRect frame = login.Bevel1->geometry();
  for (QWidget* control : std::initializer_list<QWidget*>{login.Edit1, login.Edit2, login.BitBtn1, login.BitBtn2}) {
    EXPECT_TRUE(frame.contains(control->geometry())) << control->objectName().toStdString();
  }
  EXPECT_EQ(login.Edit1->width(), 1280 * 128 / 800);
  EXPECT_EQ(login.Edit1->y(), 800 * 342 / 600);
}

// On every screen size the buttons keep clear of the boxes and of the "用户名" and
// "密  码" labels, inside the frame.
TEST_F(MainWindowScreen, LoginButtonsOverlapNothingOnAnyScreen) {
  Tlogin login(ExeDir());
  login.exitProcess = [](int) {};
  login.show();
  for (const QSize screen : {QSize(800, 600), QSize(1024, 768), QSize(1280, 800), QSize(1366, 768), QSize(1366, 900),
                             QSize(1920, 1080), QSize(1920, 1200), QSize(2560, 1440)}) {
    SCOPED_TRACE(std::to_string(screen.width()) + "x" + std::to_string(screen.height()));
    login.resize(screen);
    QApplication::processEvents();
    const QRect frame = login.Bevel1->geometry();
    for (QWidget* button : std::initializer_list<QWidget*>{login.BitBtn1, login.BitBtn2}) {
      EXPECT_TRUE(frame.contains(button->geometry()));
      for (QWidget* other : std::initializer_list<QWidget*>{login.fcLabel1, login.Edit1, login.Edit2})
        EXPECT_FALSE(button->geometry().intersects(other->geometry()))
            << button->objectName().toStdString() << " over " << other->objectName().toStdString();
    }
    EXPECT_LE(login.Edit2->geometry().bottom(), frame.bottom());
  }
}

}  // namespace
