#pragma once
// Tfrm_ASS_InfoRestore: the information restore ("信息恢复"). The user picks the kind
// and restores either the backup chosen in the list of named backups (确定) or the one
// in a folder (选择备份文件); the panel shows while it runs, and the dialog closes after
// every restore that ran. The kind of the subsystem's set data is built in but hidden.

#include <QDialog>

#include "shell/maintenance/InfoRestore.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace shell {

class BackupProgressPanel;

class Tfrm_ASS_InfoRestore : public QDialog {
 public:
  explicit Tfrm_ASS_InfoRestore(QWidget* owner);

  InfoRestore::Kind CheckedKind() const;

  void FormCreate();
  void rdbtn_SubSysClick();
  void rdbtn_StanClick();
  void rdbtn_DzClick();
  void rdbtn_RestroeSubSysDataClick();
  void btn_OkClick();
  void btn_SelectDirClick();
  void btn_CancelClick();

  // The waits that let closed connections settle (400 ms); tests turn them off.
  bool Waits = true;

  QTabWidget* PageControl1 = nullptr;
  QLabel* Label1 = nullptr;
  QRadioButton* rdbtn_SubSys = nullptr;
  QRadioButton* rdbtn_Stan = nullptr;
  QRadioButton* rdbtn_Dz = nullptr;
  QRadioButton* rdbtn_RestroeSubSysData = nullptr;
  QLineEdit* edt_RestoreDir = nullptr;
  QPushButton* btn_Ok = nullptr;
  QPushButton* btn_Cancel = nullptr;
  QPushButton* btn_SelectDir = nullptr;
  BackupProgressPanel* pnlProgress = nullptr;

 private:
  void BuildControls();
  void SetDefaultFolder(InfoRestore::Kind kind);
  InfoRestore Logic();
  void Finish(InfoRestore::Outcome outcome);
};

}  // namespace shell
