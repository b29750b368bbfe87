/*
 * Shows two linked lists, where a click on a system refills the list of sets, and hands out the
 * chosen items. systems_ and sets_ hold the items in their own bytes, and the list boxes only
 * display them. A row number links the two, so the order of rows must be the same in both.
 */
#include "stats/forms/Ttbqh.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "platform/qt/QtText.h"
#include "platform/text/Gbk.h"
#include "stats/forms/ButtonRow.h"
#include "stats/forms/ListChoiceBox.h"

namespace stats {

Ttbqh::Ttbqh(TmainData& main, QWidget* parent) : QDialog(parent), catalogue(main) {
  setObjectName("Ttbqh");
  setWindowTitle(platform::ToQString(platform::Gbk("套表切换")));
  ListBox1 = new QListWidget(this);
  ListBox1->setObjectName("ListBox1");
  ListBox2 = new QListWidget(this);
  ListBox2->setObjectName("ListBox2");
  BitBtn1 = new QPushButton(platform::ToQString(platform::Gbk("&Y.确定")), this);
  BitBtn1->setDefault(true);
  BitBtn2 = new QPushButton(platform::ToQString(platform::Gbk("&N.取消")), this);
  connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
  connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
  connect(ListBox1, &QListWidget::itemClicked, this, [this] { ListBox1Click(); });
  auto* layout = new QGridLayout(this);
  layout->addWidget(ListBox1, 0, 0);
  layout->addWidget(ListBox2, 0, 1);
  layout->addLayout(ButtonRow({BitBtn1, BitBtn2}), 1, 0, 1, 2);
  layout->setColumnStretch(1, 2);
  resize(560, 360);
}

void Ttbqh::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Filled here and not in the constructor, so a form shown again asks the catalogue again.
  catalogue.initlistbox(systems_, &sets_);
  ShowListChoice(*ListBox1, systems_);
  ShowListChoice(*ListBox2, sets_);
}

void Ttbqh::ListBox1Click() {
  // The clicked row has to be stored first, because initbox2() takes the system from systems_.
  systems_.selected = ListBox1->currentRow();
  catalogue.initbox2(systems_, &sets_);
  ShowListChoice(*ListBox2, sets_);
}

// The items' own bytes, not the screen's text of them.
std::string Ttbqh::SystemItem() const {
  ListChoice shown = systems_;
  shown.selected = ListBox1->currentRow();
  return shown.SelectedText();
}

std::string Ttbqh::SetItem() const {
  // No handler follows clicks in ListBox2, so sets_.selected can lag behind the screen. The box's
  // current row is put into a copy, which also lets the method stay const.
  ListChoice shown = sets_;
  shown.selected = ListBox2->currentRow();
  return shown.SelectedText();
}

}  // namespace stats
