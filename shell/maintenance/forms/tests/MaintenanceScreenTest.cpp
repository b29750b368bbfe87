// The maintenance dialogs as a user sees them: the information clear with ticked rows
// and with its progress panel, the system environment, the backup list and the backup
// folder's name. Each is saved as build/shell/maintenance/forms/tovu2015-<dialog>-
// <platform>.png (under xvfb-run with a window manager the whole screen, offscreen the
// dialog alone), speaks Chinese and stays inside the screen; so are the backup and
// restore dialogs with their progress panels.

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QTest>
#include <QTreeWidget>

#include <filesystem>
#include <iostream>
#include <string>

#include <gtest/gtest.h>

#include "platform/text/Gbk.h"
#include "platform/access/SqlQuoting.h"
#include "platform/access/TADOConnection.h"
#include "platform/dataset/TMemTable.h"
#include "platform/qt/QtText.h"
#include "platform/qt/tests/ScreenPicture.h"
#include "platform/qt/tests/ShownTexts.h"
#include "shell/Ut_globalvariant.h"
#include "shell/Ut_gvar.h"
#include "shell/maintenance/BackupRcd.h"
#include "shell/maintenance/TemplateExchangeFolder.h"
#include "shell/maintenance/TemplateExport.h"
#include "shell/maintenance/forms/Ufrm_ass_backuplist.h"
#include "shell/maintenance/forms/Ufrm_ass_importandexport.h"
#include "shell/maintenance/forms/Ufrm_ass_importlist.h"
#include "shell/maintenance/forms/BackupProgressPanel.h"
#include "shell/maintenance/forms/Ufrm_ass_info_purge.h"
#include "shell/maintenance/forms/Ufrm_ass_infobackup.h"
#include "shell/maintenance/forms/Ufrm_ass_inforestore.h"
#include "shell/maintenance/forms/Ufrm_ass_setdatefolder.h"
#include "shell/maintenance/forms/Ufrm_ass_sysenv.h"
#include "shell/tests/InstalledShell.h"

