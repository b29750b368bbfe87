/*
 * Puts the unit and sub-table lists of a SelectionLists object on screen and passes the user's
 * actions to it. The widgets hold a copy: ReadTicks brings hand-made ticks into the object, an
 * operation changes it, and ShowLists rebuilds both widgets from the result. Skipping the first
 * step would lose ticks at the next rebuild.
 */
#include "stats/forms/Tlist.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "platform/errors/ApplicationException.h"
#include "platform/qt/QtText.h"
#include "platform/text/Gbk.h"
#include "stats/forms/ButtonRow.h"
#include "stats/forms/Tdhk.h"

using platform::Text;

namespace stats {

namespace {

constexpr int kListRowHeight = 26;

QListWidget *TickList(QWidget *parent, const char *name) {
  auto *list = new QListWidget(parent);
  list->setObjectName(name);
  list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  return list;
}

// Adds one row per entry in the same order, which lets ReadTicksOf match row and entry by index
// alone.
void Fill(QListWidget &box, const std::vector<CheckItem> &items) {
  box.clear();
  for (const CheckItem &entry : items) {
    auto *item = new QListWidgetItem(platform::ToQString(entry.text), &box);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(entry.checked ? Qt::Checked : Qt::Unchecked);
  }
}

// Every item as wide as the list's scroll extent, so the list scrolls that far.
void SetExtent(QListWidget &box, const std::vector<CheckItem> &items) {
  // The width comes from the entries, not from font metrics as measured by the widget.
  const int extent = SelectionLists::ScrollExtent(items);
  for (int i = 0; i < box.count(); ++i) box.item(i)->setSizeHint(QSize(extent, kListRowHeight));
}

void ReadTicksOf(const QListWidget &box, std::vector<CheckItem> &items) {
  // Stops at the shorter of the two, so neither side is read past its end if their lengths differ:
  // 5 rows against 3 entries copy the first 3.
  for (int i = 0; i < box.count() && i < static_cast<int>(items.size()); ++i)
    items[static_cast<size_t>(i)].checked = box.item(i)->checkState() == Qt::Checked;
}

}  // namespace

// The buttons go through lambdas that call the virtual handlers, so a descendant's override takes
// effect without connecting again.
Tlist::Tlist(TmainData &main, Tdhk &dhk, QWidget *parent) : QDialog(parent), lists(main), dhk_(dhk) {
  setObjectName("Tlist");
  Label1 = new QLabel(Text("单位选择列表"), this);
  Label2 = new QLabel(Text("子表选择列表"), this);
  CheckListBox1 = TickList(this, "CheckListBox1");
  CheckListBox2 = TickList(this, "CheckListBox2");
  Button1 = new QPushButton(Text("&Y.确定"), this);
  Button1->setDefault(true);
  Button2 = new QPushButton(Text("&A.单位全选"), this);
  Button3 = new QPushButton(Text("&S.单位检索"), this);
  Button4 = new QPushButton(Text("&N.取消"), this);
  Button5 = new QPushButton(Text("&R.子表全选"), this);
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
  connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
  connect(Button4, &QPushButton::clicked, this, &QDialog::reject);
  connect(Button5, &QPushButton::clicked, this, [this] { Button5Click(); });
  connect(CheckListBox1, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { CheckListBox1Click(item); });
  // This local layout hides the member of the same name for the rest of the constructor.
  auto *lists = new QGridLayout;
  lists->addWidget(Label1, 0, 0);
  lists->addWidget(Label2, 0, 1);
  lists->addWidget(CheckListBox1, 1, 0);
  lists->addWidget(CheckListBox2, 1, 1);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(lists);
  layout->addLayout(ButtonRow({Button1, Button2, Button3, Button4, Button5}));
  resize(640, 480);
}

void Tlist::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  // Errors from filling the lists are reported here, so they do not escape into Qt's event
  // handling.
  try {
    FormShow();
  } catch (...) {
    platform::HandleApplicationException(std::current_exception());
  }
}

void Tlist::FormShow() {
  lists.units.clear();
  lists.subTables.clear();
  // The window title is an input: the caller's caption is passed on to Show, so it has to be set
  // before the form appears.
  lists.Show(platform::ToGbk(windowTitle()));
  ShowLists();
  CheckListBox1->setFocus();
}

void Tlist::ReadTicks() {
  ReadTicksOf(*CheckListBox1, lists.units);
  ReadTicksOf(*CheckListBox2, lists.subTables);
}

void Tlist::ShowLists() {
  Fill(*CheckListBox1, lists.units);
  Fill(*CheckListBox2, lists.subTables);
  // Must follow the filling, because Fill creates new rows that carry no size hint yet.
  Width_Init();
  // The captions are taken from the object, which keeps the tick-all state; the buttons merely
  // display it.
  Button2->setText(platform::ToQString(lists.unitAllCaption));
  Button5->setText(platform::ToQString(lists.subTableAllCaption));
}

void Tlist::Width_Init() {
  SetExtent(*CheckListBox1, lists.units);
  SetExtent(*CheckListBox2, lists.subTables);
}

// A click on a unit changes only the window title, to the caption made for that unit's text. Its
// tick is picked up later by ReadTicks.
void Tlist::CheckListBox1Click(QListWidgetItem *item) {
  try {
    setWindowTitle(platform::ToQString(lists.UnitCaption(platform::ToGbk(item->text()))));
  } catch (...) {
    platform::HandleApplicationException(std::current_exception());
  }
}

void Tlist::Button2Click() {
  // Both lists are read although only the units change, since ShowLists refills the sub-tables as
  // well and would otherwise undo ticks made there by hand.
  ReadTicks();
  lists.ToggleAllUnits();
  ShowLists();
}

void Tlist::Button5Click() {
  ReadTicks();
  lists.ToggleAllSubTables();
  ShowLists();
}

void Tlist::Button3Click() {
  dhk_.Label1->setText(Text("请要输入要检索的关键字:"));
  // A cancelled keyword ends here with both lists untouched.
  if (dhk_.exec() != QDialog::Accepted) return;
  ReadTicks();
  try {
    lists.Search(platform::ToGbk(dhk_.Edit1->text()));
  } catch (...) {
    platform::HandleApplicationException(std::current_exception());
  }
  // Also runs after an error, so the widgets show whatever state Search left in the object.
  ShowLists();
}

// The form closes only when Confirm returns true. A refusal or a reported error keeps it open, and
// as the widgets are not refilled the user's ticks stay for another try.
void Tlist::Button1Click() {
  ReadTicks();
  try {
    if (!lists.Confirm()) return;
  } catch (...) {
    platform::HandleApplicationException(std::current_exception());
    return;
  }
  accept();
}

}  // namespace stats
