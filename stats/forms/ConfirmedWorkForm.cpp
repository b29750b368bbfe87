/*
 * Builds the prompt, the progress line and the two buttons, and leaves the work to the derived
 * form's Button1Click. Each showing clears the progress line and brings the buttons back, so the
 * form can be used again after a run that hid them.
 */
#include "stats/forms/ConfirmedWorkForm.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/qt/QtText.h"
#include "platform/text/Gbk.h"
#include "stats/forms/ButtonRow.h"

namespace stats {

ConfirmedWorkForm::ConfirmedWorkForm(QWidget* parent) : QDialog(parent) {
  Label1 = new QLabel(this);
  Label1->setObjectName("Label1");
  Label2 = new QLabel(this);
  Label2->setObjectName("Label2");
  Button1 = new QPushButton(platform::ToQString(platform::Gbk("&Y.确定")), this);
  Button1->setDefault(true);
  Button2 = new QPushButton(platform::ToQString(platform::Gbk("&N.取消")), this);
  // The virtual call is resolved at the click, when the derived form is complete.
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
  layout_ = new QVBoxLayout(this);
  layout_->addWidget(Label1);
  layout_->addWidget(Label2);
  layout_->addLayout(ButtonRow({Button1, Button2}));
  resize(400, 150);
}

void ConfirmedWorkForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  Label2->clear();
  ShowButtons(true);
}

void ConfirmedWorkForm::ShowButtons(bool shown) {
  Button1->setVisible(shown);
  Button2->setVisible(shown);
}

void ConfirmedWorkForm::ShowProgress(const std::string& text) {
  Label2->setText(platform::ToQString(text));
  // repaint draws at once; update would wait for an event loop that the work is holding up.
  Label2->repaint();
}

}  // namespace stats
