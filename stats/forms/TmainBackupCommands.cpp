// The main window's commands of backup, restore, backup deletion and clearing.
#include <QLabel>

#include "platform/qt/QtText.h"
#include "platform/text/Gbk.h"
#include "stats/forms/Tbackup_restore.h"
#include "stats/forms/Tclear.h"
#include "stats/forms/Tlists2.h"
#include "stats/forms/Tmain.h"
#include "stats/forms/Ttbdatadele.h"

using platform::Text;

namespace stats {

void Tmain::N22Click() {
  if (!backupForm) return;
  backupForm->setWindowTitle(Text("系统数据备份"));
  // N23Click uses the same form for restoring, so title and mode are set anew before each run.
  backupForm->mode = Tbackup_restore::Mode::Backup;
  backupForm->exec();
}

void Tmain::N23Click() {
  if (!lists2Form || !backupForm) return;
  // Tlists2 reads its mode from the caption: without 删除 in it, a single folder can be ticked.
  lists2Form->setWindowTitle(Text("系统数据恢复"));
  lists2Form->fcLabel2->setText(Text("请选择要恢复数据的目录名"));
  if (lists2Form->exec() != QDialog::Accepted) return;
  backupForm->setWindowTitle(Text("系统数据恢复"));
  backupForm->mode = Tbackup_restore::Mode::Restore;
  // Taken over only after the list was accepted; a cancelled list never opens backupForm.
  backupForm->restoreFolder = lists2Form->chosenFolder;
  backupForm->exec();
}

void Tmain::N24Click() {
  if (!lists2Form) return;
  // The word 删除 in this caption switches the list to deletion, so rewording it would change what
  // 确定 does.
  lists2Form->setWindowTitle(Text("备份数据删除"));
  lists2Form->fcLabel2->setText(Text("请选择要删除数据的目录名"));
  lists2Form->exec();
}

void Tmain::N36Click() {
  // The form is checked first, so nobody is asked for a selection that could not be used.
  if (!clearForm || !SelectUnitsAndSubTables(platform::Gbk("子表数据清除"))) return;
  clearForm->mode = Tclear::Mode::SubTables;
  clearForm->setWindowTitle(Text("子表数据清除"));
  clearForm->exec();
}

void Tmain::N37Click() {
  if (!tbdatadeleForm || !clearForm || tbdatadeleForm->exec() != QDialog::Accepted) return;
  clearForm->mode = Tclear::Mode::ReportSets;
  // Read after exec() has returned, when the ticks are final.
  clearForm->reportSets = tbdatadeleForm->TickedItems();
  clearForm->setWindowTitle(Text("套表数据清除"));
  clearForm->exec();
}

}  // namespace stats
