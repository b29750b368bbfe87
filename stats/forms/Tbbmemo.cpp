#include "stats/forms/Tbbmemo.h"

#include <QPlainTextEdit>
#include <QPushButton>

#include "platform/qt/QtText.h"
#include "platform/text/Gbk.h"

namespace stats {

Tbbmemo::Tbbmemo(QWidget* parent) : QDialog(parent) {
  setObjectName("Tbbmemo");
  setWindowTitle(platform::ToQString(platform::Gbk("报表说明")));
  Memo1 = new QPlainTextEdit(this);
  BitBtn1 = new QPushButton(platform::ToQString(platform::Gbk("&Y. 确  定 ")), this);
  BitBtn2 = new QPushButton(platform::ToQString(platform::Gbk("&N. 取  消 ")), this);
  connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
  connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

bool Tbbmemo::Edit(std::string& remark, bool editable, int screenWidth) {
  const int width = screenWidth - 80;
  resize(width, 320);
  Memo1->setGeometry(0, 0, width - 15, 260);
  const int okX = (width - 449) / 2;
  BitBtn1->setGeometry(okX, 275, 110, 30);
  BitBtn2->setGeometry(okX + 326, 275, 110, 30);
  const QString shown = platform::ToQString(remark);
  Memo1->setPlainText(shown);
  Memo1->setReadOnly(!editable);
  Memo1->setFocus();
  if (exec() != QDialog::Accepted) return false;
  // An unchanged remark keeps its bytes, also those the screen cannot show.
  if (Memo1->toPlainText() == QString(shown).replace("\r\n", "\n")) return true;
  // The memo shows CR LF as line breaks; the remark keeps them as CR LF.
  remark = platform::ToGbk(Memo1->toPlainText().replace("\n", "\r\n"));
  return true;
}

}  // namespace stats
