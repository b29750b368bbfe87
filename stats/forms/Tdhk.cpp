/*
 * Builds a modal prompt with one edit line, where OK and Cancel map to accept and reject, so the
 * caller learns the choice from the dialog's result. Nothing here clears the edit between
 * showings.
 */
#include "stats/forms/Tdhk.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/qt/QtText.h"
#include "platform/qt/ScreenFit.h"
#include "platform/text/Gbk.h"
#include "stats/forms/ButtonRow.h"

namespace stats {

Tdhk::Tdhk(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setObjectName("Tdhk");
  setWindowTitle(platform::ToQString(platform::Gbk("对话框")));
  Label1 = new QLabel(this);
  Edit1 = new QLineEdit(this);
  BitBtn1 = new QPushButton(platform::ToQString(platform::Gbk("&Y.确定")), this);
  // Enter pressed in the edit line accepts the dialog.
  BitBtn1->setDefault(true);
  BitBtn2 = new QPushButton(platform::ToQString(platform::Gbk("&N.取消")), this);
  connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
  connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Label1);
  layout->addWidget(Edit1);
  layout->addLayout(ButtonRow({BitBtn1, BitBtn2}));
  resize(340, 120);
}

void Tdhk::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Repeated at each showing, so a reused dialog is centred again and typing can start at once.
  platform::CentreInAvailableArea(this);
  Edit1->setFocus();
}

}  // namespace stats
