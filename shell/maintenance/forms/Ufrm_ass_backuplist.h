#pragma once
// Tfrm_ASS_BackupList: the list of the named backups of one kind ("子系统备份清单"),
// from which the restore takes the folder of the chosen backup (BackupPath, after OK)
// and in which the user can delete a backup.

#include <QDialog>

#include <optional>
#include <string>

#include "shell/maintenance/BackupList.h"

class QPushButton;
class QTreeWidget;

namespace shell {

class Tfrm_ASS_BackupList : public QDialog {
 public:
  Tfrm_ASS_BackupList(QWidget* owner, const std::string& backupKind);

  const std::string& BackupKind() const { return list_.Kind(); }
  // The chosen backup's folder; empty until OK.
  const std::string& BackupPath() const { return backupPath_; }

  void FormCreate();
  void btn_OkClick();
  void btn_CancelClick();
  void btn_DeleteClick();

  QTreeWidget* ListView = nullptr;
  QPushButton* btn_Ok = nullptr;
  QPushButton* btn_Cancel = nullptr;
  QPushButton* btn_Delete = nullptr;

 private:
  std::optional<std::string> SelectedName() const;

  BackupList list_;
  std::string backupPath_;
};

}  // namespace shell
