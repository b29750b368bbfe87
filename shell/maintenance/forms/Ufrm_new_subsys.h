#pragma once
// Tfrm_New_SubSys: the new-subsystem dialog. It proposes the next number and takes the
// name, the number and the template: the subsystem with the lowest number (默认模板), a
// subsystem picked in the list (引用已有子系统模板) or the empty template (空模板). OK
// checks the input (shell/maintenance) and closes only when it is accepted; the
// subsystem list then creates the subsystem from Input().

#include <QDialog>

#include <string>

#include "shell/maintenance/SubsystemCreation.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace shell {

class Tfrm_New_SubSys : public QDialog {
 public:
  explicit Tfrm_New_SubSys(QWidget* owner);

  // The input as OK accepted it.
  const NewSubsystemInput& Input() const { return input_; }

  // What OK leaves for the creation.
  std::string TemplateSubSysName;
  bool UseDefaultTemplate = true;
  bool UseEmptyTemplate = false;

  QTabWidget* PageControl = nullptr;
  QLineEdit* f_NAME = nullptr;
  QLineEdit* f_ANO = nullptr;
  QCheckBox* chkbx_DefaultTemplate = nullptr;
  QRadioButton* rdBtn_SubSysTemplate = nullptr;
  QRadioButton* rdbtn_NullTemplate = nullptr;
  // The subsystems by name and number; an item's data is its NAME (GBK).
  QComboBox* wwDBlkpCmb_SubSysTemplate = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;

  void chkbx_DefaultTemplateClick();
  void rdBtn_SubSysTemplateClick();
  void act_OkExecute();
  void act_CancelExecute();

 private:
  QWidget* BuildGeneralPage();
  void FormCreate();
  // The subsystems that may serve as template; a failure leaves the list empty.
  void FillTemplateList();
  NewSubsystemInput TypedInput() const;

  NewSubsystemInput input_;
};

}  // namespace shell
