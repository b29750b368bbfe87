// The login dialog driven offscreen on an installation made by the set-up step.

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/access/TADOConnection.h"
#include "platform/access/TADOQuery.h"
#include "platform/dataset/TField.h"
#include "platform/files/ShownPath.h"
#include "platform/files/WinPath.h"
#include "platform/qt/QtText.h"
#include "platform/system/PasswordHash.h"
#include "platform/tests/ProgramWords.h"
#include "platform/text/Gbk.h"
#include "shell/databases/Ut_functions.h"
#include "shell/forms/Ufrm_sec_login.h"
#include "shell/tests/GroupRowWriter.h"
#include "shell/tests/InstalledShell.h"

namespace shell {
namespace {

using platform::Gbk;
using testing::InstalledShell;
using testing::kSaPassword;

// Starts a fresh installation for each test, because GoogleTest makes a new fixture every time.
// Changed databases and recorded messages therefore do not reach the next test.
class LoginFormTest : public ::testing::Test {
 protected:
  LoginFormTest() { shell.Start(); }

  // Clears both fields first, since the dialog starts with the last user name and typing would add
  // to it. The click runs the whole attempt before it returns, so the result can be checked at
  // once.
  void Type(Tfrm_SEC_Login& login, const QString& name, const QString& password) {
    login.edt_User->lineEdit()->clear();
    QTest::keyClicks(login.edt_User->lineEdit(), name);
    login.edt_UserPwd->clear();
    QTest::keyClicks(login.edt_UserPwd, password);
    login.btnOK->click();
  }
  // The recorded texts are in GBK and in the order shown, so expected texts go through Gbk().
  std::vector<std::string> MessageTexts() {
    std::vector<std::string> texts;
    for (const platform::MessageRequest& m : shell.dialogs.Messages()) texts.push_back(m.text);
    return texts;
  }

