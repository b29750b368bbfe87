/*
 * Shows the names held by a BackupList in a one-column tree and passes the selected one back to it
 * for OK and for delete. The list object decides both: the dialog closes, or a row goes, when it
 * agrees, and otherwise everything stays as it was. Names are turned into Qt's text on the way in
 * and back to GBK on the way out.
 */
#include "shell/maintenance/forms/Ufrm_ass_backuplist.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/qt/QtText.h"
#include "platform/text/Gbk.h"
#include "shell/maintenance/forms/MaintenanceDialogFrame.h"

namespace shell {

Tfrm_ASS_BackupList::Tfrm_ASS_BackupList(QWidget* owner, const std::string& backupKind)
    : QDialog(owner), list_(backupKind) {
  using platform::Text;
  setObjectName("frm_ASS_BackupList");
  setWindowTitle(Text("子系统备份清单"));
  SetFixedDialogFrame(*this);

  // One column of names, as wide as a list of 265 pixels.
  ListView = new QTreeWidget(this);
  ListView->setObjectName("ListView");
  ListView->setColumnCount(1);
  ListView->setColumnWidth(0, 265);
  ListView->setHeaderHidden(true);
  ListView->setRootIsDecorated(false);
  ListView->setSelectionMode(QAbstractItemView::SingleSelection);
  ListView->setFixedSize(285, 220);
  btn_Ok = new QPushButton(Text("确定"), this);
  btn_Ok->setObjectName("btn_Ok");
  btn_Cancel = new QPushButton(Text("取消"), this);
  btn_Cancel->setObjectName("btn_Cancel");
  btn_Delete = new QPushButton(Text("删除"), this);
  btn_Delete->setObjectName("btn_Delete");

  auto* buttons = new QVBoxLayout;
  buttons->addWidget(btn_Ok);
  buttons->addWidget(btn_Cancel);
  buttons->addSpacing(16);
  buttons->addWidget(btn_Delete);
  buttons->addStretch();
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(ListView);
  layout->addLayout(buttons);
  // The window keeps to the layout's own size and cannot be dragged larger.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  connect(btn_Ok, &QPushButton::clicked, this, [this] { btn_OkClick(); });
  connect(btn_Cancel, &QPushButton::clicked, this, [this] { btn_CancelClick(); });
  connect(btn_Delete, &QPushButton::clicked, this, [this] { btn_DeleteClick(); });
  // Comes last, since it fills the ListView made above.
  FormCreate();
}

void Tfrm_ASS_BackupList::FormCreate() {
  ListView->clear();
  // Painting is held back while the names go in, so a long list is drawn once and not row by row.
  ListView->setUpdatesEnabled(false);
  for (const std::string& name : list_.Names()) new QTreeWidgetItem(ListView, QStringList{platform::ToQString(name)});
  ListView->setUpdatesEnabled(true);
}

std::optional<std::string> Tfrm_ASS_BackupList::SelectedName() const {
  const QList<QTreeWidgetItem*> selected = ListView->selectedItems();
  // No selection is passed on as nullopt, so that list_ decides what OK or delete does then.
  if (selected.isEmpty()) return std::nullopt;
  return platform::ToGbk(selected.front()->text(0));
}

void Tfrm_ASS_BackupList::btn_OkClick() {
  const std::optional<std::string> path = list_.Ok(SelectedName());
  if (!path) return;
  // Stored before accept, so that the caller finds BackupPath filled when exec returns.
  backupPath_ = *path;
  accept();
}

void Tfrm_ASS_BackupList::btn_CancelClick() { reject(); }

void Tfrm_ASS_BackupList::btn_DeleteClick() {
  if (!list_.Delete(SelectedName())) return;
  // Deleting the item also takes it out of the tree. front() needs a selection, so Delete has to
  // answer false for nullopt.
  delete ListView->selectedItems().front();
}

}  // namespace shell
