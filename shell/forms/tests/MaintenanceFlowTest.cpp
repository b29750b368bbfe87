// One clerk's round of 辅助功能 in one running program, from the main window: a new
// subsystem made from a template, renamed, switched to and back; templates exported to a
// folder, imported into the other subsystem and copied from it into a third; named backups
// of the subsystem, the information architecture and the code library, restored from the
// list after a change; a set cleared; the unit changed; the backup reminder at exit. The
// databases are read back after each step, and each dialog is saved beside the test
// program as it is shown.

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QApplication>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/text/Gbk.h"
#include "platform/access/TADOConnection.h"
#include "platform/access/SqlQuoting.h"
#include "platform/access/TADOQuery.h"
#include "platform/dataset/TField.h"
#include "platform/qt/QtText.h"
#include "platform/qt/TickGrid.h"
#include "platform/qt/tests/ModalDriver.h"
#include "shell/Udm.h"
#include "shell/databases/Ut_functions.h"
#include "shell/Ut_globalvariant.h"
#include "shell/Ut_gvar.h"
#include "shell/security/Ut_sec_security.h"
#include "shell/forms/Ufrm_main.h"
#include "shell/forms/Ufrm_main_sysnavigator.h"
#include "shell/forms/Ufrm_sec_login.h"
#include "shell/forms/tests/ClerkUser.h"
#include "shell/forms/tests/LoginAnswer.h"
#include "shell/maintenance/SubsystemFiles.h"
#include "shell/maintenance/forms/Ufrm_ass_backuplist.h"
#include "shell/maintenance/forms/Ufrm_ass_detail_sysname.h"
#include "shell/maintenance/forms/Ufrm_ass_importandexport.h"
#include "shell/maintenance/forms/Ufrm_ass_importlist.h"
#include "shell/maintenance/forms/Ufrm_ass_info_purge.h"
#include "shell/maintenance/forms/Ufrm_ass_infobackup.h"
#include "shell/maintenance/forms/Ufrm_ass_inforestore.h"
#include "shell/maintenance/forms/Ufrm_ass_setdatefolder.h"
#include "shell/maintenance/forms/Ufrm_ass_sysenv.h"
#include "shell/maintenance/forms/Ufrm_edit_sysname.h"
#include "shell/maintenance/forms/Ufrm_new_subsys.h"
#include "shell/tests/InstalledShell.h"

namespace shell {
namespace {

using platform::Gbk;
using platform::Text;
using testing::AnswerLoginWith;
using testing::InstalledShell;
using testing::kSaPassword;
using Strings = std::vector<std::string>;

// The dialog as the user sees it, saved as flow-<name>-<platform>.png beside the program.
void SaveFlowShot(QWidget* dialog, const std::string& name) {
  // Lets pending layout and paint events finish, so the picture shows the dialog in its final
  // state.
  QApplication::processEvents();
  // With the offscreen platform the purge dialog becomes flow-purge-offscreen.png. The platform in
  // the name keeps the pictures of different platforms apart.
  const std::string path = QCoreApplication::applicationDirPath().toStdString() + "/flow-" + name + "-" +
                           QApplication::platformName().toStdString() + ".png";
  dialog->grab().save(QString::fromStdString(path));
}

// Holds one running program for the whole round and a helper for each kind of step. A helper
// registers what to do in the dialog, then triggers the menu action that opens it, so it returns
// with the dialog closed. Dialogs opened from a dialog get their handler inside the outer one,
// right before the click that opens them. The helpers work on whichever subsystem is current, so
// their order in the test decides which database they touch.
class MaintenanceFlow : public ::testing::Test {
 protected:
  MaintenanceFlow() { dm = &data; }
  ~MaintenanceFlow() override {
    // Destroyed here, while dm still points at the data module.
    window.reset();
    dm = nullptr;
  }

  void LogIn() {
    window = std::make_unique<Tfrm_Main>(shell.exeDir + "Tovu2015");
    // The round has to stay in one program, so an end at any step is a failure, also after the
    // login.
    window->terminateApplication = [] { FAIL() << "the program ended"; };
    AnswerLoginWith("SA", kSaPassword);
    window->show();
    for (int turn = 0; turn < 500 && frm_MAIN_SysNavigator == nullptr; ++turn)
      QApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(window->LoggedIn());
  }

