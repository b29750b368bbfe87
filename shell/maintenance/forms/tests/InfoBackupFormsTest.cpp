// The backup and restore dialogs offscreen, driven as a user drives them: their kinds
// (the fourth hidden), the base and default folders of each kind, a subsystem backup
// through the folder-name dialog and its restore through the backup list, the buttons
// disabled while a job runs, and the progress panel dragged by its strip.

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/access/TADOConnection.h"
#include "platform/access/TADOQuery.h"
#include "platform/files/ShownPath.h"
#include "platform/files/WholeFile.h"
#include "platform/files/WinPath.h"
#include "platform/qt/CaptionStrip.h"
#include "platform/qt/QtText.h"
#include "platform/qt/tests/ModalDriver.h"
#include "platform/text/Gbk.h"
#include "shell/Ut_globalvariant.h"
#include "shell/Ut_gvar.h"
#include "shell/maintenance/forms/BackupProgressPanel.h"
#include "shell/maintenance/forms/Ufrm_ass_backuplist.h"
#include "shell/maintenance/forms/Ufrm_ass_infobackup.h"
#include "shell/maintenance/forms/Ufrm_ass_inforestore.h"
#include "shell/maintenance/forms/Ufrm_ass_setdatefolder.h"
#include "shell/tests/InstalledShell.h"

namespace shell {
namespace {

using platform::Gbk;
using platform::Text;

// GoogleTest builds a new fixture for each test, so every test here starts its own shell and logs
// in before its body runs.
class InfoBackupForms : public ::testing::Test {
 protected:
  InfoBackupForms() {
    shell.Start();
    EXPECT_TRUE(shell.security->Login("sa", testing::kSaPassword));
  }
  // Gives the whole content, so two files compared through it are held against each other byte for
  // byte.
  static std::string Bytes(const std::string& winPath) {
    std::string bytes;
    platform::ReadWholeFile(winPath, bytes);
    return bytes;
  }
  // A subsystem backup through the dialog under the folder name `name`.
  void BackUp(const std::string& name) {
    Tfrm_ASS_InfoBackup backup(nullptr);
    // Set inside the handler and checked after the click, so a backup that ran without asking for
    // a folder name fails the test.
    bool asked = false;
    // Registered before the click, because click() returns only after the modal dialog has been
    // answered and closed.
    platform::WhenModalShown([&](QWidget* modal) {
      auto* folder = dynamic_cast<Tfrm_ASS_SetDateFolder*>(modal);
      // A failed ASSERT here leaves just the lambda, not BackUp.
      ASSERT_NE(folder, nullptr);
      EXPECT_EQ(folder->parentWidget(), &backup);
      asked = true;
      folder->edt_Folder->setText(platform::ToQString(name));
      folder->btn_Ok->click();
    });
    backup.btn_Ok->click();
    EXPECT_TRUE(asked);
    EXPECT_EQ(backup.result(), QDialog::Accepted);
    // Buttons disabled for the job are not enabled again after a success, since the dialog is
    // closing.
    EXPECT_FALSE(backup.btn_Ok->isEnabled());
    EXPECT_FALSE(backup.btn_Cancel->isEnabled());
    EXPECT_TRUE(backup.pnlProgress->isHidden());
  }

