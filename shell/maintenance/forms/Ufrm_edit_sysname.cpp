/*
 * Lets the user change the name and number of a subsystem, while SysNameEditor does the loading
 * and storing. The constructor just builds the controls; EditSysName has to follow, because it
 * loads the row that OK works on. OK passes both texts on as GBK, and the outcome it gets back
 * decides whether and how the dialog closes.
 */
#include "shell/maintenance/forms/Ufrm_edit_sysname.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/qt/QtText.h"
#include "platform/text/Gbk.h"
#include "shell/maintenance/forms/MaintenanceDialogFrame.h"

namespace shell {

using platform::Text;

Tfrm_Edit_SysName::Tfrm_Edit_SysName(QWidget* owner) : QDialog(owner) {
  setObjectName("frm_Edit_SysName");
  setWindowTitle(Text("子系统名称 --- 修改"));
  setFont(MaintenanceDialogFont());
  f_NAME = new QLineEdit(this);
  f_NAME->setObjectName("f_NAME");
  // The limit counts characters, not GBK bytes: 24 Chinese characters become 48 bytes in ToGbk.
  f_NAME->setMaxLength(24);
  f_ANO = new QLineEdit(this);
  f_ANO->setObjectName("f_ANO");
  f_ANO->setMaxLength(2);
  // Eight digits wide in the dialog's font, so setFont has to come before this measurement.
  f_ANO->setMaximumWidth(QFontMetrics(font()).horizontalAdvance(QLatin1Char('0')) * 8);
  btnOK = new QPushButton(Text("确定"), this);
  btnOK->setObjectName("btnOK");
  btnOK->setDefault(true);
  btnCancel = new QPushButton(Text("取消"), this);
  btnCancel->setObjectName("btnCancel");
  // Without auto-default, Enter goes to the default button, OK, even while Cancel has the focus.
  btnCancel->setAutoDefault(false);
  connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

  auto* fields = new QFormLayout;
  fields->addRow(Text("子系统名称："), f_NAME);
  fields->addRow(Text("编号："), f_ANO);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch();
  bottom->addWidget(btnOK);
  bottom->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(fields);
  layout->addStretch();
  layout->addLayout(bottom);
  resize(QFontMetrics(font()).horizontalAdvance(QLatin1Char('0')) * 48, sizeHint().height());
}

void Tfrm_Edit_SysName::EditSysName(const std::string& name) {
  setWindowTitle(Text("子系统 --- 编辑"));
  // The row has to be loaded before the edits are filled, since they show the editor's row and not
  // the name passed in.
  editor_.EditSysName(name);
  f_NAME->setText(platform::ToQString(editor_.Row().NAME));
  f_ANO->setText(platform::ToQString(editor_.Row().ANO));
  f_NAME->setEnabled(true);
  f_ANO->setEnabled(true);
}

void Tfrm_Edit_SysName::btnOKClick() {
  switch (editor_.Ok(platform::ToGbk(f_NAME->text()), platform::ToGbk(f_ANO->text()))) {
    case SysNameEditor::Outcome::CloseOk:
      accept();
      return;
    case SysNameEditor::Outcome::CloseCancel:
      reject();
      return;
    case SysNameEditor::Outcome::StayOpen:
      return;
  }
}

}  // namespace shell
