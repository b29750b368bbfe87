/*
 * Logs in through the form's own boxes and buttons against the user table of a test installation.
 * AddUser puts rows into the table, Show builds a new form, and Try types one name and password
 * into the form shown last, so Show has to come before Try. The outcome is read from waiting(),
 * level() and `exitCode`, which records the end of the program instead of ending the test. A new
 * form also starts a new count of wrong tries.
 */
#include "stats/forms/Tlogin.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "engine/sql/TKORVELTable.h"
#include "platform/qt/QtText.h"
#include "platform/system/PasswordHash.h"
#include "platform/text/Gbk.h"
#include "stats/tests/InstallationFixture.h"

using namespace stats;
using platform::Gbk;

namespace {

class TloginTest : public fixtures::InstallationFixture {
 protected:
  // Shows a fresh login form.
  Tlogin& Show() {
    login = std::make_unique<Tlogin>(ExeDir());
    // Ending the program only stores the code here, so the test process lives on. The optional
    // keeps "did not end" apart from "ended with 0".
    login->exitProcess = [this](int code) { exitCode = code; };
    login->resize(800, 600);
    login->show();
    // hasFocus() is true only in the active window, and Try checks where the focus went.
    QApplication::setActiveWindow(login.get());
    return *login;
  }
  // Types a name and a password as the user does, ending with Enter in the password box.
  void Try(const QString& name, const QString& password) {
    login->Edit1->clear();
    login->Edit1->setFocus();
    if (!name.isEmpty()) TypeInto(login->Edit1, name);
    // Enter in the name box does not log in yet; it only moves on to the password box. The try
    // itself is made by Enter there.
    QTest::keyClick(login->Edit1, Qt::Key_Return);
    EXPECT_TRUE(login->Edit2->hasFocus());
    login->Edit2->clear();
    if (!password.isEmpty()) TypeInto(login->Edit2, password);
    QTest::keyClick(login->Edit2, Qt::Key_Return);
  }
  static void TypeInto(QLineEdit* box, const QString& text) {
    // One key carrying the text: test keys have no Chinese characters.
    QKeyEvent typed(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
    // sendEvent delivers the event before it returns, so the event may live on the stack.
    QApplication::sendEvent(box, &typed);
  }

  std::unique_ptr<Tlogin> login;
  std::optional<int> exitCode;
};

TEST_F(TloginTest, StartsWithTheDefaultNameAndAnEmptyPassword) {
  Tlogin& form = Show();
  EXPECT_EQ(form.Edit1->text(), "ccc");
  EXPECT_EQ(form.Edit2->text(), "");
  EXPECT_EQ(form.Edit2->echoMode(), QLineEdit::Password);
  EXPECT_TRUE(form.waiting());
  EXPECT_TRUE(form.pasdbf->Active());
  EXPECT_FALSE(form.Label1->isVisible());
}

// The name is found in upper or in lower case and compared without case, and so is
// the password; the 级别 of the row is the result.
TEST_F(TloginTest, LogsInWhateverTheCase) {
  AddUser("DEF", "pw", 1);
  AddUser(Gbk("张三"), "Secret", 4);
  AddUser("zero", "0", 0);
  AddUser("a\"b", "q", 2);
  struct Case {
    QString name, password;
    uint16_t level;
  };
  // Names are stored in both cases on purpose: "def" has to find DEF, and "CCC" has to find ccc.
  // Level 0 is a successful login too, so success is read from waiting() and not from the level.
  const std::vector<Case> cases = {
      {"ccc", "846", 3},
      {"CCC", "846", 3},
      {"def", "PW", 1},
      {"DEF", "pw", 1},
      {QString::fromUtf8("张三"), "sECRET", 4},
      {"zero", "0", 0},
      {"A\"B", "Q", 2},  // a quote in the name
  };
  for (const Case& c : cases) {
    Show();
    Try(c.name, c.password);
    SCOPED_TRACE(c.name.toStdString());
    EXPECT_FALSE(login->waiting());
    EXPECT_EQ(login->level(), c.level);
    // A login reverses the state the form starts in: the table is closed, the OK button goes and
    // Label1 appears.
    EXPECT_FALSE(login->pasdbf->Active());
    EXPECT_FALSE(login->BitBtn1->isVisible());
    EXPECT_TRUE(login->Label1->isVisible());
    EXPECT_FALSE(exitCode.has_value());
  }
}

TEST_F(TloginTest, WrongTriesEmptyThePasswordAndTheThirdEndsTheProgram) {
  enum class Result { GoesOn, Ends, LogsIn };
  struct Case {
    const char* name;
    std::vector<std::pair<QString, QString>> tries;
    Result result;
  };
  // Each try counts, also one with an empty name, but only a wrong name or password can end the
  // program. So "", "" and then ccc/x ends at the third try, while three empty names go on. A
  // right password at the third try still logs in.
  const Case cases[] = {
      {"two wrong tries go on", {{"ccc", "x"}, {"nobody", "846"}}, Result::GoesOn},
      {"the third wrong try ends", {{"ccc", "x"}, {"ccc", "y"}, {"ccc", "z"}}, Result::Ends},
      {"two empty names and one wrong password end", {{"", "846"}, {"", "846"}, {"ccc", "x"}}, Result::Ends},
      {"an empty name at the third try only goes back", {{"", ""}, {"", ""}, {"", ""}}, Result::GoesOn},
      {"a name that only a filter would match", {{"\") or (1=1", "846"}, {"x\" or \"1\"=\"1", ""}}, Result::GoesOn},
      {"the right one after two wrong", {{"ccc", "x"}, {"", ""}, {"ccc", "846"}}, Result::LogsIn},
  };
  for (const Case& c : cases) {
    Show();
    // `exitCode` belongs to the fixture and outlives the form, so the result of the case before
    // has to be cleared.
    exitCode.reset();
    for (const auto& [name, password] : c.tries) Try(name, password);
    SCOPED_TRACE(c.name);
    EXPECT_EQ(exitCode.has_value(), c.result == Result::Ends);
    EXPECT_EQ(exitCode.value_or(0), 0);
    EXPECT_EQ(login->waiting(), c.result != Result::LogsIn);
    // The password box is emptied only when the user is to try again; after the end or a login the
    // typed text stays.
    EXPECT_EQ(login->Edit2->text().isEmpty(), c.result == Result::GoesOn);
  }
}

TEST_F(TloginTest, EscapeAndCancelEndTheProgram) {
  for (int way = 0; way < 3; ++way) {
    Show();
    exitCode.reset();
    if (way == 0) QTest::keyClick(login->Edit1, Qt::Key_Escape);
    if (way == 1) QTest::keyClick(login->Edit2, Qt::Key_Escape);
    if (way == 2) login->BitBtn2->click();
    // An empty optional does not equal 0, so this also fails when the program was not ended at
    // all.
    EXPECT_EQ(exitCode, 0) << way;
  }
}

TEST_F(TloginTest, OkButtonTriesLikeEnter) {
  Show();
  // Only the password is set: the name box already holds the default ccc.
  login->Edit2->setText("846");
  login->BitBtn1->click();
  EXPECT_FALSE(login->waiting());
  EXPECT_EQ(login->level(), 3);
}

// A password an older table keeps in clear logs in once and is replaced by its hash.
TEST_F(TloginTest, AClearPasswordIsReplacedByItsHash) {
  AddUser("old", "Abc", 2);
  Show();
  Try("old", "abc");
  EXPECT_EQ(login->level(), 2);
  login.reset();
  const std::string stored = StoredPasswordOf("old");
  EXPECT_TRUE(platform::IsPasswordHash(stored)) << stored;
  // The row held "Abc" and the user typed "abc", yet the hash answers to "ABC": case stays without
  // meaning after the replacement. The second login below then runs against the hash instead of
  // the clear text.
  EXPECT_TRUE(platform::VerifyPassword(stored, "ABC"));
  Show();
  Try("old", "ABC");
  EXPECT_EQ(login->level(), 2);
}

}  // namespace

namespace {

TEST_F(TloginTest, ClosingTheWindowCancelsTheLogin) {
  Show();
  // The window's own close ends the program with the same code as Escape and the cancel button.
  login->close();
  EXPECT_EQ(exitCode, 0);
}

}  // namespace
