#pragma once
// TKORVELPasswordDialog: the window in which a user manages a session's table
// passwords when the engine meets an encrypted table whose password the session does
// not know, and then asks for the open to be tried again.
//
// Add puts the typed password into the session, Remove takes it out, Remove all
// clears them; OK adds the typed text too and asks for the retry, Cancel gives up.
// Passwords added or removed stay so whichever way the dialog closes.

#include <QDialog>

class QGroupBox;
class QLineEdit;
class QPushButton;

namespace korvel {

class TKORVELSession;

class TKORVELPasswordDialog : public QDialog {
 public:
  explicit TKORVELPasswordDialog(TKORVELSession& session, QWidget* parent = nullptr);

 private:
  void CreateControls();
  void SetTabOrder();
  void PlaceInScreenCentre();

  void EditChange();
  void AddButtonClick();
  void RemoveButtonClick();
  void RemoveAllButtonClick();
  void OKButtonClick();
  // The edit emptied (which runs EditChange) and given the focus.
  void ClearEdit();

  TKORVELSession& session_;
  // Set once a password was added in this dialog: OK may then be pressed with an
  // empty edit.
  bool passwordAdded_ = false;

  QGroupBox* GroupBox1 = nullptr;
  QLineEdit* Edit = nullptr;
  QPushButton* AddButton = nullptr;
  QPushButton* RemoveButton = nullptr;
  QPushButton* RemoveAllButton = nullptr;
  QPushButton* OKButton = nullptr;
  QPushButton* CancelButton = nullptr;
};

// Shows the dialog modally for the session; true asks the caller to try the open
// again with the session's passwords, false gives up. Needs the application object.
bool ShowPasswordDialog(TKORVELSession& session);

}  // namespace korvel
