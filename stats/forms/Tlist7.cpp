/*
 * Collects the units, report sets and target folder of a batch submission. ListSubmissionChoice
 * fills the lists as for a single submission, and a search replaces the unit list with its hits.
 * Confirm needs at least one unit and one set and closes once the manifest is saved. The manifest
 * gets the sets and one batch line but not the ticked units, which remain in the form.
 */
#include "stats/forms/Tlist7.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/dialogs/DialogService.h"
#include "platform/files/ShownPath.h"
#include "platform/files/WinPath.h"
#include "platform/qt/QtText.h"
#include "platform/text/Gbk.h"
#include "stats/ExchangeLists.h"
#include "stats/SubmissionManifest.h"
#include "stats/TmainData.h"
#include "stats/forms/Tlist2.h"

namespace stats {

Tlist7::Tlist7(TmainData& main, Tdhk& dhk, QWidget* parent)
    : ExchangeSelectForm(main, dhk, "Tlist7", "套表数据批量上报", "单位选择列表", "套表选择列表", "&R.套表全选",
                         false, parent) {
  Button2->show();
  Edit1 = new QLineEdit("C:\\TBSB", this);
  Edit1->setObjectName("Edit1");
  FolderButton = new QPushButton("...", this);
  connect(FolderButton, &QPushButton::clicked, this, [this] { FolderButtonClick(); });
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(platform::ToQString(platform::Gbk("报盘文件夹：")), this));
  row->addWidget(Edit1, 1);
  row->addWidget(FolderButton);
  static_cast<QBoxLayout*>(layout())->insertLayout(2, row);
}

void Tlist7::FormShow() { ListSubmissionChoice(*this, main_); }

void Tlist7::FolderButtonClick() {
  // A cancelled dialog returns no folder and leaves the edit unchanged.
  if (std::optional<std::string> folder = platform::Dialogs().SelectFolder(platform::FolderRequest{}))
    Edit1->setText(platform::ToQString(platform::ShownPath(*folder)));
}

// Adds a delimiter only where none is typed: "C:\TBSB" becomes "C:\TBSB\" and "/mnt/tb" becomes
// "/mnt/tb/".
std::string Tlist7::ChosenFolder() {
  std::string folder = platform::ToGbk(Edit1->text());
  if (!folder.empty() && platform::IsPathDelimiter(folder.back())) return folder;
  // The closing delimiter follows the form the folder is shown in: a Linux path is
  // never shown with a backslash.
  folder += !folder.empty() && folder.front() == '/' ? '/' : '\\';
  Edit1->setText(platform::ToQString(folder));
  return folder;
}

void Tlist7::SearchUnits(const std::string& keyword) {
  // The search covers the data table's units, not just those on show. Its hits come ticked, so the
  // caption turns to unticking; unitAllCaption_ and the button text have to change together.
  units = Items(FindUnitItems(UnitItemsOf(main_.data), keyword), true);
  unitAllCaption_ = platform::Gbk("&A.单位撤选");
  Button2->setText(platform::ToQString(unitAllCaption_));
}

void Tlist7::Confirm() {
  if (CheckedUnits().empty() || CheckedSecond().empty()) return;
  if (WriteSubmissionManifest(*this, main_, BatchSubmissionUnitLine(main_.settings().reportUnit))) accept();
}

}  // namespace stats
