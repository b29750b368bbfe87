/*
 * Builds the filter box and gives it two ways out, closing with the text as it stands or taking
 * back the last edit first; the text leaves through the line edit's own change signal, so closing
 * hands nothing over.
 */
#include "tools/compare/forms/Tfrm_InputText.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "platform/qt/QtText.h"

namespace tools::compare {

using platform::Text;

Tfrm_InputText::Tfrm_InputText(QWidget* owner) : QDialog(owner) {
  setObjectName("frm_InputText");
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
  setWindowTitle(Text("根据编号和单位名称过滤记录"));
  Label1 = new QLabel(Text("请填写编号或单位名称："), this);
  edt_InputText = new QLineEdit(this);
  edt_InputText->setObjectName("edt_InputText");
  btn_Ok = new QPushButton(Text("确定"), this);
  btn_Cancel = new QPushButton(Text("取消"), this);
  // A focused auto-default button takes Enter for itself, so Enter on "取消" would cancel; without
  // it the key reaches keyPressEvent, which treats it as "确定".
  btn_Ok->setAutoDefault(false);
  btn_Cancel->setAutoDefault(false);
  connect(btn_Ok, &QPushButton::clicked, this, [this] { btn_OkClick(); });
  connect(btn_Cancel, &QPushButton::clicked, this, [this] { btn_CancelClick(); });
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btn_Ok);
  buttons->addWidget(btn_Cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Label1);
  layout->addWidget(edt_InputText);
  layout->addLayout(buttons);
  resize(320, 120);
}

void Tfrm_InputText::btn_OkClick() { close(); }

void Tfrm_InputText::btn_CancelClick() {
  // Undo comes before close so that the text change it causes still reaches whoever listens to the
  // field.
  edt_InputText->undo();
  close();
}

void Tfrm_InputText::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    btn_OkClick();
  } else if (event->key() == Qt::Key_Escape) {
    btn_CancelClick();
  } else {
    QDialog::keyPressEvent(event);
  }
}

}  // namespace tools::compare