namespace shell {
namespace {

using platform::Gbk;

// May be called again for a dialog already on the screen: the tests change it in between, say by
// raising a progress panel, and save the next picture under another name.
void ShowAndSave(QWidget* dialog, const std::string& name) {
  dialog->show();
  // The picture and frameGeometry are right only once the window manager has put its frame around
  // the window.
  platform::WaitUntilFramed(dialog);
  // The Qt platform's name is part of the file name, so an offscreen run does not overwrite the
  // pictures of a run on a real screen.
  platform::SaveScreenPicture(dialog, std::string(TEST_HELPER_DIR) + "/tovu2015-" + name + "-" +
                                          QApplication::platformName().toStdString() + ".png");
  // TOVU and DAT are let through because names such as TOVU_DAT01 are shown to the user as they
  // are.
  const QStringList english = platform::EnglishWords(platform::ShownTexts(dialog), {"TOVU", "DAT", "True", "False"});
  // (A tick column holds "True" and "False", drawn as check boxes.)
  EXPECT_TRUE(english.isEmpty()) << english.join("; ").toStdString();
  // The frame is measured and not just the contents, against the area that panels and docks leave
  // free. These are EXPECTs, so a dialog that fails still lets the following ones be pictured.
  EXPECT_TRUE(dialog->screen()->availableGeometry().contains(dialog->frameGeometry()))
      << name << " " << dialog->frameGeometry().width() << "x" << dialog->frameGeometry().height() << "+"
      << dialog->frameGeometry().x() << "+" << dialog->frameGeometry().y();
}

TEST(MaintenanceScreen, TheDialogsAsAUserSeesThem) {
  testing::InstalledShell shell;
  shell.Start();
  ASSERT_TRUE(shell.security->Login("sa", testing::kSaPassword));
  gDatConnection->Execute("DELETE FROM stan");
  // Only rows in stan are added, without tables for them: the dialog lists the sets here and
  // clears none.
  const char* const sets[][3] = {{"A01", "基本情况", "1"}, {"A02", "简历", ""},         {"A03", "奖励情况", ""},
                                 {"A04", "惩处情况", ""},   {"A05", "家庭成员及社会关系", ""}};
  for (const auto& set : sets)
    gDatConnection->Execute("INSERT INTO stan (fcode, fmode, fname, fpict) VALUES ('" + std::string(set[0]) +
                            "', '2', " + platform::access::QuoteText(Gbk(set[1])) + ", '" + set[2] + "')");
  gGlobalVariant->ReadSpecialFields(gDatConnection);
  // Set before the dialogs are built, since the system environment fills its fields from these
  // globals when constructed.
  gGlobalVariant->SysName = Gbk("离退休干部信息管理系统");
  gGlobalVariant->UserUnit = Gbk("某某市委老干部局");
  gGlobalVariant->MusicFile = "C:\\TOVU\\Music\\bg.mid";
  gGlobalVariant->MusicSwitch = true;

  {
    // Each dialog lives in a block of its own and is gone before the next is shown; otherwise a
    // picture of the whole screen could hold both.
    Tfrm_ASS_Info_Purge purge(nullptr);
    // Two of the five are ticked, and not neighbours, so the picture has coloured and plain rows
    // side by side. Locate moves to the record that ToggleCurrent then ticks.
    for (const char* code : {"A02", "A04"}) {
      purge.Logic().List().Locate("FCODE", platform::Variant(std::string(code)), {});
      purge.Logic().ToggleCurrent();
    }
    ShowAndSave(&purge, "info-purge");
    // No clear is running: the bar is set by hand to 1 of 2, half full.
    purge.ProgressBar1->setRange(0, 2);
    purge.ProgressBar1->setValue(1);
    // Half of the room left over on each side: in a dialog 600 wide a panel of 300 would start at
    // 150. Done after the first picture, when the dialog has its final size.
    purge.Panel3->move((purge.width() - purge.Panel3->width()) / 2, (purge.height() - purge.Panel3->height()) / 2);
    purge.Panel3->show();
    // The panel shares the dialog with the grid and must be drawn above it.
    purge.Panel3->raise();
    ShowAndSave(&purge, "info-purge-progress");
  }
  {
    Tfrm_ASS_SysEnv environment(nullptr);
    ShowAndSave(&environment, "system-environment");
  }
  {
    // Only the records are saved; no backup is made in these folders, since the list shows
    // records.
    ASSERT_TRUE(SaveBackupRecord("TOVU_DAT01", Gbk("2026年12月01日"), "C:\\TOVU\\Backup\\TOVU_DAT01\\1"));
    ASSERT_TRUE(SaveBackupRecord("TOVU_DAT01", Gbk("2026年12月15日"), "C:\\TOVU\\Backup\\TOVU_DAT01\\2"));
    ASSERT_TRUE(SaveBackupRecord("TOVU_DAT01", Gbk("年终备份"), "C:\\TOVU\\Backup\\TOVU_DAT01\\3"));
    Tfrm_ASS_BackupList list(nullptr, "TOVU_DAT01");
    // Index 1 is the second record saved, so the selected row has a plain one above and below it.
    list.ListView->setCurrentItem(list.ListView->topLevelItem(1));
    ShowAndSave(&list, "backup-list");
  }
  {
    Tfrm_ASS_SetDateFolder folder(nullptr, Gbk("2026年12月15日"), "C:\\TOVU\\Backup\\TOVU_DAT01");
    ShowAndSave(&folder, "backup-folder-name");
  }
}

// The fixed sheet output templates' export dialog with two rows ticked, and the import
// list of a folder they were exported to, with one row ticked.
TEST(MaintenanceScreen, TheTemplateExchangeDialogs) {
  testing::InstalledShell shell;
  shell.Start();
  ASSERT_TRUE(shell.security->Login("sa", testing::kSaPassword));
  const char* const names[] = {"离退休干部基本情况统计表", "离休干部花名册", "退休干部花名册", "年度增减情况表",
                               "医疗费用统计表"};
  int number = 0;
  for (const char* name : names)
    gDatConnection->Execute("INSERT INTO TBLIST (FNO, FNAME) VALUES (" + std::to_string(++number) + ", " +
                            platform::access::QuoteText(Gbk(name)) + ")");
  Tfrm_ASS_FixSheetOutImportAndExport dialog(nullptr);
  // The tick falls on the record the dataset stands on, so SetRecNo has to come first each time.
  for (int recNo : {4, 2}) {
    dialog.Rs.SetRecNo(recNo);
    dialog.Grid->Ticks()->TickWithoutAsking();
  }
  ShowAndSave(&dialog, "template-export");
  // Hidden so that it is not in the import list's picture, but kept alive: its records and ticks
  // are what is exported next.
  dialog.hide();

  std::filesystem::create_directories(shell.temp.Linux("exchange"));
  const std::string folder = shell.temp.Win("exchange");
  // All rows are exported and not just the two ticked for the picture, so the import list has a
  // third record to tick below.
  dialog.btn_SelectAll->click();
  // The same kind goes to the collecting and to the writing, and the import list is opened on the
  // folder only after both are done.
  WriteExchangeFolder(folder, dialog.Kind(), CollectExport(dialog.Kind(), dialog.Rs, dialog.Grid->Ticks()->Ticked(),
                                                           gDatConnection));
  Tfrm_ASS_ImportList list(nullptr, "TBLIST", folder);
  list.RsTBList.SetRecNo(3);
  list.Grid->Ticks()->TickWithoutAsking();
  ShowAndSave(&list, "template-import-list");
}

// The backup and restore dialogs as they are while a job runs: the panel over them.
TEST(BackupScreen, TheBackupAndRestoreDialogsWithTheirProgressPanel) {
  testing::InstalledShell shell;
  shell.Start();
  ASSERT_TRUE(shell.security->Login("sa", testing::kSaPassword));
  {
    Tfrm_ASS_InfoBackup backup(nullptr);
    ShowAndSave(&backup, "info-backup");
    // No job is started; the panel is shown directly, in the state it has before any rows are
    // counted.
    backup.pnlProgress->ShowCentred();
    ShowAndSave(&backup, "info-backup-progress");
    backup.pnlProgress->StartRows(120);
    // Row 45 of 120 is 37.5 percent, a job clearly under way and neither empty nor full.
    backup.pnlProgress->ShowRow(45);
    backup.pnlProgress->ShowCentred();
    ShowAndSave(&backup, "info-backup-rows");
  }
  {
    Tfrm_ASS_InfoRestore restore(nullptr);
    ShowAndSave(&restore, "info-restore");
    restore.pnlProgress->ShowCentred();
    ShowAndSave(&restore, "info-restore-progress");
  }
}

}  // namespace
}  // namespace shell
