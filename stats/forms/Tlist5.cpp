/*
 * Narrows Tlist to one unit with its choice of sub-tables. The constructor gives the base buttons
 * for confirm, search and sub-table toggle this form's handlers. Ticks live in the widgets until
 * ReadTicks copies them into lists, and ShowLists draws lists again, so the search and the confirm
 * read the ticks first.
 */
#include "stats/forms/Tlist5.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>

#include "platform/errors/ApplicationException.h"
#include "platform/qt/QtText.h"
#include "platform/text/Gbk.h"
#include "platform/text/GbkFind.h"
#include "stats/CoverUnits.h"
#include "stats/forms/Tdhk.h"

using platform::Text;

namespace stats {

Tlist5::Tlist5(TmainData& main, Tdhk& dhk, QWidget* parent) : Tlist(main, dhk, parent), main_(main), search_(dhk) {
  setObjectName("Tlist5");
  setWindowTitle(Text("报表存为Excel"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  // One unit at a time: no select-all for units; 确定 and the search are this form's.
  Button2->hide();
  // The old connections have to go before the new ones are made: otherwise a click would run both
  // handlers, and disconnecting later would remove the new ones too.
  disconnect(Button1, nullptr, this, nullptr);
  disconnect(Button3, nullptr, this, nullptr);
  disconnect(Button5, nullptr, this, nullptr);
  connect(Button1, &QPushButton::clicked, this, [this] { Button4Click(); });
  connect(Button3, &QPushButton::clicked, this, [this] { button2Click(); });
  connect(Button5, &QPushButton::clicked, this, [this] { button3Click(); });
}

void Tlist5::CheckListBox1Click(QListWidgetItem* item) {
  // An item that has just been unticked ends here, so clearing the other ticks sets off no further
  // changes.
  if (!item || item->checkState() != Qt::Checked) return;
  for (int i = 0; i < CheckListBox1->count(); ++i)
    if (CheckListBox1->item(i) != item) CheckListBox1->item(i)->setCheckState(Qt::Unchecked);
}

void Tlist5::button3Click() { Button5Click(); }

void Tlist5::button2Click() {
  search_.Label1->setText(Text("请要输入要检索的关键字:"));
  if (search_.exec() != QDialog::Accepted) return;
  ReadTicks();
  try {
    lists.units.clear();
    // Searches the full unit list, not the units on show, so one search does not narrow the next.
    // The hits come unticked.
    for (const std::string& item : platform::ItemsContaining(CoverUnitItems(main_), platform::ToGbk(search_.Edit1->text())))
      lists.units.push_back({item, false});
  } catch (...) {
    platform::HandleApplicationException(std::current_exception());
  }
  ShowLists();
}

void Tlist5::Button4Click() {
  ReadTicks();
  const auto ticked = std::count_if(lists.units.begin(), lists.units.end(), [](const CheckItem& item) { return item.checked; });
  if (ticked == 1) Button1Click();  // the confirm every selection makes
}

}  // namespace stats
