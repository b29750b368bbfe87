/*
 * Drives the password dialog through its own widgets with key presses and mouse clicks, then
 * checks the buttons' state, the answer given and the session's password list. The first tests
 * build the dialog directly and use it without a modal run. The later ones call
 * ShowPasswordDialog, which comes back only when the dialog closes, so the user's steps are handed
 * to WhenModalShown beforehand. The last two install a dialog on the session and open an encrypted
 * table, so that the engine does the asking.
 */
#include "engine/sql/KORVELPw/TKORVELPasswordDialog.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTest>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/sql/KORVELPw/KORVELPw.h"
#include "engine/sql/TKORVELTable.h"
#include "engine/sql/tests/LockedTableFixture.h"
#include "engine/storage/TDataSession.h"
#include "platform/qt/tests/ModalDriver.h"
#include "platform/text/Gbk.h"

namespace korvel::test {
namespace {

// The dialog's controls, found by their names as a user's script would.
struct Controls {
  // findChild searches all levels, so the controls inside the group box are found from the dialog
  // too. It gives null when no child has both the name and the type.
  explicit Controls(QWidget* dialog)
      : edit(dialog->findChild<QLineEdit*>("Edit")),
        add(dialog->findChild<QPushButton*>("AddButton")),
        remove(dialog->findChild<QPushButton*>("RemoveButton")),
        removeAll(dialog->findChild<QPushButton*>("RemoveAllButton")),
        ok(dialog->findChild<QPushButton*>("OKButton")),
        cancel(dialog->findChild<QPushButton*>("CancelButton")) {}
  QLineEdit* edit;
  QPushButton* add;
  QPushButton* remove;
  QPushButton* removeAll;
  QPushButton* ok;
  QPushButton* cancel;
};

class PasswordDialogTest : public LockedTableTest {
 protected:
  TKORVELSession& Session() { return *DefaultSessionComponent; }
  // Reads the engine's session rather than the component handed to the dialog, so a test sees what
  // reached the engine.
  static std::vector<std::string> Passwords() { return DefaultSession()->Passwords(); }
  // Opens the encrypted table as a program does, through a table component on the
  // database; the engine code it raises, 0 when it opened.
  uint16_t OpenLockedTable() {
    TKORVELTable table;
    table.SetDatabaseName("Secure");
    table.SetTableName("locked");
    const uint16_t code = RaisedCode([&] { table.Open(); });
    // A refused open must not leave the table active, and a successful one must. The check does
    // not stop the test, so the code is still returned.
    EXPECT_EQ(table.Active(), code == 0);
    return code;
  }
};

TEST_F(PasswordDialogTest, FormHasItsControlsWhereTheyBelong) {
  TKORVELPasswordDialog dialog(Session());
  EXPECT_EQ(dialog.objectName(), "KORVELPasswordDialog");
  EXPECT_EQ(dialog.windowTitle(), "Enter password");
  EXPECT_EQ(dialog.size(), QSize(273, 132));
  // Equal smallest and largest sizes keep the user from resizing the dialog.
  EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());

  struct ControlCase {
    const char* name;
    const char* parent;
    QString caption;
    QRect geometry;
  };
  const ControlCase cases[] = {
      {"GroupBox1", "KORVELPasswordDialog", "Password", QRect(8, 8, 257, 81)},
      {"Edit", "GroupBox1", "", QRect(16, 18, 225, 21)},
      {"AddButton", "GroupBox1", "&Add", QRect(16, 46, 65, 25)},
      {"RemoveButton", "GroupBox1", "&Remove", QRect(88, 46, 65, 25)},
      {"RemoveAllButton", "GroupBox1", "Re&move all", QRect(160, 46, 81, 25)},
      {"OKButton", "KORVELPasswordDialog", "&OK", QRect(109, 98, 75, 25)},
      {"CancelButton", "KORVELPasswordDialog", "Cancel", QRect(190, 98, 75, 25)},
  };
  for (const ControlCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto* control = dialog.findChild<QWidget*>(c.name);
    // Ends the test here when a control is missing, since the lines below dereference it.
    ASSERT_NE(control, nullptr);
    // Geometry is relative to the parent, so both are checked: Add at (16, 46) in a group box at
    // (8, 8) stands at (24, 54) in the dialog.
    EXPECT_EQ(control->parentWidget()->objectName(), c.parent);
    EXPECT_EQ(control->geometry(), c.geometry);
    // The edit is neither a button nor a group box, so its caption is not compared.
    if (auto* button = qobject_cast<QPushButton*>(control)) {
      EXPECT_EQ(button->text(), c.caption);
    } else if (auto* box = qobject_cast<QGroupBox*>(control)) {
      EXPECT_EQ(box->title(), c.caption);
    }
  }

