#pragma once
// Tfrm_Edit_SysName: renames and renumbers one subsystem, opened by the subsystem list
// on its current row. OK hands the typed name and number to SysNameEditor, which moves
// the database file and writes the row together (or neither), and closes with OK, with
// Cancel (the user declined to save) or stays open, as it answers.

#include <QDialog>

#include <string>

#include "shell/maintenance/SysNameEditor.h"

class QLineEdit;
class QPushButton;

namespace shell {

class Tfrm_Edit_SysName : public QDialog {
 public:
  explicit Tfrm_Edit_SysName(QWidget* owner);

  // Loads the row of that name and shows it; once, before the dialog shows.
  void EditSysName(const std::string& name);
  void btnOKClick();

  QLineEdit* f_NAME = nullptr;
  QLineEdit* f_ANO = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;

 private:
  SysNameEditor editor_;
};

}  // namespace shell
