// The subsystem list as a user works it: the tick at opening and the buttons by the
// login's rights, ticking by clicks (refused, moved away), switching, editing and
// deleting from the list, and creating through the new-subsystem dialog, successful or
// not. Questions are answered by the scripted dialog service.

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/access/TADOConnection.h"
#include "platform/qt/QtText.h"
#include "platform/qt/TickGrid.h"
#include "platform/qt/tests/ModalDriver.h"
#include "platform/text/Gbk.h"
#include "shell/Ut_gvar.h"
#include "shell/databases/Ut_functions.h"
#include "shell/maintenance/SubsystemFiles.h"
#include "shell/maintenance/forms/Ufrm_ass_detail_sysname.h"
#include "shell/maintenance/forms/Ufrm_edit_sysname.h"
#include "shell/maintenance/forms/Ufrm_new_subsys.h"
#include "shell/maintenance/forms/tests/SubsystemInstallation.h"

namespace shell {
namespace {

using platform::Gbk;
using platform::MessageAnswer;
using testing::SubsystemInstallation;

// Acts on the next modal dialog, which must be a `Dialog`.
template <typename Dialog>
void WhenDialogShown(std::function<void(Dialog*)> act) {
  // This only registers the handler, so it must be called before the click that opens the dialog:
  // that click does not return until the dialog closes. `act` is moved into the lambda because it
  // runs after this function has returned.
  platform::WhenModalShown([act = std::move(act)](QWidget* modal) {
    auto* dialog = dynamic_cast<Dialog*>(modal);
    if (dialog == nullptr) {
      // Closing the unexpected dialog lets the click that opened it return, so the test fails
      // instead of hanging.
      ADD_FAILURE() << "another dialog is up";
      modal->close();
      return;
    }
    act(dialog);
  });
}

// The list shown (not modal) over an installation, with the helpers of a user's clicks.
struct ShownList {
  // The login comes first because the list shows the rights and the current subsystem of whoever
  // is logged in. Events are processed after show() so that the grid is laid out before Click()
  // asks it for cell positions.
  explicit ShownList(SubsystemInstallation& db, const std::string& login) {
    db.Login(login);
    list = std::make_unique<Tfrm_ASS_Detail_SysName>(nullptr);
    // The callback keeps `this`, so the object must stay where it was built. The unique_ptr member
    // and the declared destructor leave it neither copyable nor movable.
    list->RefreshSubSysCaption = [this] { ++refreshed; };
    list->show();
    QApplication::processEvents();
  }
  // The list goes first, while `refreshed`, which its callback writes to, still exists. Left to
  // the members' own order, the counter's lifetime would end before the list's.
  ~ShownList() { list.reset(); }

  QModelIndex Cell(int row, int column) const { return list->Grid->model()->index(row, column); }
  // visualRect() is in viewport coordinates, so the click goes to the viewport and not to the
  // grid. Column 0 holds the tick; a click in another column only moves to the row.
  void Click(int row, int column) {
    QTest::mouseClick(list->Grid->viewport(), Qt::LeftButton, {}, list->Grid->visualRect(Cell(row, column)).center());
  }
  // The numbers of the rows shown, and of the ticked ones.
  std::vector<std::string> Numbers(bool tickedOnly = false) const {
    // Column 2 holds the number. The rows are read from the model, so the result is in the order
    // shown.
    std::vector<std::string> numbers;
    for (int row = 0; row < list->Grid->model()->rowCount(); ++row)
      if (!tickedOnly || list->Grid->RowTicked(row))
        numbers.push_back(platform::ToGbk(list->Grid->model()->data(Cell(row, 2)).toString()));
    return numbers;
  }