  // Rows of a statement on `connection`, fields joined by "|".
  static Strings Rows(platform::access::TADOConnection* connection, const std::string& sql,
                      const Strings& fields) {
    platform::access::TADOQuery query;
    query.SetConnection(connection);
    query.SQL().Add(sql);
    query.Open();
    Strings rows;
    // Starts from the first record and stops at Eof, so an empty result gives an empty list.
    for (query.First(); !query.Eof(); query.Next()) {
      std::string row;
      for (const std::string& field : fields) {
        // The separator depends on what the row holds so far: "02" and "x" give "02|x", but an
        // empty first field followed by "x" gives just "x".
        if (!row.empty()) row += "|";
        row += query.FieldByName(field)->AsString();
      }
      rows.push_back(row);
    }
    return rows;
  }
  Strings SubsystemRows() {
    // Sorted by ANO, so the comparisons do not depend on the order in which the rows were stored.
    return Rows(gSysConnection, "Select * From TOVU_SysName Order By ANO", {"ANO", "NAME"});
  }

  // The list of subsystems; `act` works in it, then 确定 or 取消 closes it.
  void InSubsystemList(const std::function<void(Tfrm_ASS_Detail_SysName*)>& act) {
    platform::WhenModalShown([act](QWidget* modal) {
      auto* list = dynamic_cast<Tfrm_ASS_Detail_SysName*>(modal);
      ASSERT_NE(list, nullptr);
      act(list);
      // `act` may already have closed the list with its OK button; otherwise it is cancelled here
      // so that trigger() can return.
      if (list->isVisible()) list->btn_Cancel->click();
    });
    window->Action("act_ASS_DetailSysName")->trigger();
  }
  static void TickRow(Tfrm_ASS_Detail_SysName* list, int row) {
    // Column 0 holds the tick, and its rectangle is in viewport coordinates, which is where the
    // click has to go.
    const QRect tick = list->Grid->visualRect(list->Grid->model()->index(row, 0));
    QTest::mouseClick(list->Grid->viewport(), Qt::LeftButton, {}, tick.center());
  }
  // `row` counts from 0 in the list: row 0 is subsystem 01 and row 1 the one numbered 02.
  void SwitchTo(int row) {
    InSubsystemList([row](Tfrm_ASS_Detail_SysName* list) {
      TickRow(list, row);
      list->btn_Ok->click();
    });
  }

  // Export every template of the kind's dialog to `folder`, or import all the folder holds.
  void Exchange(const char* action, bool exporting, const std::string& folder, const std::string& shot) {
    platform::WhenModalShown([this, exporting, folder, shot](QWidget* modal) {
      auto* dialog = dynamic_cast<TemplateExchangeDialog*>(modal);
      ASSERT_NE(dialog, nullptr);
      // The folder is asked for during the export or import, so the answer is queued before either
      // button is clicked.
      shell.dialogs.AnswerFolder(folder);
      if (exporting) {
        dialog->btn_SelectAll->click();
        SaveFlowShot(dialog, shot);
        dialog->btn_Export->click();
      } else {
        // The import shows a second dialog with the templates found in the folder; its handler
        // must be waiting before the Import button is clicked.
        platform::WhenModalShown([shot](QWidget* listModal) {
          auto* list = dynamic_cast<Tfrm_ASS_ImportList*>(listModal);
          ASSERT_NE(list, nullptr);
          list->btn_SelectAll->click();
          SaveFlowShot(list, shot);
          list->btn_Ok->click();
        });
        dialog->btn_Import->click();
      }
      // The exchange dialog stays open after its work on both paths, and this click ends it.
      dialog->btn_Exit->click();
    });
    window->Action(action)->trigger();
  }

  // `kind` is a pointer to member that picks the radio button, so one helper covers the subsystem,
  // the architecture and the code library.
  void BackUp(QRadioButton* Tfrm_ASS_InfoBackup::*kind, const char* name) {
    WhenBackupShown(kind, name);
    window->Action("act_ASS_InfoBackup")->trigger();
  }
  // The backup dialog, when it comes up, backs up `kind` under the folder name `name`.
  static void WhenBackupShown(QRadioButton* Tfrm_ASS_InfoBackup::*kind, const char* name) {
    platform::WhenModalShown([kind, name](QWidget* modal) {
      auto* backup = dynamic_cast<Tfrm_ASS_InfoBackup*>(modal);
      ASSERT_NE(backup, nullptr);
      (backup->*kind)->click();
      SaveFlowShot(backup, "backup");
      // Registered before the OK click below, because that click opens the folder dialog.
      platform::WhenModalShown([name](QWidget* folderModal) {
        auto* folder = dynamic_cast<Tfrm_ASS_SetDateFolder*>(folderModal);
        ASSERT_NE(folder, nullptr) << folderModal->windowTitle().toStdString();
        folder->edt_Folder->setText(name);
        SaveFlowShot(folder, "backup-folder");
        folder->btn_Ok->click();
      });
      backup->btn_Ok->click();
    });
  }