  Controls controls(&dialog);
  EXPECT_EQ(controls.edit->echoMode(), QLineEdit::Password);
  EXPECT_EQ(controls.edit->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, controls.edit), '*');
  EXPECT_TRUE(controls.ok->isDefault());
  // focusWidget names the child that will take the focus, even though this dialog is never shown.
  EXPECT_EQ(dialog.focusWidget(), controls.edit);
  // Tab runs through the group box first, then OK and Cancel.
  const QWidget* order[] = {controls.edit, controls.add, controls.remove, controls.removeAll, controls.ok,
                            controls.cancel};
  // Six controls make five neighbouring pairs; what follows Cancel in the chain is left open.
  for (size_t i = 0; i + 1 < std::size(order); ++i) EXPECT_EQ(order[i]->nextInFocusChain(), order[i + 1]) << i;
  const QPoint screenCentre = QGuiApplication::primaryScreen()->geometry().center();
  // The distance is the sum of both axes, which leaves room for one pixel of rounding in each
  // direction.
  EXPECT_LE((dialog.geometry().center() - screenCentre).manhattanLength(), 2);
}

// One step a user takes in the dialog.
enum class Step { Type, Erase, Add, Remove, RemoveAll };

// The steps run in order on a new dialog, and the flags and text are what must hold after the last
// one.
struct EnablingCase {
  const char* what;
  std::vector<Step> steps;
  bool add, remove, ok;
  QString edit;  // what the edit holds afterwards
};

// Add and Remove follow the edit's text; OK follows the text or a password added in
// this dialog. Remove and Remove all add nothing, so they do not make OK pressable.
TEST_F(PasswordDialogTest, ButtonsAreEnabledByTheEditAndByAnAddedPassword) {
  using S = Step;
  // Add and Remove clear the edit, while Remove all leaves it alone. That is why "removed" ends
  // with everything disabled and "all removed" still has "pw" and all three buttons enabled.
  const EnablingCase cases[] = {
      {"at start", {}, false, false, false, ""},
      {"typed", {S::Type}, true, true, true, "pw"},
      {"typed and erased", {S::Type, S::Erase}, false, false, false, ""},
      {"added", {S::Type, S::Add}, false, false, true, ""},
      {"added, typed again", {S::Type, S::Add, S::Type}, true, true, true, "pw"},
      {"added, typed and erased", {S::Type, S::Add, S::Type, S::Erase}, false, false, true, ""},
      {"removed", {S::Type, S::Remove}, false, false, false, ""},
      {"all removed", {S::Type, S::RemoveAll}, true, true, true, "pw"},
      {"all removed with empty edit", {S::RemoveAll}, false, false, false, ""},
  };
  for (const EnablingCase& c : cases) {
    SCOPED_TRACE(c.what);
    // OK remembers a password added in its dialog, so each case needs a new one. The session's
    // list is not reset between cases.
    TKORVELPasswordDialog dialog(Session());
    // show() returns at once, unlike a modal run, so the steps can be taken in line.
    dialog.show();
    Controls controls(&dialog);
    for (Step step : c.steps) {
      switch (step) {
        case S::Type: QTest::keyClicks(controls.edit, "pw"); break;
        // One backspace for each character of "pw"; a longer typed text would need more.
        case S::Erase: controls.edit->backspace(); controls.edit->backspace(); break;
        case S::Add: QTest::mouseClick(controls.add, Qt::LeftButton); break;
        case S::Remove: QTest::mouseClick(controls.remove, Qt::LeftButton); break;
        case S::RemoveAll: QTest::mouseClick(controls.removeAll, Qt::LeftButton); break;
      }
    }
    EXPECT_EQ(controls.add->isEnabled(), c.add);
    EXPECT_EQ(controls.remove->isEnabled(), c.remove);
    EXPECT_EQ(controls.ok->isEnabled(), c.ok);
    EXPECT_EQ(controls.edit->text(), c.edit);
    // A click can move the focus to the button, so the dialog has to hand it back to the edit for
    // the next password.
    EXPECT_EQ(dialog.focusWidget(), controls.edit);
  }
}

