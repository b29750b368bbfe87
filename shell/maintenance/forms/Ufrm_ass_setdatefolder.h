#pragma once
// Tfrm_ASS_SetDateFolder: the folder-name dialog of a backup ("备份目录名"). It shows the
// name the caller proposes; the user types another name or picks another folder with
// "浏览...". The caller reads FolderName and BaseFolder after OK; FolderSelected says
// whether the folder was picked (then BaseFolder is that folder).

#include <QDialog>

#include <string>

#include "shell/maintenance/DateFolderChoice.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace shell {

class Tfrm_ASS_SetDateFolder : public QDialog {
 public:
  explicit Tfrm_ASS_SetDateFolder(QWidget* owner);
  Tfrm_ASS_SetDateFolder(QWidget* owner, const std::string& folderName, const std::string& baseFolder);

  const std::string& FolderName() const { return choice_.FolderName; }
  const std::string& BaseFolder() const { return choice_.BaseFolder; }
  bool FolderSelected() const { return choice_.FolderSelected; }

  void FormCreate();
  void btn_OkClick();
  void btn_CancelClick();
  void btn_SelectFolderClick();

  QLabel* Label1 = nullptr;
  QLineEdit* edt_Folder = nullptr;
  QPushButton* btn_Ok = nullptr;
  QPushButton* btn_Cancel = nullptr;
  QPushButton* btn_SelectFolder = nullptr;

 private:
  void BuildControls();

  DateFolderChoice choice_;
};

}  // namespace shell
