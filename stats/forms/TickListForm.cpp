/*
 * Presents a tick list whose items a derived form loads, and gives back those ticked. showEvent
 * stores the result of LoadItems in all_ and lists it; a search lists a part of all_ without
 * changing it. Since all_ is emptied on closing, each show loads afresh.
 */
#include "stats/forms/TickListForm.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/ApplicationException.h"
#include "platform/Gbk.h"
#include "platform/qt/QtText.h"
#include "stats/GbkFind.h"
#include "stats/forms/ButtonRow.h"
#include "stats/forms/Tdhk.h"

namespace stats {
namespace {

// Turns a UTF-8 literal into display text by way of GBK, the same route the list items take from
// GBK on.
QString Text(const char* utf8) { return platform::ToQString(platform::Gbk(utf8)); }

}  // namespace

// The confirm button calls the virtual Button1Click and does not close the form itself, so a
// derived form has to call accept when its choice is good.
TickListForm::TickListForm(Tdhk& dhk, const char* caption, const char* heading, QWidget* parent)
    : QDialog(parent), dhk_(dhk) {
  setWindowTitle(Text(caption));
  Label1 = new QLabel(Text(heading), this);
  CheckListBox1 = new QListWidget(this);
  CheckListBox1->setObjectName("CheckListBox1");
  // The list's horizontal scroll extent follows its widest item by itself.
  CheckListBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  Button1 = new QPushButton(Text("&Y.确定"), this);
  Button1->setDefault(true);
  Button2 = new QPushButton(Text("&A.全选"), this);
  Button3 = new QPushButton(Text("&S.检索"), this);
  Button4 = new QPushButton(Text("&N.取消"), this);
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
  connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
  connect(Button4, &QPushButton::clicked, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Label1);
  layout->addWidget(CheckListBox1);
  layout->addLayout(ButtonRow({Button1, Button2, Button3, Button4}));
  resize(420, 460);
}

void TickListForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Set back because the new rows start unticked.
  Button2->setText(Text("&A.全选"));
  try {
    all_ = LoadItems();
  } catch (...) {
    // After a failed load the form still opens, with an empty list instead of the items of an
    // earlier show.
    all_.clear();
    platform::HandleApplicationException(std::current_exception());
  }
  ShowItems(all_);
  CheckListBox1->setFocus();
}

// Runs for accept and reject alike. The rows themselves are kept, so CheckedItems can be read
// after the form closes.
void TickListForm::done(int result) {
  all_.clear();
  QDialog::done(result);
}

// Clearing the widget deletes the old rows together with their ticks; pointers to items must not
// be held across this call.
void TickListForm::ShowItems(const std::vector<std::string>& items) {
  CheckListBox1->clear();
  for (const std::string& text : items) {
    auto* item = new QListWidgetItem(platform::ToQString(text), CheckListBox1);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
  }
}

std::vector<std::string> TickListForm::CheckedItems() const {
  std::vector<std::string> checked;
  for (int i = 0; i < CheckListBox1->count(); ++i) {
    const QListWidgetItem* item = CheckListBox1->item(i);
    // The GBK text is rebuilt from the displayed one, so it matches the loaded item only where
    // ToGbk reverses ToQString.
    if (item->checkState() == Qt::Checked) checked.push_back(platform::ToGbk(item->text()));
  }
  return checked;
}

void TickListForm::Button2Click() {
  // The caption tells the direction: 全选 ticks the listed rows and turns into 撤选, and the next
  // press does the reverse. Rows hidden by a search are not touched.
  const bool checkAll = Button2->text() == Text("&A.全选");
  for (int i = 0; i < CheckListBox1->count(); ++i)
    CheckListBox1->item(i)->setCheckState(checkAll ? Qt::Checked : Qt::Unchecked);
  Button2->setText(checkAll ? Text("&A.撤选") : Text("&A.全选"));
}

void TickListForm::Button3Click() {
  dhk_.Label1->setText(Text("请要输入要检索的关键字:"));
  // Cancelling the keyword leaves the rows and their ticks as they are.
  if (dhk_.exec() != QDialog::Accepted) return;
  // Each search starts from the full list, so keywords do not add up.
  ShowItems(ItemsContaining(all_, platform::ToGbk(dhk_.Edit1->text())));
}

}  // namespace stats