  InstalledShell shell;
};

TEST_F(LoginFormTest, StartsWithTheLastNameAndAnEmptyPassword) {
  Tfrm_SEC_Login login;
  EXPECT_EQ(login.windowTitle(), QString::fromUtf8("登录窗口"));
  EXPECT_EQ(login.edt_User->currentText(), "sa");
  EXPECT_EQ(login.edt_User->count(), 0);
  EXPECT_TRUE(login.edt_UserPwd->text().isEmpty());
  EXPECT_EQ(login.edt_UserPwd->echoMode(), QLineEdit::Password);
  EXPECT_TRUE(login.btnOK->isDefault());

  // The name is read when a dialog is made, so the change shows in a second dialog and not in the
  // first.
  shell.globalVariant->UserName = Gbk("张三");
  Tfrm_SEC_Login again;
  EXPECT_EQ(again.edt_User->currentText(), QString::fromUtf8("张三"));
}

TEST_F(LoginFormTest, AWrongPasswordIsCountedAndTheRightOneLogsIn) {
  Tfrm_SEC_Login login;
  login.show();
  Type(login, "sa", "wrong");
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{Gbk("登录失败！")});
  EXPECT_EQ(shell.dialogs.Messages()[0].caption, Gbk("确认"));
  EXPECT_EQ(login.Attempts(), 1);
  // 0 is also the value of QDialog::Rejected, so this shows only that the dialog was not accepted.
  EXPECT_EQ(login.result(), 0);
  EXPECT_EQ(login.edt_UserPwd->text(), "wrong");  // the fields keep what was typed
  // The name is typed in mixed case on purpose: the login must still find the user, and
  // LoginNameUpper holds the upper-case form.
  Type(login, "Sa", QString::fromStdString(kSaPassword));
  EXPECT_EQ(login.result(), QDialog::Accepted);
  EXPECT_EQ(shell.security->LoginNameUpper, "SA");
  // Still the one message from the wrong password, so a successful login shows none.
  EXPECT_EQ(MessageTexts().size(), 1u);
}

TEST_F(LoginFormTest, TheThirdFailureClosesTheDialogAsCancelled) {
  Tfrm_SEC_Login login;
  login.show();
  // The dialog stays open after the first two failures, so the same one takes all three attempts.
  // The third brings two messages, which makes four in all.
  for (int attempt = 1; attempt <= 3; ++attempt) Type(login, "nobody", "x");
  EXPECT_EQ(MessageTexts(), (std::vector<std::string>{Gbk("登录失败！"), Gbk("登录失败！"), Gbk("登录失败！"),
                                                      Gbk("系统将关闭！")}));
  EXPECT_EQ(login.result(), QDialog::Rejected);
  // A new dialog's result equals Rejected already, so the visibility is what proves that it
  // closed.
  EXPECT_FALSE(login.isVisible());
}

TEST_F(LoginFormTest, AnErrorInsideTheLoginIsReportedAndNotCounted) {
  platform::access::TADOConnection system;
  ASSERT_TRUE(OpenAccessConnection(&system, shell.exeDir + "data\\TOVU_SYS.mdb", "", ""));
  testing::GroupRow group;
  group.name = "broken";
  group.subSystems = {{true, "one", "01", "0"}};
  testing::WriteGroupRow(system, group);
  // The row is first written whole, then this one column is replaced with rights text that the
  // login is expected to fail on with an error. The user's own row is complete and the password is
  // right, so a plain refusal is not the expected outcome.
  testing::WriteGroupColumn(system, "broken", "Group_DBRight", "\"RightNo\"\r\n\"many\"\r\n");
  system.Execute("INSERT INTO TOVU_User (Login_Name, User_Password, CurrentSubSys, Group_Name, Status, Log_Flag) "
                 "VALUES ('CLERK', '" + platform::HashPassword("pw") + "', 'TOVU_DAT01', 'broken', 0, '0')");
  // The test's own connection is closed before the dialog's login opens the same database.
  system.Close();
  Tfrm_SEC_Login login;
  login.show();
  Type(login, "clerk", "pw");
  ASSERT_EQ(shell.dialogs.ErrorReports().size(), 1u);
  // The report has to name the group whose rights could not be read, so that someone can find the
  // row.
  EXPECT_NE(shell.dialogs.ErrorReports()[0].find("broken"), std::string::npos);
  EXPECT_EQ(login.Attempts(), 0);
  EXPECT_EQ(login.result(), 0);
  EXPECT_TRUE(login.isVisible());
}

// A system database without the users' table (one brought from elsewhere): the report
// names the database and the table in the program's words, and the login stays open.
TEST_F(LoginFormTest, ASystemDatabaseWithoutItsUsersTableIsNamedInTheProgramsWords) {
  platform::access::TADOConnection system;
  ASSERT_TRUE(OpenAccessConnection(&system, shell.exeDir + "data\\TOVU_SYS.mdb", "", ""));
  // The file itself still opens. Only the query for the user can fail, which sets this case apart
  // from the test below, where the file cannot be opened at all.
  system.Execute("DROP TABLE TOVU_User");
  system.Close();
  Tfrm_SEC_Login login;
  login.show();
  Type(login, "sa", QString::fromStdString(kSaPassword));
  ASSERT_EQ(shell.dialogs.ErrorReports().size(), 1u);
  EXPECT_EQ(platform::tests::NotInProgramWords(shell.dialogs.ErrorReports()[0], "TOVU_SYS.mdb"), "");
  EXPECT_EQ(platform::tests::NotInProgramWords(shell.dialogs.ErrorReports()[0], "Tovu_User"), "");
  EXPECT_EQ(login.Attempts(), 0);
  EXPECT_TRUE(login.isVisible());
}

// A system database the layer refuses to open (a Windows Access file the update did
// not convert, another program's file): the clerk reads why, with the file named as
// she knows it, instead of "登录失败！"; the login stays open and the attempt does not
// count. A wrong password after it is still one.
TEST_F(LoginFormTest, ASystemDatabaseThatCannotBeOpenedIsNamedWithItsReason) {
  // The reason is UTF-8 text, looked for in the report after that has been converted from GBK.
  struct Case {
    const char* label;
    std::string bytes;
    const char* reason;
  };
  // The length 20 is given because the text starts with a zero byte, and without it the string
  // would end there. It counts 4 bytes, the 15 letters and spaces, and the closing zero; with 2028
  // filler bytes the file is 2048 long.
  const Case cases[] = {
      {"a Windows Access file", std::string("\x00\x01\x00\x00Standard Jet DB\x00", 20) + std::string(2028, 'j'),
       "是 Windows 版的数据库"},
      {"another program's file", "name,password\r\nsa,x\r\n", ""},
  };
  const std::string system = shell.exeDir + "data\\TOVU_SYS.mdb";
  // The file functions need the Linux path, while the report is checked against the shown form of
  // the Windows path.
  const std::string file = platform::WinPathToLinux(system);
  std::filesystem::copy_file(file, file + ".working");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Cleared for each case, so the single report expected below belongs to this one.
    shell.dialogs.Clear();
    // The temporary stream closes at the end of the statement, so the bytes are on file before the
    // login reads them.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << c.bytes;
    Tfrm_SEC_Login login;
    login.show();
    Type(login, "sa", QString::fromStdString(kSaPassword));
    ASSERT_EQ(shell.dialogs.ErrorReports().size(), 1u);
    const std::string report = shell.dialogs.ErrorReports()[0];
    EXPECT_EQ(platform::tests::NotInProgramWords(report, platform::ShownPath(system)), "");
    EXPECT_NE(platform::GbkToUtf8(report).find(c.reason), std::string::npos) << platform::GbkToUtf8(report);
    const std::vector<std::string> messages = MessageTexts();
    // A file that cannot be opened must not look like a wrong password.
    EXPECT_EQ(std::count(messages.begin(), messages.end(), Gbk("登录失败！")), 0);
    EXPECT_EQ(login.Attempts(), 0);
    EXPECT_TRUE(login.isVisible());
  }
  // The damaged file is still there, so the copy has to be allowed to overwrite it. With the
  // working database back, a wrong password is counted again, which shows that the earlier errors
  // left nothing behind.
  std::filesystem::copy_file(file + ".working", file, std::filesystem::copy_options::overwrite_existing);
  shell.dialogs.Clear();
  Tfrm_SEC_Login login;
  login.show();
  Type(login, "sa", "wrong");
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{Gbk("登录失败！")});
  EXPECT_EQ(login.Attempts(), 1);
}

// The button gets to reject() through act_Cancel, while Escape is handled by QDialog itself.
// Neither way may ask the user a question.
TEST_F(LoginFormTest, CancelAndEscapeCloseTheDialogAsCancelled) {
  Tfrm_SEC_Login login;
  login.show();
  login.btnCancel->click();
  EXPECT_EQ(login.result(), QDialog::Rejected);
  Tfrm_SEC_Login other;
  other.show();
  QTest::keyClick(&other, Qt::Key_Escape);
  EXPECT_EQ(other.result(), QDialog::Rejected);
  EXPECT_TRUE(shell.dialogs.Questions().empty());
}

}  // namespace
}  // namespace shell
