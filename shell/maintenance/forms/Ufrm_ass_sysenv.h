#pragma once
// Tfrm_ASS_SysEnv: the system environment ("系统环境"): the system name (read-only), the
// using unit and the background music, with the folders of the statistics and
// appointment programs and the server name kept hidden. "应用" is enabled while the
// controls differ from the stored settings; it stores them and switches the music at
// once. When the server name changed, the program is to end: the dialog closes and
// ProgramEnds() says so to its caller.

#include <QDialog>

#include "platform/files/ShownPathText.h"
#include "shell/maintenance/SysEnvironment.h"

class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace shell {

class Tfrm_ASS_SysEnv : public QDialog {
 public:
  explicit Tfrm_ASS_SysEnv(QWidget* owner);

  bool ProgramEnds() const { return programEnds_; }

  void FormCreate();
  void edt_Change();
  void btn_ApplyClick();
  void btn_OKClick();
  void btn_CancelClick();
  void btn_SelectMusicFileClick();
  void btn_SelectZURPathClick();
  void btn_SelectRMBDirClick();

  QLineEdit* edt_SysName = nullptr;
  QLineEdit* edt_UserUnit = nullptr;
  QGroupBox* GroupBox_Music = nullptr;
  QLineEdit* edt_MusicFile = nullptr;
  QPushButton* btn_SelectMusicFile = nullptr;
  QGroupBox* RadioGroup_MusicSwitch = nullptr;
  QRadioButton* rb_MusicOn = nullptr;
  QRadioButton* rb_MusicOff = nullptr;
  QLineEdit* edt_ZURPath = nullptr;
  QPushButton* btn_SelectZURPath = nullptr;
  QLineEdit* edt_RMBPath = nullptr;
  QPushButton* btn_SelectRMBDir = nullptr;
  QLabel* lbl_ServerName = nullptr;
  QLineEdit* edt_ServerName = nullptr;
  QPushButton* btn_OK = nullptr;
  QPushButton* btn_Cancel = nullptr;
  QPushButton* btn_Apply = nullptr;

 private:
  void BuildControls();
  SysEnvValues Shown() const;

  SysEnvironment env_;
  // The music file and the program folders, shown as the user knows them.
  platform::ShownPathText musicFile_;
  platform::ShownPathText zurPath_;
  platform::ShownPathText rmbPath_;
  bool programEnds_ = false;
};

}  // namespace shell
