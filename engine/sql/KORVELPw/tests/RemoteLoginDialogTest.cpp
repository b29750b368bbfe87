/*
 * Tests the remote login prompt through the session's login callback instead of calling the dialog
 * function, so the installation is covered as well. Each test hands WhenModalShown its user
 * actions before calling Login, because that call blocks until the dialog closes. What the dialog
 * showed is copied out and compared afterwards.
 */
#include "engine/sql/KORVELPw/RemoteLoginDialog.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <string>

#include <gtest/gtest.h>

#include "engine/sql/KORVELPw/KORVELPw.h"
#include "engine/sql/tests/SessionFixture.h"
#include "platform/qt/tests/ModalDriver.h"
#include "platform/text/Gbk.h"

namespace korvel::test {
namespace {

class RemoteLoginDialogTest : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    InstallSessionDialogs();
  }
  void TearDown() override {
    // The dialogs are installed on the class, not on one session, so they would otherwise outlive
    // this test.
    TKORVELSession::InstallPasswordDialog(nullptr);
    TKORVELSession::InstallLoginDialog(nullptr);
    SessionTest::TearDown();
  }
  // Both strings go in as the prefilled texts and come out as the typed ones.
  bool Login(std::string& user, std::string& password) {
    return TKORVELSession::RemoteLoginCallback(DefaultSessionComponent, user, 255, 255, password);
  }
};

// The session's login handler shows the prompt with the engine's texts; OK hands the
// typed ones back as GBK.
TEST_F(RemoteLoginDialogTest, OKHandsTheTypedLoginToTheSession) {
  static const std::string given = platform::Gbk("张三");
  QString shownUser;
  QString shownPassword;
  platform::WhenModalShown([&](QWidget* dialog) {
    auto* user = dialog->findChild<QLineEdit*>("UserNameEdit");
    auto* password = dialog->findChild<QLineEdit*>("PasswordEdit");
    // Read before the password is cleared, to capture what the engine passed in.
    shownUser = user->text();
    shownPassword = password->text();
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    EXPECT_EQ(dialog->focusWidget(), password);  // the name is known
    password->clear();
    // Typed as one key press carrying the text, as an input method delivers it.
    QTest::sendKeyEvent(QTest::Click, password, Qt::Key_unknown, QString::fromUtf8("密码"), Qt::NoModifier);
    // Return triggers the default button, which closes the dialog as OK does.
    QTest::keyClick(password, Qt::Key_Return);
  });
  std::string user = given;
  std::string password = "old";
  EXPECT_TRUE(Login(user, password));
  EXPECT_EQ(shownUser, QString::fromUtf8("张三"));
  EXPECT_EQ(shownPassword, "old");
  EXPECT_EQ(user, given);
  // The text was typed as Unicode, so equality here shows the conversion to GBK.
  EXPECT_EQ(password, platform::Gbk("密码"));
}

TEST_F(RemoteLoginDialogTest, CancelGivesUpAndKeepsTheTexts) {
  platform::WhenModalShown([](QWidget* dialog) {
    QTest::keyClicks(dialog->findChild<QLineEdit*>("UserNameEdit"), "typed");
    QTest::mouseClick(dialog->findChild<QPushButton*>("CancelButton"), Qt::LeftButton);
  });
  std::string user;
  std::string password = "old";
  EXPECT_FALSE(Login(user, password));
  // The edit held "typed" when Cancel was pressed, so an empty name proves that nothing was
  // written back.
  EXPECT_EQ(user, "");
  EXPECT_EQ(password, "old");
}

}  // namespace
}  // namespace korvel::test