  std::unique_ptr<Tfrm_ASS_Detail_SysName> list;
  int refreshed = 0;
};

TEST(SubsystemListForm, OpensWithTheLoginsButtonsAndTheCurrentSubsystemTicked) {
  struct Case {
    const char* login;
    bool add, edit, remove;
    const char* ticked;
  };
  // The clerk's group has the menu rights for creating and deleting but not for editing, hence
  // true, false, true. The clerk's current subsystem is 05, and sa's is 01.
  for (const Case& c : {Case{"sa", true, true, true, "01"}, Case{"CLERK", true, false, true, "05"}}) {
    SCOPED_TRACE(c.login);
    SubsystemInstallation db;
    ShownList shown(db, c.login);
    Tfrm_ASS_Detail_SysName& list = *shown.list;
    EXPECT_EQ(list.windowTitle(), QString::fromUtf8("子系统清单---(选择当前子系统)"));
    EXPECT_EQ(list.btn_New->isEnabled(), c.add);
    EXPECT_EQ(list.btn_Edit->isEnabled(), c.edit);
    EXPECT_EQ(list.btn_Delete->isEnabled(), c.remove);
    EXPECT_EQ(shown.Numbers(), (std::vector<std::string>{"01", "05", "07"}));
    EXPECT_EQ(shown.Numbers(true), std::vector<std::string>{c.ticked});
    const QAbstractItemModel& model = *list.Grid->model();
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QString::fromUtf8("请选择"));
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QString::fromUtf8("子系统名称"));
    EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString(), QString::fromUtf8("编号"));
    EXPECT_TRUE(list.Panel3->isHidden());
    EXPECT_TRUE(db.TakeMessages().empty());
  }
}

TEST(SubsystemListForm, OneTickAtATimeAndOnlyOnTheLoginsSubsystems) {
  {
  // The inner block ends the clerk's list and installation before sa's are made, so the second
  // half starts from fresh data.
  SubsystemInstallation db;
  ShownList shown(db, "CLERK");
  shown.Click(0, 0);  // 子系统01: the clerk's group lacks it; the move cleared 05's tick
  EXPECT_EQ(db.TakeMessages(), std::vector<std::string>{Gbk("你没有访问 '子系统01' 的权限！")});
  EXPECT_TRUE(shown.Numbers(true).empty());
  // With no tick left, OK has nothing to switch to: it asks for a subsystem and leaves the list
  // open.
  shown.list->btn_Ok->click();
  EXPECT_EQ(db.TakeMessages(), std::vector<std::string>{Gbk("请选择一子系统！")});
  EXPECT_TRUE(shown.list->isVisible());
  shown.Click(1, 0);
  EXPECT_EQ(shown.Numbers(true), std::vector<std::string>{"05"});
  shown.Click(1, 0);  // a second click unticks
  EXPECT_TRUE(shown.Numbers(true).empty());
  shown.Click(1, 0);
  // Column 1 of row 2 sets no tick there, so this shows that leaving a row is enough to clear its
  // tick.
  shown.Click(2, 1);  // another row: the tick goes
  EXPECT_TRUE(shown.Numbers(true).empty());
  EXPECT_TRUE(db.TakeMessages().empty());
  }
  SubsystemInstallation db;
  ShownList sa(db, "sa");
  // Whatever the first click leaves on row 0, the click on row 2 must end with 07 as the only
  // tick. The subsystem "gone" can be ticked without a message although it has no database file;
  // the file matters only at OK.
  sa.Click(0, 0);
  sa.Click(2, 0);
  EXPECT_EQ(sa.Numbers(true), std::vector<std::string>{"07"});
  EXPECT_TRUE(db.TakeMessages().empty());
}

TEST(SubsystemListForm, SwitchingClosesOnlyWhenTheSubsystemOpens) {
  SubsystemInstallation db;
  ShownList shown(db, "sa");
  CSecurity& security = *db.shell.security;
  shown.Click(2, 0);  // gone: no database file
  shown.list->btn_Ok->click();
  EXPECT_EQ(db.TakeMessages(), std::vector<std::string>{Gbk("打开子系统“gone”失败！")});
  EXPECT_TRUE(shown.list->isVisible());
  // After the failed opening the login still stands on 01, the caption callback has not run, and
  // the tick has gone back from 07 to 01.
  EXPECT_EQ(security.CurrentSubSys, "TOVU_DAT01");
  EXPECT_EQ(shown.refreshed, 0);
  EXPECT_EQ(shown.Numbers(), (std::vector<std::string>{"01", "05", "07"}));
  EXPECT_EQ(shown.Numbers(true), std::vector<std::string>{"01"});

  shown.Click(1, 0);
  EXPECT_EQ(shown.Numbers(true), std::vector<std::string>{"05"});
  shown.list->btn_Ok->click();
  EXPECT_FALSE(shown.list->isVisible());
  EXPECT_EQ(shown.list->result(), QDialog::Accepted);
  EXPECT_EQ(security.CurrentSubSys, "TOVU_DAT05");
  EXPECT_EQ(security.CurrentSubSysName, "fi've");
  // The callback ran once, for the switch that succeeded, and not for the failed one before it.
  EXPECT_EQ(shown.refreshed, 1);

  // The current subsystem again: saved, connected and shown again all the same.
  ShownList again(db, "sa");
  // The second list logs sa in again and opens with 05 ticked, so the switch outlasts the login.
  EXPECT_EQ(again.Numbers(true), std::vector<std::string>{"05"});
  again.list->btn_Ok->click();
  EXPECT_EQ(again.list->result(), QDialog::Accepted);
  // `again` has a counter of its own, so 1 here means that its OK ran the callback although the
  // subsystem did not change.
  EXPECT_EQ(again.refreshed, 1);
  EXPECT_TRUE(db.TakeMessages().empty());
}