  testing::InstalledShell shell;
};

// Covers what both dialogs show on opening and which folder follows from each visible kind,
// without running a backup or a restore.
TEST_F(InfoBackupForms, TheKindsAndTheirFolders) {
  Tfrm_ASS_InfoBackup backup(nullptr);
  EXPECT_EQ(backup.windowTitle(), Text("信息备份"));
  EXPECT_TRUE(backup.rdobtn_BuckupSubSys->isChecked());
  EXPECT_TRUE(backup.rdbtn_BuckupSubSysData->isHidden());
  EXPECT_TRUE(backup.edt_BuckupDir->isHidden());
  EXPECT_TRUE(backup.Button1->isHidden());
  EXPECT_TRUE(backup.pnlProgress->isHidden());
  const std::string base = shell.exeDir + "Backup";
  // The subsystem kind is checked on opening, so it comes last: the other two have moved the
  // folder away by then, and its click has to bring the base folder back.
  const std::pair<QRadioButton*, std::string> backupKinds[] = {
      {backup.rdobtn_BuckupStan, base + Gbk("\\信息体系结构备份")},
      {backup.rdobtn_BuckupDz, base + Gbk("\\代码库备份")},
      {backup.rdobtn_BuckupSubSys, base}};
  // The folders show as the user knows them, never in the inner form.
  for (const auto& [button, folder] : backupKinds) {
    button->click();
    // Equality alone would also hold if both sides were still in the inner form; the search for a
    // backslash below rules that out.
    EXPECT_EQ(platform::ToGbk(backup.edt_BuckupDir->text()), platform::ShownPath(folder));
    EXPECT_FALSE(backup.edt_BuckupDir->text().contains('\\'));
  }

  Tfrm_ASS_InfoRestore restore(nullptr);
  EXPECT_EQ(restore.windowTitle(), Text("信息恢复"));
  EXPECT_TRUE(restore.rdbtn_SubSys->isChecked());
  EXPECT_TRUE(restore.rdbtn_RestroeSubSysData->isHidden());
  EXPECT_EQ(restore.btn_SelectDir->toolTip(), Text("选择备份文件目录"));
  // Checked before any click, so this is the folder set on opening. Unlike the backup dialog,
  // which stays at the base folder, the restore goes one level down to the subsystem's own folder.
  EXPECT_EQ(platform::ToGbk(restore.edt_RestoreDir->text()), platform::ShownPath(base + "\\TOVU_DAT01"));
  const std::pair<QRadioButton*, std::string> restoreKinds[] = {
      {restore.rdbtn_Stan, base + Gbk("\\信息体系结构备份")}, {restore.rdbtn_Dz, base + Gbk("\\代码库备份")}};
  for (const auto& [button, folder] : restoreKinds) {
    button->click();
    EXPECT_EQ(platform::ToGbk(restore.edt_RestoreDir->text()), platform::ShownPath(folder));
    EXPECT_FALSE(restore.edt_RestoreDir->text().contains('\\'));
    // The folder has to exist on disk although this test makes no backup.
    EXPECT_TRUE(std::filesystem::is_directory(platform::WinPathToLinux(folder)));
  }
}

// Backs up, changes the live database, restores and compares files, so the result is judged by
// file content and not by the messages alone.
TEST_F(InfoBackupForms, ASubsystemBackupAndItsRestoreFromTheList) {
  const std::string name = Gbk("第一次");
  BackUp(name);
  // The backup lies under the subsystem's name and then the typed name, here
  // Backup\TOVU_DAT01\第一次\TOVU_DAT.BAK; the file name itself carries no number.
  const std::string file = shell.exeDir + "Backup\\TOVU_DAT01\\" + name + "\\TOVU_DAT.BAK";
  const std::string live = gGlobalVariant->DbPath + "\\TOVU_DAT01.mdb";
  ASSERT_EQ(Bytes(file), Bytes(live));
  gDatConnection->Execute("DELETE FROM stan");
  // Makes sure the deletion has reached the file. Without a difference here, the equality after
  // the restore would prove nothing.
  ASSERT_NE(Bytes(file), Bytes(live));

  Tfrm_ASS_InfoRestore restore(nullptr);
  // Has to be off before the click, as the restore runs inside it.
  restore.Waits = false;
  platform::WhenModalShown([&](QWidget* modal) {
    auto* list = dynamic_cast<Tfrm_ASS_BackupList*>(modal);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->BackupKind(), "TOVU_DAT01");
    // BackUp made one backup, so one row is expected; the ASSERT also keeps topLevelItem(0) from
    // being used on an empty list.
    ASSERT_EQ(list->ListView->topLevelItemCount(), 1);
    list->ListView->setCurrentItem(list->ListView->topLevelItem(0));
    list->btn_Ok->click();
  });
  // Queued ahead, because the question comes up inside click() and the test cannot step in then.
  shell.dialogs.Answer(platform::MessageAnswer::Yes);
  restore.btn_Ok->click();
  EXPECT_EQ(restore.result(), QDialog::Accepted);
  // The live file equals the backup again, so the rows deleted above are back.
  EXPECT_EQ(Bytes(live), Bytes(file));
  EXPECT_TRUE(gDatConnection->Connected());
  for (QPushButton* button : {restore.btn_Ok, restore.btn_Cancel, restore.btn_SelectDir})
    EXPECT_FALSE(button->isEnabled());
  EXPECT_TRUE(restore.pnlProgress->isHidden());
  // back() looks at the last message, so earlier ones do not disturb the check.
  EXPECT_EQ(shell.dialogs.Messages().back().text, Gbk("子系统'TOVU_DAT01'库恢复成功！"));
}

// 备份信息体系结构 and 备份代码库 through the dialogs, then their restores from the list.
TEST_F(InfoBackupForms, TheArchitectureAndTheCodeLibraryThroughTheDialogs) {
  // Gives the code library a row to lose and regain. The count of 1 at the end relies on the table
  // holding no other row.
  gSysConnection->Execute("INSERT INTO DzList (NAME, HZMS) VALUES ('DZ1', 'x')");
  // The number of Stan rows is not fixed by this test, so it is remembered before anything is
  // deleted. The lambda destroys its query on return, so that query does not linger on the
  // connection during the restores.
  const int stanRows = [] {
    platform::access::TADOQuery query;
    query.SetConnection(gSysConnection);
    query.SQL().Add("Select * From Stan");
    query.Open();
    return query.RecordCount();
  }();
  // The buttons are held as member pointers because the dialogs are created anew in each round;
  // the pointer is applied to whichever dialog exists then.
  struct Kind {
    const char* what;
    QRadioButton* Tfrm_ASS_InfoBackup::*backupButton;
    QRadioButton* Tfrm_ASS_InfoRestore::*restoreButton;
    const char* listKind;
    std::vector<platform::MessageAnswer> answers;
    const char* done;
    const char* table;  // emptied between the backup and the restore
  };
  // The two kinds differ in their questions: the architecture restore gets no answer queued, the
  // code library restore one Yes.
  const Kind kinds[] = {
      {"architecture", &Tfrm_ASS_InfoBackup::rdobtn_BuckupStan, &Tfrm_ASS_InfoRestore::rdbtn_Stan, "信息体系结构备份", {},
       "信息体系结构库恢复完成！", "Stan"},
      {"code library", &Tfrm_ASS_InfoBackup::rdobtn_BuckupDz, &Tfrm_ASS_InfoRestore::rdbtn_Dz, "代码库备份",
       {platform::MessageAnswer::Yes}, "代码库恢复成功！", "DzList"},
  };
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.what);
    {
      // The inner block destroys the backup dialog before the tables are changed and the restore
      // begins.
      Tfrm_ASS_InfoBackup backup(nullptr);
      (backup.*kind.backupButton)->click();
      platform::WhenModalShown([](QWidget* modal) {
        auto* folder = dynamic_cast<Tfrm_ASS_SetDateFolder*>(modal);
        ASSERT_NE(folder, nullptr);
        // Accepts the proposed folder name as it stands, where BackUp types its own.
        folder->btn_Ok->click();
      });
      backup.btn_Ok->click();
      EXPECT_EQ(backup.result(), QDialog::Accepted);
    }
    gSysConnection->Execute(std::string("DELETE FROM ") + kind.table);
    // Drops what the backup left behind, so the messages checked below come from the restore.
    shell.dialogs.Clear();
    for (platform::MessageAnswer answer : kind.answers) shell.dialogs.Answer(answer);
    Tfrm_ASS_InfoRestore restore(nullptr);
    restore.Waits = false;
    (restore.*kind.restoreButton)->click();
    // Capturing by reference works because the handler runs inside the click below, while this
    // round's kind still exists.
    platform::WhenModalShown([&kind](QWidget* modal) {
      auto* list = dynamic_cast<Tfrm_ASS_BackupList*>(modal);
      ASSERT_NE(list, nullptr);
      EXPECT_EQ(list->BackupKind(), Gbk(kind.listKind));
      ASSERT_EQ(list->ListView->topLevelItemCount(), 1);
      list->ListView->setCurrentItem(list->ListView->topLevelItem(0));
      list->btn_Ok->click();
    });
    restore.btn_Ok->click();
    EXPECT_EQ(restore.result(), QDialog::Accepted);
    // Calling back() on an empty list is undefined, hence the ASSERT before it.
    ASSERT_FALSE(shell.dialogs.Messages().empty());
    EXPECT_EQ(shell.dialogs.Messages().back().text, Gbk(kind.done));
    EXPECT_TRUE(gSysConnection->Connected() && gDzConnection->Connected());
  }
  // Counted after both rounds, so this also shows that the code library restore, which runs
  // second, kept the architecture rows brought back by the first.
  platform::access::TADOQuery query;
  query.SetConnection(gSysConnection);
  query.SQL().Add("Select * From Stan");
  query.Open();
  EXPECT_EQ(query.RecordCount(), stanRows);
  platform::access::TADOQuery dz;
  dz.SetConnection(gSysConnection);
  dz.SQL().Add("Select * From DzList");
  dz.Open();
  EXPECT_EQ(dz.RecordCount(), 1);
}