// The buttons change the session's passwords with the typed text as GBK.
TEST_F(PasswordDialogTest, ButtonsChangeTheSessionsPasswords) {
  static const std::string chinese = platform::Gbk("表1密码");
  Session().AddPassword("kept");
  TKORVELPasswordDialog dialog(Session());
  dialog.show();
  Controls controls(&dialog);

  // Typed as one key press carrying the text, as an input method delivers it.
  QTest::sendKeyEvent(QTest::Click, controls.edit, Qt::Key_unknown, QString::fromUtf8("表1密码"), Qt::NoModifier);
  QTest::mouseClick(controls.add, Qt::LeftButton);
  // The list keeps the order of adding, so the new password stands after "kept".
  EXPECT_EQ(Passwords(), (std::vector<std::string>{"kept", chinese}));

  // Remove takes out the password named by the edit, not the last one added, so the Chinese one
  // stays.
  QTest::keyClicks(controls.edit, "kept");
  QTest::mouseClick(controls.remove, Qt::LeftButton);
  EXPECT_EQ(Passwords(), std::vector<std::string>{chinese});

  // This text is never added; it is there to show that Remove all empties the session's list but
  // not the edit.
  QTest::keyClicks(controls.edit, "typed");
  QTest::mouseClick(controls.removeAll, Qt::LeftButton);
  EXPECT_TRUE(Passwords().empty());
  EXPECT_EQ(controls.edit->text(), "typed");
}

// --- Shown modally -------------------------------------------------------------------------

TEST_F(PasswordDialogTest, EnterWithOKDisabledPressesNothing) {
  bool stillUp = false;
  platform::WhenModalShown([&](QWidget* dialog) {
    Controls controls(dialog);
    QTest::keyClick(controls.edit, Qt::Key_Return);
    QTest::keyClick(controls.edit, Qt::Key_Enter);
    // Noted before Cancel is pressed, because afterwards the dialog is gone in either case.
    stillUp = dialog->isVisible();
    // Ends the modal run; without it the ShowPasswordDialog call below would not return.
    QTest::mouseClick(controls.cancel, Qt::LeftButton);
  });
  EXPECT_FALSE(ShowPasswordDialog(Session()));
  EXPECT_TRUE(stillUp);
  EXPECT_TRUE(Passwords().empty());
}

TEST_F(PasswordDialogTest, EnterWithTextPressesOKWhichAddsTheText) {
  platform::WhenModalShown([](QWidget* dialog) {
    Controls controls(dialog);
    QTest::keyClicks(controls.edit, "typed");
    // Return reaches OK, the default button, which the text has enabled. That closes the dialog,
    // so no further step is needed.
    QTest::keyClick(controls.edit, Qt::Key_Return);
  });
  EXPECT_TRUE(ShowPasswordDialog(Session()));
  EXPECT_EQ(Passwords(), std::vector<std::string>{"typed"});
}