TEST(SubsystemListForm, DeletesAnyButTheCurrentSubsystem) {
  SubsystemInstallation db;
  ShownList shown(db, "sa");
  // The list opens on the row of the current subsystem, 01, so both buttons refuse at once and put
  // no question.
  shown.list->btn_Edit->click();
  shown.list->btn_Delete->click();
  EXPECT_EQ(db.TakeMessages(), (std::vector<std::string>{Gbk("当前子系统正在使用,不允许修改！"),
                                                          Gbk("当前子系统正在使用,不允许删除！")}));
  // Column 1 moves to "fi've" without ticking it: the delete goes by the row the user stands on,
  // not by the tick.
  shown.Click(1, 1);
  db.shell.dialogs.Answer(MessageAnswer::No);
  shown.list->btn_Delete->click();
  // The earlier messages were taken above, so index 0 is the question itself. The name stands in
  // it with its apostrophe single.
  EXPECT_EQ(db.shell.dialogs.Messages().at(0).text, Gbk("删除子系统“fi've” ?"));
  EXPECT_TRUE(db.HasFile("05"));
  EXPECT_EQ(shown.Numbers(), (std::vector<std::string>{"01", "05", "07"}));
  // Clears the answered question from the record before the next delete.
  db.TakeMessages();

  shown.Click(2, 1);  // gone, whose file is missing already
  db.shell.dialogs.Answer(MessageAnswer::Yes);
  shown.list->btn_Delete->click();
  // The missing database file does not keep the row from being deleted: it leaves both the list
  // and TOVU_SysName.
  EXPECT_EQ(shown.Numbers(), (std::vector<std::string>{"01", "05"}));
  EXPECT_EQ(db.Rows(), (std::vector<std::string>{Gbk("子系统01 01"), "fi've 05"}));
  // The list was read again: nothing is ticked, not even the current subsystem.
  EXPECT_TRUE(shown.Numbers(true).empty());
  EXPECT_TRUE(shown.list->isVisible());
}

TEST(SubsystemListForm, EditRenumbersTheRowAndItsFileAndReadsTheListAgain) {
  SubsystemInstallation db;
  ShownList shown(db, "sa");
  shown.Click(1, 1);
  // The handler is set before btn_Edit is clicked, and the answer to the save question is queued
  // before the dialog's own OK. Capturing by reference is sound because the handler runs inside
  // the click below, while the locals are alive.
  WhenDialogShown<Tfrm_Edit_SysName>([&](Tfrm_Edit_SysName* edit) {
    EXPECT_EQ(edit->windowTitle(), QString::fromUtf8("子系统 --- 编辑"));
    EXPECT_EQ(edit->f_NAME->text(), "fi've");
    EXPECT_EQ(edit->f_ANO->text(), "05");
    edit->f_ANO->setText("6");
    db.shell.dialogs.Answer(MessageAnswer::Yes);
    edit->btnOK->click();
  });
  shown.list->btn_Edit->click();
  // The typed "6" is stored as "06", and the row, the file name and the list must all carry that
  // form. The click has returned only after the dialog closed, so the save is complete here.
  EXPECT_EQ(db.Rows(), (std::vector<std::string>{Gbk("子系统01 01"), "fi've 06", "gone 07"}));
  EXPECT_TRUE(db.HasFile("06"));
  EXPECT_FALSE(db.HasFile("05"));
  EXPECT_EQ(shown.Numbers(), (std::vector<std::string>{"01", "06", "07"}));
  EXPECT_TRUE(shown.Numbers(true).empty());
}