// Drives the strip with one short drag and one far beyond the dialog, to see that the panel
// follows the mouse and is held at the edge.
TEST_F(InfoBackupForms, TheProgressPanelIsDraggedByItsStripInsideTheDialog) {
  Tfrm_ASS_InfoRestore restore(nullptr);
  restore.resize(400, 300);
  restore.show();
  restore.pnlProgress->ShowCentred();
  const QPoint start = restore.pnlProgress->pos();
  QWidget* strip = restore.pnlProgress->pnlProgressCaption;
  const QPoint grip(20, 4);
  QTest::mousePress(strip, Qt::LeftButton, {}, grip);
  // A move has no button of its own, so the held left button is passed as the button state. The
  // pointer goes from (20, 4) to (5, 14) within the strip.
  QMouseEvent move(QEvent::MouseMove, QPointF(grip + QPoint(-15, 10)),
                   QPointF(strip->mapToGlobal(grip + QPoint(-15, 10))), Qt::NoButton, Qt::LeftButton, {});
  QApplication::sendEvent(strip, &move);
  // The panel moves by exactly the pointer's offset, so the gripped spot stays under the mouse.
  EXPECT_EQ(restore.pnlProgress->pos(), start + QPoint(-15, 10));
  // Far beyond the dialog's corner: the panel stops at its edge.
  QMouseEvent away(QEvent::MouseMove, QPointF(grip + QPoint(-2000, -2000)),
                   QPointF(strip->mapToGlobal(grip + QPoint(-2000, -2000))), Qt::NoButton, Qt::LeftButton, {});
  QApplication::sendEvent(strip, &away);
  // Positions are relative to the dialog, so (0, 0) is its top left corner: both axes are limited,
  // not just one.
  EXPECT_EQ(restore.pnlProgress->pos(), QPoint(0, 0));
  // Ends the drag, so the press is not left open when the dialog is destroyed.
  QTest::mouseRelease(strip, Qt::LeftButton, {}, grip);
}

}  // namespace
}  // namespace shell
