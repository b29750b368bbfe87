#pragma once
// Tfrm_ASS_InfoBackup: the information backup ("信息备份"). The user picks a kind of
// backup and presses 确定; the folder-name dialog asks for the backup's folder, the
// panel shows while the copy runs, and the dialog closes afterwards. The kind of the
// subsystem's set data is built in but hidden.

#include <QDialog>

#include "shell/maintenance/InfoBackup.h"
#include "platform/files/ShownPathText.h"

class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace shell {

class BackupProgressPanel;

class Tfrm_ASS_InfoBackup : public QDialog {
 public:
  explicit Tfrm_ASS_InfoBackup(QWidget* owner);

  // The kind of the first checked radio button, in the order the backup runs them.
  InfoBackup::Kind CheckedKind() const;

  void FormCreate();
  void rdobtn_BuckupSubSysClick();
  void rdobtn_BuckupStanClick();
  void rdobtn_BuckupDzClick();
  void rdbtn_BuckupSubSysDataClick();
  void btn_OkClick();
  void btn_CancelClick();

  QTabWidget* PageControl1 = nullptr;
  QRadioButton* rdobtn_BuckupSubSys = nullptr;
  QRadioButton* rdobtn_BuckupStan = nullptr;
  QRadioButton* rdobtn_BuckupDz = nullptr;
  QRadioButton* rdbtn_BuckupSubSysData = nullptr;
  QLineEdit* edt_BuckupDir = nullptr;
  QPushButton* Button1 = nullptr;
  QPushButton* btn_Ok = nullptr;
  QPushButton* btn_Cancel = nullptr;
  BackupProgressPanel* pnlProgress = nullptr;

 private:
  void BuildControls();
  std::optional<DateFolderChoice> AskFolder(const std::string& name, const std::string& baseFolder);
  void SetBaseFolder(InfoBackup::Kind kind);

  // The kind's base folder behind edt_BuckupDir, which shows it as the user knows it.
  platform::ShownPathText baseFolder_;
};

}  // namespace shell