TEST(SubsystemListForm, NewSubsystemsThroughTheDialog) {
  enum class Outcome { Complete, Refused, Raises };
  struct Case {
    const char* label;
    bool pickGone;     // the template: "gone" picked (no file), else the default
    bool breakSource;  // subsystem 01 lacks a template table: the copy raises
    Outcome outcome;
  };
  const Case cases[] = {
      {"default template", false, false, Outcome::Complete},
      {"picked subsystem without a file", true, false, Outcome::Refused},
      {"template copy fails", false, true, Outcome::Raises},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    SubsystemInstallation db;
    // The table is dropped from the database of subsystem 01 before the list opens. The connection
    // ends with this block, so it is not open while the new subsystem is made.
    if (c.breakSource) {
      platform::access::TADOConnection source;
      ASSERT_TRUE(OpenAccessConnection(&source, DataFolderFile("TOVU_DAT01"), "", ""));
      source.Execute("DROP TABLE TJLIST");
    }
    ShownList shown(db, "sa");
    WhenDialogShown<Tfrm_New_SubSys>([&](Tfrm_New_SubSys* dialog) {
      EXPECT_EQ(dialog->f_ANO->text(), "8");
      dialog->f_NAME->setText("n'8");
      // In number order (01, 05, 07) index 2 is "gone". The dialog accepts it, since it is a
      // registered subsystem, and the failure comes only when its missing file is needed.
      if (c.pickGone) {
        dialog->chkbx_DefaultTemplate->click();
        dialog->wwDBlkpCmb_SubSysTemplate->setCurrentIndex(2);
      }
      dialog->btnOK->click();
    });
    shown.list->btn_New->click();
    const std::vector<std::string> expected =
        c.outcome == Outcome::Refused ? std::vector<std::string>{Gbk("创建子系统失败！")} : std::vector<std::string>{};
    // An exception reaches the dialog service as an error report, not as a notice, so the raising
    // case expects one report and an empty list of notices.
    EXPECT_EQ(db.shell.dialogs.ErrorReports().size(), c.outcome == Outcome::Raises ? 1u : 0u);
    // Only messages captioned "确认" are counted, so the comparison covers the list's own notices
    // and leaves other messages aside.
    std::vector<std::string> notices;
    for (const platform::MessageRequest& message : db.shell.dialogs.Messages())
      if (message.caption == Gbk("确认")) notices.push_back(message.text);
    EXPECT_EQ(notices, expected);
    // The database file remains only after a complete creation, while the row for 08 is there in
    // all three cases.
    EXPECT_EQ(db.HasFile("08"), c.outcome == Outcome::Complete);
    // The row registered shows in the list read again, also after a failure, for its
    // delete.
    EXPECT_EQ(shown.Numbers(), (std::vector<std::string>{"01", "05", "07", "08"}));
    EXPECT_EQ(db.Rows().back(), "n'8 08");
    EXPECT_TRUE(shown.list->Panel3->isHidden());
    EXPECT_TRUE(shown.Numbers(true).empty());
    // The shared template connection must stand on TOVU_TEMPLATE after each outcome, including the
    // picked template and the copy that raised.
    EXPECT_EQ(gTemplateConnection->FileName(), DataFolderFile("TOVU_TEMPLATE"));
    EXPECT_TRUE(shown.list->isVisible());
  }
}

TEST(SubsystemListForm, ACancelledNewSubsystemChangesNothing) {
  SubsystemInstallation db;
  ShownList shown(db, "sa");
  WhenDialogShown<Tfrm_New_SubSys>([](Tfrm_New_SubSys* dialog) { dialog->btnCancel->click(); });
  shown.list->btn_New->click();
  EXPECT_EQ(db.Rows().size(), 3u);
  // A list read again after an edit, a delete or a creation shows no tick. The tick still on 01
  // therefore shows that cancelling did not read it again.
  EXPECT_EQ(shown.Numbers(true), std::vector<std::string>{"01"});
}

}  // namespace
}  // namespace shell
