/*
 * Lists the backup folders and either deletes the ticked ones or leaves one name in chosenFolder.
 * The window title decides which: with 删除 in it several ticks are allowed, otherwise a new tick
 * clears the others. The list is read anew on each show. ticking_ marks changes made by the code,
 * which raise itemChanged just as the user's do.
 */
#include "stats/forms/Tlists2.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/files/FolderTree.h"
#include "platform/qt/QtText.h"
#include "platform/text/Gbk.h"
#include "platform/text/GbkFind.h"
#include "stats/BackupRestore.h"
#include "stats/forms/ButtonRow.h"

using platform::Text;

namespace stats {

Tlists2::Tlists2(std::string exeDir, QWidget* parent) : QDialog(parent), exeDir_(std::move(exeDir)) {
  setObjectName("Tlists2");
  setWindowTitle(Text("数据恢复"));
  fcLabel2 = new QLabel(this);
  fcLabel2->setObjectName("fcLabel2");
  CheckListBox1 = new QListWidget(this);
  CheckListBox1->setObjectName("CheckListBox1");
  // The list's horizontal scroll extent follows its widest item by itself.
  CheckListBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  Button1 = new QPushButton(Text("&Y.确定"), this);
  Button1->setDefault(true);
  Button2 = new QPushButton(Text("&N.取消"), this);
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
  connect(CheckListBox1, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) { CheckListBox1Click(item); });
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(fcLabel2);
  layout->addWidget(CheckListBox1);
  layout->addLayout(ButtonRow({Button1, Button2}));
  resize(360, 400);
}

// Evaluated on each call, so the title must be final before the user starts ticking; the
// constructor's title does not select deletion.
bool Tlists2::DeleteMode() const {
  static const std::string kDelete = platform::Gbk("删除");
  return platform::GbkContains(platform::ToGbk(windowTitle()), kDelete);
}

void Tlists2::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Setting the flags and check state of an item in the list raises itemChanged, which must not
  // count as a user's choice during the filling.
  ticking_ = true;
  CheckListBox1->clear();
  for (const std::string& name : BackupNames(exeDir_)) {
    auto* item = new QListWidgetItem(platform::ToQString(name), CheckListBox1);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
  }
  ticking_ = false;
}

void Tlists2::CheckListBox1Click(QListWidgetItem* item) {
  if (ticking_ || DeleteMode() || item->checkState() != Qt::Checked) return;
  ticking_ = true;
  for (int i = 0; i < CheckListBox1->count(); ++i) {
    if (CheckListBox1->item(i) != item) CheckListBox1->item(i)->setCheckState(Qt::Unchecked);
  }
  ticking_ = false;
  // At the confirm this matches the ticked item: only one tick can remain, and it is the one made
  // last. Delete mode returns above and leaves chosenFolder alone.
  chosenFolder = platform::ToGbk(item->text());
}

void Tlists2::Button1Click() {
  std::vector<std::string> ticked;
  for (int i = 0; i < CheckListBox1->count(); ++i) {
    if (CheckListBox1->item(i)->checkState() == Qt::Checked) ticked.push_back(platform::ToGbk(CheckListBox1->item(i)->text()));
  }
  if (ticked.empty()) return;
  if (DeleteMode()) {
    // exeDir_ must end with a delimiter, because "backup" is appended directly: "C:\app\" leads to
    // "C:\app\backup\" followed by the name.
    for (const std::string& name : ticked) platform::RemoveFolderTree(exeDir_ + "backup\\" + name);
  }
  accept();
}

}  // namespace stats