TEST_F(PasswordDialogTest, AddThenOKWithEmptyEditAnswersTrueAndAddsNothingMore) {
  platform::WhenModalShown([](QWidget* dialog) {
    Controls controls(dialog);
    QTest::keyClicks(controls.edit, "first");
    QTest::mouseClick(controls.add, Qt::LeftButton);
    // Add has emptied the edit, so OK is pressable only through the added password and must not
    // add an empty one.
    QTest::mouseClick(controls.ok, Qt::LeftButton);
  });
  EXPECT_TRUE(ShowPasswordDialog(Session()));
  EXPECT_EQ(Passwords(), std::vector<std::string>{"first"});
}

TEST_F(PasswordDialogTest, RemoveAllThenCancelLeavesNoPasswordsAndAnswersFalse) {
  Session().AddPassword("one");
  Session().AddPassword("two");
  platform::WhenModalShown([](QWidget* dialog) {
    Controls controls(dialog);
    // Remove all changes the session at once, so the Cancel that follows does not bring the
    // passwords back.
    QTest::mouseClick(controls.removeAll, Qt::LeftButton);
    QTest::mouseClick(controls.cancel, Qt::LeftButton);
  });
  EXPECT_FALSE(ShowPasswordDialog(Session()));
  EXPECT_TRUE(Passwords().empty());
}

// Every way of closing other than OK gives up, and keeps what was added before.
TEST_F(PasswordDialogTest, CancelEscapeAndClosingAnswerFalse) {
  struct CloseCase {
    const char* what;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*close)(QWidget* dialog);
  };
  const CloseCase cases[] = {
      {"Cancel", [](QWidget* d) { QTest::mouseClick(Controls(d).cancel, Qt::LeftButton); }},
      {"Escape", [](QWidget* d) { QTest::keyClick(Controls(d).edit, Qt::Key_Escape); }},
      {"window closed", [](QWidget* d) { d->close(); }},
  };
  for (const CloseCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The session outlives each case. Without this the "added" of the case before would still be
    // in the list and could satisfy the last check.
    Session().RemoveAllPasswords();
    platform::WhenModalShown([&c](QWidget* dialog) {
      Controls controls(dialog);
      QTest::keyClicks(controls.edit, "added");
      QTest::mouseClick(controls.add, Qt::LeftButton);
      c.close(dialog);
    });
    EXPECT_FALSE(ShowPasswordDialog(Session()));
    EXPECT_EQ(Passwords(), std::vector<std::string>{"added"});
  }
}

// --- Installed as the session's dialog --------------------------------------------------------

// A wrong password asks again; the right one opens the table.
TEST_F(PasswordDialogTest, InstalledDialogOpensAnEncryptedTableOnTheRightPassword) {
  InstallSessionDialogs();
  int shown = 0;
  platform::WhenModalShown([&](QWidget* first) {
    ++shown;
    QTest::keyClicks(Controls(first).edit, "Wrong");
    QTest::mouseClick(Controls(first).ok, Qt::LeftButton);
    // Registered before this handler returns, because the second dialog comes up only after the
    // first has closed and the engine has refused "Wrong".
    platform::WhenModalShown([&](QWidget* second) {
      ++shown;
      QTest::keyClicks(Controls(second).edit, kTablePassword);
      QTest::keyClick(Controls(second).edit, Qt::Key_Return);
    });
  });
  EXPECT_EQ(OpenLockedTable(), 0);
  EXPECT_EQ(shown, 2);
}

TEST_F(PasswordDialogTest, CancelGivesInsufficientRightsAtOnce) {
  int shown = 0;
  // The handler below serves one dialog. A second one would have nobody to close it and the test
  // would hang, so the count is tested before the dialog is shown.
  TKORVELSession::InstallPasswordDialog([&shown](TKORVELSession& session) {
    // A second showing would be a fault: it is counted and refused unseen.
    return ++shown == 1 && ShowPasswordDialog(session);
  });
  platform::WhenModalShown([](QWidget* dialog) { QTest::mouseClick(Controls(dialog).cancel, Qt::LeftButton); });
  EXPECT_EQ(OpenLockedTable(), 10498);
  EXPECT_EQ(shown, 1);
}

}  // namespace
}  // namespace korvel::test
