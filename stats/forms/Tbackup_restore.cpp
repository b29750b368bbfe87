/*
 * Runs a backup or a restore of the program's data under a folder name and reports how it ended.
 * Showing the form fits label and edit field to the mode; the confirm button then runs the job,
 * with the copied files named as they come.
 */
#include "stats/forms/Tbackup_restore.h"

#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "platform/dialogs/DialogService.h"
#include "platform/errors/ApplicationException.h"
#include "platform/files/ShownPath.h"
#include "platform/qt/QtText.h"
#include "platform/text/Gbk.h"
#include "stats/BackupRestore.h"
#include "stats/TmainData.h"

using platform::Text;

namespace stats {

Tbackup_restore::Tbackup_restore(TmainData& main, QWidget* parent) : ConfirmedWorkForm(parent), main_(main) {
  setObjectName("Tbackup_restore");
  Edit1 = new QLineEdit(this);
  Edit1->setObjectName("Edit1");
  layout_->insertWidget(1, Edit1);
}

// Mode and restoreFolder must be set before the form is shown, because they are read here. A
// backup offers an editable name made from today's date; a restore shows the chosen folder
// read-only.
void Tbackup_restore::showEvent(QShowEvent* event) {
  ConfirmedWorkForm::showEvent(event);
  const bool backup = mode == Mode::Backup;
  Label1->setText(backup ? Text("备份目录名:") : Text("恢复目录名:"));
  Edit1->setReadOnly(!backup);
  const QDate today = QDate::currentDate();
  Edit1->setText(platform::ToQString(backup ? DefaultBackupName(today.year(), today.month(), today.day())
                                            : restoreFolder));
}

void Tbackup_restore::Button1Click() {
  static const std::string kBackupError = platform::Gbk("备份目录错误!"), kRestoreError = platform::Gbk("恢复目录错误!"),
                           kDone = platform::Gbk("成功!"), kFailed = platform::Gbk("失败!");
  const bool backup = mode == Mode::Backup;
  const std::string name = BackupFolderName(platform::ToGbk(Edit1->text()));
  // The name as the job will use it is shown, so a refused one can be corrected in place.
  Edit1->setText(platform::ToQString(name));
  BackupRestore job(main_.exeDir());
  job.onCopy = [this](const std::string& file) { ShowProgress(platform::ShownPath(file)); };
  // Handed to Restore only: open tables would stand in the way of replacing their files. The
  // callback for the lookup tables may be unset.
  const auto closeTables = [this] {
    for (korvel::TKORVELTable* table : {&main_.tb, &main_.zb, &main_.data, &main_.tmp, &main_.alldw}) table->Close();
    if (closeLookupTables) closeLookupTables();
  };
  ShowButtons(false);
  // Stays Failed when the job throws, so the exception is reported first and the failure message
  // follows.
  BackupRestore::Result result = BackupRestore::Result::Failed;
  try {
    result = backup ? job.Backup(name) : job.Restore(name, closeTables);
  } catch (...) {
    platform::HandleApplicationException(std::current_exception());
  }
  Label2->clear();
  if (result == BackupRestore::Result::BadFolder) {
    ShowButtons(true);
    platform::Dialogs().ShowMessage(backup ? kBackupError : kRestoreError);
    Edit1->setFocus();
    return;
  }
  const std::string caption = platform::ToGbk(windowTitle());
  platform::Dialogs().ShowMessage(caption + (result == BackupRestore::Result::Done ? kDone : kFailed));
  // Reached after a failed restore too, when the tables may already have been closed; a bad folder
  // has returned before this.
  if (!backup) main_.star_bb();
  accept();
}

}  // namespace stats