  void Restore(QRadioButton* Tfrm_ASS_InfoRestore::*kind, const char* name) {
    platform::WhenModalShown([kind, name](QWidget* modal) {
      auto* restore = dynamic_cast<Tfrm_ASS_InfoRestore*>(modal);
      ASSERT_NE(restore, nullptr);
      restore->Waits = false;
      (restore->*kind)->click();
      SaveFlowShot(restore, "restore");
      platform::WhenModalShown([name](QWidget* listModal) {
        auto* list = dynamic_cast<Tfrm_ASS_BackupList*>(listModal);
        ASSERT_NE(list, nullptr);
        // Looks for the backup by the name in column 0. If several entries carry it, the last one
        // is taken; if none does, the assertion below names it.
        QTreeWidgetItem* chosen = nullptr;
        for (int i = 0; i < list->ListView->topLevelItemCount(); ++i)
          if (list->ListView->topLevelItem(i)->text(0) == QString::fromStdString(name))
            chosen = list->ListView->topLevelItem(i);
        ASSERT_NE(chosen, nullptr) << name;
        // The OK button works on the current item, so the entry is selected before it is clicked.
        list->ListView->setCurrentItem(chosen);
        SaveFlowShot(list, "backup-list");
        list->btn_Ok->click();
      });
      restore->btn_Ok->click();
      // The restore dialog may still be open after its work; cancelling it then lets trigger()
      // return.
      if (restore->isVisible()) restore->btn_Cancel->click();
    });
    window->Action("act_ASS_Restore")->trigger();
  }

  std::string LastMessage() const {
    // back() on an empty list is undefined, so no message gives an empty text and the caller's
    // comparison fails cleanly.
    return shell.dialogs.Messages().empty() ? std::string() : shell.dialogs.Messages().back().text;
  }

