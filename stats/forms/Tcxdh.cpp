/*
 * Asks for a number from 1 up to a maximum set by the caller. The limit is applied when OK is
 * clicked, not while typing, and the caller reads Value() after the dialog has closed.
 */
#include "stats/forms/Tcxdh.h"

#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "platform/qt/QtText.h"
#include "platform/qt/ScreenFit.h"
#include "platform/text/Gbk.h"
#include "stats/forms/ButtonRow.h"

namespace stats {

Tcxdh::Tcxdh(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setObjectName("Tcxdh");
  Label1 = new QLabel(this);
  SpinEdit1 = new QSpinBox(this);
  // The spin edit takes any number; OK brings it within the maximum.
  SpinEdit1->setRange(1, 65535);
  BitBtn1 = new QPushButton(platform::ToQString(platform::Gbk("&Y.确定")), this);
  BitBtn1->setDefault(true);
  BitBtn2 = new QPushButton(platform::ToQString(platform::Gbk("&N.取消")), this);
  connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
  connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Label1);
  layout->addWidget(SpinEdit1);
  layout->addLayout(ButtonRow({BitBtn1, BitBtn2}));
  resize(300, 120);
}

// Never below 1, so a table with 0 rows still gives a usable limit.
void Tcxdh::SetMaximum(int maximum) { maximum_ = std::max(maximum, 1); }
int Tcxdh::Value() const { return SpinEdit1->value(); }
void Tcxdh::SetValue(int value) { SpinEdit1->setValue(value); }

void Tcxdh::BitBtn1Click() {
  // With a maximum of 12, a typed 40 becomes 12 before the dialog accepts.
  if (Value() > maximum_) SetValue(maximum_);
  accept();
}

void Tcxdh::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Overwrites a number set before the show, so SetValue has a lasting effect only between shows.
  SetValue(1);
  platform::CentreInAvailableArea(this);
}

}  // namespace stats
