/*
 * Lets the user pick the units to sum and the one that receives the sums. Each show refills the
 * combo box from lists.units and proposes the first unit as the target. Button6 copies the
 * highlighted list row into the box, and the confirm goes on to Tlist only when the box holds
 * text.
 */
#include "stats/forms/Tlist1.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>

#include "platform/qt/QtText.h"
#include "platform/text/Gbk.h"

namespace stats {

Tlist1::Tlist1(TmainData &main, Tdhk &dhk, QWidget *parent) : Tlist(main, dhk, parent) {
  setObjectName("Tlist1");
  setWindowTitle(platform::ToQString(platform::Gbk("报表汇总")));
  Button6 = new QPushButton(platform::ToQString(platform::Gbk("汇总结果->")), this);
  Button6->setObjectName("Button6");
  Edit1 = new QComboBox(this);
  Edit1->setObjectName("Edit1");
  Edit1->setEditable(true);
  Edit1->setMaxVisibleItems(10);
  auto *target = new QHBoxLayout;
  target->addWidget(Button6);
  target->addWidget(Edit1, 1);
  static_cast<QBoxLayout *>(layout())->insertLayout(1, target);
  connect(Button6, &QPushButton::clicked, this, [this] { Button6Click(); });
}

void Tlist1::FormShow() {
  Tlist::FormShow();
  // With row 1 highlighted, Button6 offers a unit other than row 0, which is already the proposed
  // target.
  if (CheckListBox1->count() > 1) CheckListBox1->setCurrentRow(1);
  Edit1->clear();
  for (const CheckItem &unit : lists.units) Edit1->addItem(platform::ToQString(unit.text));
  Edit1->setCurrentText(lists.units.empty() ? QString() : platform::ToQString(lists.units.front().text));
}

void Tlist1::Button6Click() {
  if (QListWidgetItem *item = CheckListBox1->currentItem()) Edit1->setCurrentText(item->text());
}

void Tlist1::Button2Click() {
  Tlist::Button2Click();
  // rfind at position 0 tests only the first character: "0.Total" matches, "10.North" does not. A
  // matching first unit is unticked in lists and in the widget, whose rows must agree.
  if (lists.units.empty() || lists.units.front().text.rfind('0', 0) != 0) return;
  lists.units.front().checked = false;
  CheckListBox1->item(0)->setCheckState(Qt::Unchecked);
}

void Tlist1::Button1Click() {
  if (Edit1->currentText().isEmpty()) return;
  Tlist::Button1Click();
}

}  // namespace stats
