// The program's forms together: a restore from the main window's menu closes the
// formula engine's lookup tables before it replaces the sets' files.
#include "stats/forms/StatsForms.h"

#include <QAction>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

#include "platform/dataset/TField.h"
#include "platform/dialogs/ScriptedDialogService.h"
#include "platform/qt/tests/ModalDriver.h"
#include "platform/text/Gbk.h"
#include "stats/BackupRestore.h"
#include "stats/DataTableRebuild.h"
#include "stats/ZbTable.h"
#include "stats/forms/Tbackup_restore.h"
#include "stats/forms/Tcalc_win.h"
#include "stats/forms/Tlists2.h"
#include "stats/forms/Tmain.h"
#include "stats/tests/InstallationFixture.h"

using namespace stats;
using platform::Gbk;

namespace {

class StatsFormsRestoreTest : public fixtures::InstallationFixture {
 protected:
  // Declared before `use_`, which is built on it and so must be destroyed first.
  platform::ScriptedDialogService dialogs;
  platform::ScopedDialogService use_{dialogs};
};

TEST_F(StatsFormsRestoreTest, ARestoreClosesTheFormulaEnginesLookupTables) {
  {
    // Set 7 with one sub-table of one cell and its data table.
    korvel::TKORVELTable zb, data, tmp;
    data.SetTableName("data.dat");
    tmp.SetTableName("tmp");
    CreateZbTable(zb, ExeDir(), "7");
    zb.Append();
    zb.FieldByName(Gbk("编号"))->SetAsInteger(1);
    zb.FieldByName(Gbk("表行数"))->SetAsInteger(1);
    zb.FieldByName(Gbk("表栏数"))->SetAsInteger(1);
    zb.Post();
    // Builds the data table from the one definition posted above. The three table objects end with
    // this block, so they no longer hold the set's files when Backup copies them.
    DataTableRebuild(ExeDir() + "data\\7\\", zb, data, tmp).Run();
  }
  WriteSettings(Gbk("离退休(7.年报)") + "\r\n7\r\n");
  // This is the only backup the test makes; the list form shows it as item 0, which is ticked
  // below.
  ASSERT_EQ(BackupRestore(ExeDir()).Backup("b"), BackupRestore::Result::Done);
  StatsForms forms(ExeDir(), 3);
  Tmain& window = forms.main();
  // An empty function, so that the window can't end the test process.
  window.exitProcess = [](int) {};
  CalcCache& cache = forms.calc().cache();
  std::string message;
  // Both assertions secure the starting point: with no lookup table open, the last check would
  // hold without the restore closing anything.
  ASSERT_NE(cache.myload(7, 1, 0, message), 0);  // set 7's tables open for the lookup
  ASSERT_TRUE(cache.LookupTablesOpen());

  // Two modal forms, one inside the other: Button1 of the list opens the copy form, so the inner
  // script is registered before that click.
  platform::WhenShown<QDialog>([&](QDialog* list) {
    EXPECT_EQ(list, &forms.lists2());
    forms.lists2().CheckListBox1->item(0)->setCheckState(Qt::Checked);
    platform::WhenShown<QDialog>([&](QDialog* copy) {
      EXPECT_EQ(copy, &forms.backup());
      forms.backup().Button1->click();
    });
    forms.lists2().Button1->click();
  });
  window.Action("TBG22")->trigger();
  ASSERT_EQ(dialogs.Messages().size(), 1u);
  EXPECT_EQ(dialogs.Messages()[0].text, Gbk("系统数据恢复成功!"));
  EXPECT_FALSE(cache.LookupTablesOpen());
}

}  // namespace
