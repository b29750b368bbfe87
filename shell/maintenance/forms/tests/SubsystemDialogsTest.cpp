// The new-subsystem and the edit dialogs on their own: what the new-subsystem dialog
// proposes and enables, what its OK accepts or refuses (with the message and the
// field that takes the focus), and how the edit dialog's OK ends as the user answers.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/qt/QtText.h"
#include "platform/text/Gbk.h"
#include "shell/maintenance/forms/Ufrm_edit_sysname.h"
#include "shell/maintenance/forms/Ufrm_new_subsys.h"
#include "shell/maintenance/forms/tests/SubsystemInstallation.h"

namespace shell {
namespace {

using platform::Gbk;
using platform::MessageAnswer;
using testing::SubsystemInstallation;

// The fixture holds the numbers 01, 05 and 07, and the dialog proposes 8: one above the highest,
// not the first gap (02), and without a leading zero. The dialog is never shown here, so
// everything checked before the first click is set while it is constructed, after the login.
TEST(NewSubsystemForm, ProposesTheNextNumberAndEnablesTheTemplateChoices) {
  SubsystemInstallation db;
  db.Login("sa");
  Tfrm_New_SubSys dialog(nullptr);
  EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("子系统 --- 新建"));
  EXPECT_EQ(dialog.f_ANO->text(), "8");
  EXPECT_EQ(dialog.f_NAME->maxLength(), 24);
  EXPECT_EQ(dialog.f_ANO->maxLength(), 2);
  EXPECT_TRUE(dialog.chkbx_DefaultTemplate->isChecked());
  // Reads the three widgets afresh at each call, so the same expression can be compared before and
  // after a click.
  auto enabled = [&] {
    return std::vector<bool>{dialog.rdBtn_SubSysTemplate->isEnabled(), dialog.rdbtn_NullTemplate->isEnabled(),
                             dialog.wwDBlkpCmb_SubSysTemplate->isEnabled()};
  };
  EXPECT_EQ(enabled(), (std::vector<bool>{false, false, false}));
  dialog.chkbx_DefaultTemplate->click();
  EXPECT_EQ(enabled(), (std::vector<bool>{true, true, true}));
  // One entry for each registered subsystem in number order (01, 05, 07), so index 1 is "fi've".
  // Index -1 means that nothing is preselected, which is what lets the next test reach the refusal
  // for a missing template.
  ASSERT_EQ(dialog.wwDBlkpCmb_SubSysTemplate->count(), 3);
  EXPECT_EQ(dialog.wwDBlkpCmb_SubSysTemplate->itemText(1), "fi've");
  EXPECT_EQ(dialog.wwDBlkpCmb_SubSysTemplate->currentIndex(), -1);
  dialog.chkbx_DefaultTemplate->click();
  EXPECT_EQ(enabled(), (std::vector<bool>{false, false, false}));
}

TEST(NewSubsystemForm, OkAcceptsOnlyACompleteNewSubsystem) {
  enum class Template { Default, Picked, Empty };
  struct Case {
    const char* name;    // UTF-8
    const char* number;
    Template choice;
    int picked;          // combo index, -1: none
    const char* message; // UTF-8, "" when accepted
    const char* focus;   // the field focused after a refusal
  };
  // Each refused case breaks one rule and keeps the rest valid, so its message can only come from
  // that rule. "5" is refused although the table stores "05", so the number is not compared as
  // typed. An empty number gets the same message as a duplicate.
  const Case cases[] = {
      {"", "9", Template::Default, -1, "子系统名称不能为空！", "f_NAME"},
      {"fi've", "9", Template::Default, -1, "子系统名重复,请重新输入！", "f_NAME"},
      {"新的", "5", Template::Default, -1, "子系统编号重复请重输！", "f_ANO"},
      {"新的", "", Template::Default, -1, "子系统编号重复请重输！", "f_ANO"},
      {"新的", "9", Template::Picked, -1, "请选择子系统模板！", ""},
      {"新'的", "9", Template::Default, -1, "", ""},
      {"新的", "9", Template::Picked, 1, "", ""},
      {"新的", "9", Template::Empty, -1, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + "/" + c.number);
    SubsystemInstallation db;
    db.Login("sa");
    Tfrm_New_SubSys dialog(nullptr);
    // isVisible() is false for a dialog that was never shown, so without this a refusal could not
    // be told from an acceptance below.
    dialog.show();
    dialog.f_NAME->setText(QString::fromUtf8(c.name));
    dialog.f_ANO->setText(c.number);
    // The default tick is on at opening and keeps the radio buttons disabled. It has to be clicked
    // off first, because click() on a disabled button does nothing.
    if (c.choice != Template::Default) {
      dialog.chkbx_DefaultTemplate->click();
      (c.choice == Template::Picked ? static_cast<QRadioButton*>(dialog.rdBtn_SubSysTemplate)
                                    : dialog.rdbtn_NullTemplate)
          ->click();
      dialog.wwDBlkpCmb_SubSysTemplate->setCurrentIndex(c.picked);
    }
    dialog.btnOK->click();
    const bool accepted = std::string(c.message).empty();
    // The whole list is compared, so a second message after the expected one fails the case too.
    EXPECT_EQ(db.TakeMessages(), accepted ? std::vector<std::string>{} : std::vector<std::string>{Gbk(c.message)});
    EXPECT_EQ(dialog.isVisible(), !accepted);
    if (!accepted) {
      if (std::string(c.focus).empty()) continue;
      // Stops the test before the next line would use a null pointer. The cases after this one are
      // then not run.
      ASSERT_NE(dialog.focusWidget(), nullptr);
      EXPECT_EQ(dialog.focusWidget()->objectName().toStdString(), c.focus);
      continue;
    }
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The typed name comes back in GBK with its apostrophe single, as in "新'的"; any doubling for
    // SQL must not show here.
    EXPECT_EQ(dialog.Input().name, Gbk(c.name));
    EXPECT_EQ(dialog.UseDefaultTemplate, c.choice == Template::Default);
    EXPECT_EQ(dialog.UseEmptyTemplate, c.choice == Template::Empty);
    EXPECT_EQ(dialog.TemplateSubSysName, c.choice == Template::Picked ? "fi've" : "");
  }
}

// The edit dialog opened on "fi've" (05) with another name or number typed and the
// answers given: how it ends, the messages, and the rows and files afterwards.
TEST(EditSysNameForm, OkEndsAsTheSaveAnswers) {
  enum class End { Ok, Cancel, Open };
  struct Case {
    const char* label;
    const char* name;
    const char* number;
    std::vector<MessageAnswer> answers;
    End end;
    std::vector<std::string> messages;  // UTF-8, the question "保存结果?" included
    const char* row;                    // the row of the subsystem afterwards
    const char* file;                   // the number of its database file afterwards
  };
  // The number 07 is refused before the question, so its case needs no answer and the dialog stays
  // open. "5" differs from "05" as text, so the question is asked, and only the save finds the
  // same record. The empty name is also met after the question; both of these cases end as
  // accepted with the row unchanged.
  const Case cases[] = {
      {"nothing changed", "fi've", "05", {}, End::Ok, {}, "fi've 05", "05"},
      {"a new name", "fi'VE'2", "05", {MessageAnswer::Yes}, End::Ok, {"保存结果?"}, "fi'VE'2 05", "05"},
      {"a new number", "fi've", "6", {MessageAnswer::Yes}, End::Ok, {"保存结果?"}, "fi've 06", "06"},
      {"declined", "fi've", "6", {MessageAnswer::No}, End::Cancel, {"保存结果?"}, "fi've 05", "05"},
      {"the same number typed short", "fi've", "5", {MessageAnswer::Yes}, End::Ok,
       {"保存结果?", "同一记录已存在！"}, "fi've 05", "05"},
      {"a number another subsystem holds", "fi've", "07", {}, End::Open, {"子系统编号重复请重输！"}, "fi've 05", "05"},
      {"an empty name", "", "05", {MessageAnswer::Yes}, End::Ok, {"保存结果?", "子系统名称不能为空！"}, "fi've 05",
       "05"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // A new installation for each case, because the accepted cases change rows and rename files.
    SubsystemInstallation db;
    db.Login("sa");
    Tfrm_Edit_SysName dialog(nullptr);
    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("子系统名称 --- 修改"));
    dialog.EditSysName("fi've");
    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("子系统 --- 编辑"));
    dialog.show();
    dialog.f_NAME->setText(QString::fromUtf8(c.name));
    dialog.f_ANO->setText(c.number);
    // The answers are queued before the click, since the question is put and answered while
    // click() is still running.
    for (MessageAnswer answer : c.answers) db.shell.dialogs.Answer(answer);
    dialog.btnOK->click();
    std::vector<std::string> expected;
    for (const std::string& message : c.messages) expected.push_back(Gbk(message.c_str()));
    EXPECT_EQ(db.TakeMessages(), expected);
    EXPECT_EQ(dialog.isVisible(), c.end == End::Open);
    if (c.end != End::Open) {
      EXPECT_EQ(dialog.result(), c.end == End::Ok ? QDialog::Accepted : QDialog::Rejected);
    }
    const std::vector<std::string> rows = db.Rows();
    // Rows come by number, and 05 or 06 both fall between 01 and 07, so the edited subsystem stays
    // at index 1.
    EXPECT_EQ(rows.at(1), c.row);
    // Both numbers are checked: after a renumbering 06 must exist and 05 must be gone, so a copied
    // file would fail as well.
    for (const char* number : {"05", "06"}) EXPECT_EQ(db.HasFile(number), std::string(c.file) == number) << number;
  }
}

}  // namespace
}  // namespace shell