  InstalledShell shell;
  Tdm data;
  std::unique_ptr<Tfrm_Main> window;
};

// The steps build on one another: the subsystem made first receives the imported templates, serves
// as template for the third, and is then backed up, restored and cleared. A step moved or removed
// changes what the later ones find.
TEST_F(MaintenanceFlow, AClerksRoundOfTheMaintenanceInOneProgram) {
  LogIn();
  ASSERT_EQ(gSecurity->CurrentSubSys, "TOVU_DAT01");
  const Strings before = SubsystemRows();
  // One subsystem at the start is what makes the new one row 1 in the list and number 02.
  ASSERT_EQ(before.size(), 1u);

  // 信息子系统: a new subsystem from the default template, renamed, switched to and back.
  InSubsystemList([this](Tfrm_ASS_Detail_SysName* list) {
    SaveFlowShot(list, "subsystem-list");
    // The dialog for a new subsystem opens from btn_New, so its handler comes before that click.
    platform::WhenModalShown([](QWidget* modal) {
      auto* dialog = dynamic_cast<Tfrm_New_SubSys*>(modal);
      ASSERT_NE(dialog, nullptr);
      dialog->f_NAME->setText(Text("第二子系统"));
      SaveFlowShot(dialog, "new-subsystem");
      dialog->btnOK->click();
      // A dialog that refused the input would hold the test in its modal loop. It is reported as a
      // failure and cancelled, so the round can go on.
      if (dialog->isVisible()) {
        ADD_FAILURE() << "the new subsystem stayed open";
        dialog->btnCancel->click();
      }
    });
    list->btn_New->click();
    EXPECT_EQ(list->Grid->model()->rowCount(), 2);
    // The rename applies to the ticked row, here the subsystem just made.
    TickRow(list, 1);
    platform::WhenModalShown([](QWidget* modal) {
      auto* dialog = dynamic_cast<Tfrm_Edit_SysName*>(modal);
      ASSERT_NE(dialog, nullptr);
      dialog->f_NAME->setText(Text("改名子系统"));
      SaveFlowShot(dialog, "edit-subsystem");
      dialog->btnOK->click();
      if (dialog->isVisible()) {
        ADD_FAILURE() << "the rename stayed open";
        dialog->btnCancel->click();
      }
    });
    // The question comes up while the edit runs, so its answer is queued before the click.
    shell.dialogs.Answer(platform::MessageAnswer::Yes);  // 保存结果?
    list->btn_Edit->click();
  });
  EXPECT_TRUE(shell.dialogs.ErrorReports().empty());
  // The installed row is unchanged, and the new one has the next number after 01 with its second
  // name.
  ASSERT_EQ(SubsystemRows(), (Strings{before[0], "02|" + Gbk("改名子系统")}));
  EXPECT_TRUE(std::filesystem::exists(shell.Linux("data/TOVU_DAT02.mdb")));
  SwitchTo(1);
  EXPECT_EQ(gSecurity->CurrentSubSys, "TOVU_DAT02");
  EXPECT_EQ(window->StatusPanel(3)->text(), Text("改名子系统"));
  // The switch must also move gDatConnection to the other file, since the statements below run
  // through that pointer.
  EXPECT_EQ(gDatConnection->FileName(), DataFolderFile("TOVU_DAT02"));
  SwitchTo(0);
  EXPECT_EQ(gSecurity->CurrentSubSys, "TOVU_DAT01");
  EXPECT_EQ(gDatConnection->FileName(), DataFolderFile("TOVU_DAT01"));

  // 导入导出: templates of three kinds out to a folder and into the other subsystem.
  gDatConnection->Execute("INSERT INTO CXTJ_MASTER (FCXTJ_NAME) VALUES ('cond''1')");
  gDatConnection->Execute("INSERT INTO TBLIST (FNO, FNAME) VALUES ('1', 'sheet')");
  gDatConnection->Execute("INSERT INTO TJLIST (FNO, FNAME) VALUES ('1', 'tj')");
  // The folder is made beforehand. Its Linux path and the exeDir path on the next line name the
  // same place.
  std::filesystem::create_directories(shell.Linux("exchange"));
  const std::string folder = shell.exeDir + "exchange";
  // Leaves just the messages of the three exports for the comparison.
  shell.dialogs.Clear();
  Exchange("act_ASS_SubmnuFixQuery", true, folder, "export-fixquery");
  Exchange("act_ASS_SubmnuFixSheetOut", true, folder, "export-sheet");
  Exchange("act_ASS_SubmnuTJlist", true, folder, "export-tjlist");
  std::vector<std::string> messages;
  for (const auto& message : shell.dialogs.Messages()) messages.push_back(message.text);
  EXPECT_EQ(messages, (Strings{Gbk("固定条件查询导出成功！"), Gbk("固定表格输出模板导出成功！"),
                               Gbk("简要数据统计模板导出成功！")}));
  // From here on subsystem 02 is current, so the imports go into its database and not back into
  // the one they came from.
  SwitchTo(1);
  ASSERT_EQ(gSecurity->CurrentSubSys, "TOVU_DAT02");
  // Counted first because the subsystem's template may have brought conditions of its own; the
  // import is then checked as one more row.
  const Strings conditionsBefore = Rows(gDatConnection, "Select * From CXTJ_MASTER", {"FCXTJ_NAME"});
  shell.dialogs.Clear();
  Exchange("act_ASS_SubmnuFixQuery", false, folder, "import-fixquery");
  Exchange("act_ASS_SubmnuFixSheetOut", false, folder, "import-sheet");
  Exchange("act_ASS_SubmnuTJlist", false, folder, "import-tjlist");
  messages.clear();
  for (const auto& message : shell.dialogs.Messages()) messages.push_back(message.text);
  EXPECT_EQ(messages.size(), 3u);
  for (const std::string& message : messages) EXPECT_NE(message.find(Gbk("导入成功")), std::string::npos) << message;
  Strings conditions = Rows(gDatConnection, "Select * From CXTJ_MASTER", {"FCXTJ_NAME"});
  EXPECT_EQ(conditions.size(), conditionsBefore.size() + 1);
  // The exported name was written with a doubled quote and must come back as cond'1, with a single
  // one, after the trip through the file.
  EXPECT_NE(std::find(conditions.begin(), conditions.end(), "cond'1"), conditions.end());
  EXPECT_EQ(Rows(gDatConnection, "Select * From TBLIST Where FNAME = 'sheet'", {"FNAME"}).size(), 1u);
  EXPECT_EQ(Rows(gDatConnection, "Select * From TJLIST Where FNAME = 'tj'", {"FNAME"}).size(), 1u);

  // A third subsystem from the second one's templates carries the imported ones.
  InSubsystemList([](Tfrm_ASS_Detail_SysName* list) {
    platform::WhenModalShown([](QWidget* modal) {
      auto* dialog = dynamic_cast<Tfrm_New_SubSys*>(modal);
      ASSERT_NE(dialog, nullptr);
      dialog->f_NAME->setText(Text("第三子系统"));
      dialog->chkbx_DefaultTemplate->click();
      dialog->rdBtn_SubSysTemplate->click();
      // findText returns -1 for an unknown name, so the check below also proves that the renamed
      // subsystem is offered as a template.
      const int second = dialog->wwDBlkpCmb_SubSysTemplate->findText(Text("改名子系统"));
      EXPECT_GE(second, 0);
      dialog->wwDBlkpCmb_SubSysTemplate->setCurrentIndex(second);
      dialog->btnOK->click();
      if (dialog->isVisible()) {
        ADD_FAILURE() << "the new subsystem stayed open";
        dialog->btnCancel->click();
      }
    });
    list->btn_New->click();
  });
  EXPECT_TRUE(shell.dialogs.ErrorReports().empty());
  EXPECT_EQ(SubsystemRows().back(), "03|" + Gbk("第三子系统"));
  // Making a subsystem does not switch to it, so 02 is still the current one.
  EXPECT_EQ(gSecurity->CurrentSubSys, "TOVU_DAT02");
  {
    // The third subsystem is not current, so it is read through a connection of its own that ends
    // with this block.
    platform::access::TADOConnection third;
    ASSERT_TRUE(OpenAccessConnection(&third, DataFolderFile("TOVU_DAT03"), "", ""));
    EXPECT_EQ(Rows(&third, "Select * From TJLIST Where FNAME = 'tj'", {"FNAME"}).size(), 1u);
    EXPECT_EQ(Rows(&third, "Select * From TBLIST Where FNAME = 'sheet'", {"FNAME"}).size(), 1u);
    const Strings copied = Rows(&third, "Select * From CXTJ_MASTER", {"FCXTJ_NAME"});
    EXPECT_NE(std::find(copied.begin(), copied.end(), "cond'1"), copied.end());
  }

  // An information set with two people, for the backup and the clear.
  gDatConnection->Execute("INSERT INTO stan (fcode, fmode, fname, fpict) VALUES ('A02', '2', " +
                          platform::access::QuoteText(Gbk("简历")) + ", '')");
  // The stan row above announces the set A02; this table holds its people, p1 and p2.
  gDatConnection->Execute("CREATE TABLE A02 (A0000 varchar(20))");
  gDatConnection->Execute("INSERT INTO A02 (A0000) VALUES ('p1')");
  gDatConnection->Execute("INSERT INTO A02 (A0000) VALUES ('p2')");

  // 信息备份 under one name, a change, 信息恢复 of each kind from the list.
  shell.dialogs.Clear();
  // The three kinds are backed up under the same name, which must not make them overwrite one
  // another in the list.
  BackUp(&Tfrm_ASS_InfoBackup::rdobtn_BuckupSubSys, "flow");
  // The message names the folder as the user knows it; the list of named backups keeps
  // it in the inner form.
  EXPECT_EQ(LastMessage(), "TOVU_DAT02" + Gbk("子系统备份成功！备份文件存放路径为") + shell.Linux("Backup/TOVU_DAT02/flow"));
  EXPECT_EQ(Rows(gSysConnection, "Select * From BackupRcd", {"bckpPath"}),
            Strings{shell.exeDir + "Backup\\TOVU_DAT02\\flow"});
  BackUp(&Tfrm_ASS_InfoBackup::rdobtn_BuckupStan, "flow");
  BackUp(&Tfrm_ASS_InfoBackup::rdobtn_BuckupDz, "flow");
  EXPECT_TRUE(std::filesystem::exists(shell.Linux("Backup/TOVU_DAT02/flow/TOVU_DAT.BAK")));
  // One row for each kind: three backups named "flow" give three records.
  const Strings backupRows = Rows(gSysConnection, "Select * From BackupRcd", {"bckpDataType", "bckpDate"});
  EXPECT_EQ(backupRows.size(), 3u);
  // Taken before the rows are deleted, as the number that the restore has to bring back.
  const size_t stanRows = Rows(gSysConnection, "Select * From Stan", {"FCODE"}).size();
  // Damages each of the three databases, so that a restore that did nothing would be noticed.
  gDatConnection->Execute("DELETE FROM TJLIST");
  gDatConnection->Execute("DELETE FROM A02");
  gSysConnection->Execute("DELETE FROM Stan");
  gSysConnection->Execute("DELETE FROM DzList");
  shell.dialogs.Clear();
  // A Yes is queued for the subsystem restore and another for the code library further down; the
  // architecture restore between them gets none.
  shell.dialogs.Answer(platform::MessageAnswer::Yes);
  Restore(&Tfrm_ASS_InfoRestore::rdbtn_SubSys, "flow");
  EXPECT_EQ(LastMessage(), Gbk("子系统'TOVU_DAT02'库恢复成功！"));
  EXPECT_EQ(Rows(gDatConnection, "Select * From TJLIST Where FNAME = 'tj'", {"FNAME"}).size(), 1u);
  // Both people are back after the DELETE, so the data came from the backup file.
  EXPECT_EQ(Rows(gDatConnection, "Select * From A02", {"A0000"}), (Strings{"p1", "p2"}));
  Restore(&Tfrm_ASS_InfoRestore::rdbtn_Stan, "flow");
  EXPECT_EQ(LastMessage(), Gbk("信息体系结构库恢复完成！"));
  EXPECT_EQ(Rows(gSysConnection, "Select * From Stan", {"FCODE"}).size(), stanRows);
  shell.dialogs.Answer(platform::MessageAnswer::Yes);
  Restore(&Tfrm_ASS_InfoRestore::rdbtn_Dz, "flow");
  EXPECT_EQ(LastMessage(), Gbk("代码库恢复成功！"));
  // The restores replace databases that are in use, so all three connections must be open again
  // afterwards for the round to go on.
  EXPECT_TRUE(gDatConnection->Connected() && gSysConnection->Connected() && gDzConnection->Connected());

  // 信息清除 of every set.
  shell.dialogs.Clear();
  // The answer for the question that the clearing asks.
  shell.dialogs.Answer(platform::MessageAnswer::Yes);
  platform::WhenModalShown([](QWidget* modal) {
    auto* purge = dynamic_cast<Tfrm_ASS_Info_Purge*>(modal);
    ASSERT_NE(purge, nullptr);
    purge->btn_SelectAll->click();
    SaveFlowShot(purge, "purge");
    purge->btn_Clear->click();
    // The dialog may have closed after clearing; if not, it is closed here.
    if (purge->isVisible()) purge->btn_Exit->click();
  });
  window->Action("act_ASS_InfoPurge")->trigger();
  EXPECT_EQ(LastMessage(), Gbk("清除完毕！"));
  // The query still opens, so the table A02 is kept and just its rows are gone.
  EXPECT_TRUE(Rows(gDatConnection, "Select * From A02", {"A0000"}).empty());

  // 系统环境: the unit.
  platform::WhenModalShown([](QWidget* modal) {
    auto* environment = dynamic_cast<Tfrm_ASS_SysEnv*>(modal);
    ASSERT_NE(environment, nullptr);
    environment->edt_UserUnit->setText(Text("新单位"));
    SaveFlowShot(environment, "environment");
    environment->btn_OK->click();
  });
  window->Action("act_ASS_SysEnvironment")->trigger();
  // The new unit must arrive twice: in the running program's settings here, and in the TOVU table
  // below for the next start.
  EXPECT_EQ(gGlobalVariant->UserUnit, Gbk("新单位"));
  EXPECT_EQ(Rows(gSysConnection, "Select * From TOVU Where FKeyName = 'UserUnit'", {"FKeyValue"}),
            Strings{Gbk("新单位")});

  // 退出: the reminder's backup, then No to leaving.
  gGlobalVariant->BackupHint = "Month";
  // With the monthly hint and a last backup at date 0 a backup is due, so the exit asks about it.
  gGlobalVariant->PriorBackupDate = 0;
  shell.dialogs.Clear();
  // The answers are used in the order they are queued: Yes to the reminder, then No to leaving,
  // which keeps the program running.
  shell.dialogs.Answer(platform::MessageAnswer::Yes);
  shell.dialogs.Answer(platform::MessageAnswer::No);
  // Only the handler is registered, not BackUp, because here the exit action opens the backup
  // dialog and not the menu's.
  WhenBackupShown(&Tfrm_ASS_InfoBackup::rdobtn_BuckupSubSys, "exit");
  window->Action("act_SystemExit")->trigger();
  // Subsystem 02 has been current since the imports, so the reminder's backup lands in its folder.
  EXPECT_TRUE(std::filesystem::exists(shell.Linux("Backup/TOVU_DAT02/exit/TOVU_DAT.BAK")));
  // No dialog may be left open at the end, after the exit went through the reminder, the backup
  // and the question.
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

}  // namespace
}  // namespace shell
