/*
 * Builds a small modal question with two buttons, whose answer the caller reads from the dialog's
 * result: accepted for Y, rejected for N.
 */
#include "stats/forms/TQuit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/qt/QtText.h"

namespace stats {

TQuit::TQuit(QWidget* parent) : QDialog(parent) {
  static const std::string kCaption = platform::Gbk("退出");
  static const std::string kText = platform::Gbk("退出系统吗？");
  static const std::string kOk = platform::Gbk("&Y.确定");
  static const std::string kCancel = platform::Gbk("&N.取消");
  setObjectName("TQuit");
  setWindowTitle(platform::ToQString(kCaption));
  setModal(true);

  Label1 = new QLabel(platform::ToQString(kText), this);
  Label1->setAlignment(Qt::AlignCenter);
  button1 = new QPushButton(platform::ToQString(kOk), this);
  // Enter therefore confirms leaving.
  button1->setDefault(true);
  button2 = new QPushButton(platform::ToQString(kCancel), this);
  connect(button1, &QPushButton::clicked, this, &QDialog::accept);
  // Escape and the window's close box reject a QDialog as well, so they count as N.
  connect(button2, &QPushButton::clicked, this, &QDialog::reject);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(button1);
  buttons->addWidget(button2);
  // Constructed on the dialog, this layout becomes its top layout and takes over the nested button
  // row.
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Label1);
  layout->addLayout(buttons);
  setFixedSize(260, 120);
}

}  // namespace stats
