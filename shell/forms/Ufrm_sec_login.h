#pragma once
// Tfrm_SEC_Login: the login dialog of the information-management program. It collects
// the user's name and password and logs the user in through the security object
// (gSecurity), which connects the databases itself. Three failed attempts end the
// program: the dialog then closes as cancelled. An error raised inside a login is
// reported and does not count as an attempt.

#include <QDialog>

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QFrame;

namespace shell {

class Tfrm_SEC_Login : public QDialog {
 public:
  explicit Tfrm_SEC_Login(QWidget* owner = nullptr);

  // The failed attempts so far.
  int Attempts() const { return attempts_; }

  QFrame* Panel1 = nullptr;
  QLabel* Image1 = nullptr;
  QLabel* lbl_Hint = nullptr;
  QGroupBox* GroupBox1 = nullptr;
  QLabel* lbl_User = nullptr;
  QLabel* lbl_UserPwd = nullptr;
  QComboBox* edt_User = nullptr;    // editable, without items
  QLineEdit* edt_UserPwd = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;
  QAction* act_Ok = nullptr;
  QAction* act_Cancel = nullptr;

  void act_OkExecute();
  void act_CancelExecute();

 private:
  void FormCreate();

  int attempts_ = 0;
};

}  // namespace shell
