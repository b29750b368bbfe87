/*
 * Shows a list of GBK texts with tick boxes and hands back the ticked ones. On each show the
 * derived form supplies the items through ItemsOnShow; they are kept in allItems and laid out by
 * ShowItems, which the keyword search calls again with a narrower selection. The ticks live only
 * in the list widget, so each refill starts with none.
 */
#include "stats/forms/TickListDialog.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/errors/ApplicationException.h"
#include "platform/qt/QtText.h"
#include "platform/text/Gbk.h"
#include "platform/text/GbkFind.h"
#include "stats/forms/ButtonRow.h"
#include "stats/forms/Tdhk.h"

using platform::Text;

namespace stats {

namespace {

constexpr int kTickRowHeight = 26;
// TickedItems returns these stored bytes rather than converting the displayed text back, so a
// caller gets exactly the text it supplied.
constexpr int kGbkRole = Qt::UserRole;  // the item's own GBK text

}  // namespace

TickListDialog::TickListDialog(Tdhk& dhk, const char* objectName, const char* caption, const char* heading,
                               QWidget* parent)
    : QDialog(parent), dhk_(dhk) {
  setObjectName(objectName);
  setWindowTitle(Text(caption));
  Label1 = new QLabel(Text(heading), this);
  CheckListBox1 = new QListWidget(this);
  CheckListBox1->setObjectName("CheckListBox1");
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

// Rebuilds the rows from scratch; the extent is set last because it measures the finished rows.
void TickListDialog::ShowItems(const std::vector<std::string>& items) {
  CheckListBox1->clear();
  for (const std::string& text : items) {
    auto* item = new QListWidgetItem(platform::ToQString(text), CheckListBox1);
    item->setData(kGbkRole, QByteArray::fromStdString(text));
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
  }
  SetExtent();
}

std::vector<std::string> TickListDialog::TickedItems() const {
  std::vector<std::string> ticked;
  for (int i = 0; i < CheckListBox1->count(); ++i) {
    const QListWidgetItem* item = CheckListBox1->item(i);
    if (item->checkState() == Qt::Checked) ticked.push_back(item->data(kGbkRole).toByteArray().toStdString());
  }
  return ticked;
}

void TickListDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The rows come up unticked, so the caption must offer ticking again even if the last show ended
  // on 撤选.
  Button2->setText(Text("&A.全选"));
  try {
    allItems = ItemsOnShow();
  } catch (...) {
    // Dropping the items makes the ShowItems call below present an empty list after an error.
    allItems.clear();
    platform::HandleApplicationException(std::current_exception());
  }
  ShowItems(allItems);
  CheckListBox1->setFocus();
}

// Only the kept items are released. The rows stay in the widget, so TickedItems still answers
// after the dialog has closed.
void TickListDialog::done(int result) {
  allItems.clear();
  allItems.shrink_to_fit();
  QDialog::done(result);
}

// Two passes are needed, since the widest text is known only after measuring all rows. A widest
// text of 300 pixels makes every row 320 by 26; an empty list does nothing.
void TickListDialog::SetExtent() {
  const QFontMetrics metrics(CheckListBox1->font());
  int widest = 0;
  for (int i = 0; i < CheckListBox1->count(); ++i)
    widest = std::max(widest, metrics.horizontalAdvance(CheckListBox1->item(i)->text()));
  for (int i = 0; i < CheckListBox1->count(); ++i)
    CheckListBox1->item(i)->setSizeHint(QSize(widest + 20, kTickRowHeight));
}

// The button's caption is the only record of which way it works next, so the comparison and the
// captions set here must use the same text. Only the rows now listed are changed.
void TickListDialog::Button2Click() {
  const bool tickAll = Button2->text() == Text("&A.全选");
  for (int i = 0; i < CheckListBox1->count(); ++i)
    CheckListBox1->item(i)->setCheckState(tickAll ? Qt::Checked : Qt::Unchecked);
  Button2->setText(tickAll ? Text("&A.撤选") : Text("&A.全选"));
}

void TickListDialog::Button3Click() {
  dhk_.Label1->setText(Text("请要输入要检索的关键字:"));
  if (dhk_.exec() != QDialog::Accepted) return;
  // The search runs over allItems, not the rows on display, so a second keyword can bring back
  // items the first one removed.
  ShowItems(platform::ItemsContaining(allItems, platform::ToGbk(dhk_.Edit1->text())));
}

}  // namespace stats
