/*
 * Offers the report sets of a received manifest and the sub-tables of the one set picked. FormShow
 * and ChooseSet both end in ListSubTables, which reopens the shared main_.zb in that set's folder
 * and fills the second list from it. Confirm marks a partial choice in that same table, so zb must
 * still stand on the listed set by then.
 */
#include "stats/forms/Tflist.h"

#include <QListWidget>
#include <QPushButton>

#include <algorithm>

#include "platform/dataset/TField.h"
#include "platform/errors/ApplicationException.h"
#include "platform/files/WinFile.h"
#include "platform/qt/QtText.h"
#include "platform/text/Gbk.h"
#include "stats/ExchangeLists.h"
#include "stats/SubmissionManifest.h"
#include "stats/TmainData.h"

namespace stats {

Tflist::Tflist(TmainData& main, Tdhk& dhk, QWidget* parent)
    : ExchangeSelectForm(main, dhk, "Tflist", "软盘数据查询", "套表选择列表", "子表选择列表", "&R.子表全选", true,
                         parent) {
  Button3->hide();
  connect(CheckListBox1, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* item) { ChooseSet(CheckListBox1->row(item)); });
}

void Tflist::FormShow() {
  ClearInformation();
  units.clear();
  second.clear();
  chosenSet = 0;
  if (!names) return;
  const SubmissionManifest manifest = SubmissionManifest::Load(names->ReceivedManifest()).value_or(SubmissionManifest{});
  ShowManifest(manifest);
  units = Items(manifest.sets, false);
  if (units.empty()) return;
  units.front().checked = true;
  ListSubTables(units.front().text);
}

// Every row's flag is rewritten, so one set stays ticked whatever was ticked before. A row of -1
// or past the end changes nothing.
void Tflist::ChooseSet(int row) {
  if (row < 0 || row >= static_cast<int>(units.size())) return;
  for (size_t i = 0; i < units.size(); ++i) units[i].checked = static_cast<int>(i) == row;
  try {
    ListSubTables(units[static_cast<size_t>(row)].text);
  } catch (...) {
    // With no sub-tables listed Confirm refuses, so a set that failed to load cannot be accepted.
    second.clear();
    platform::HandleApplicationException(std::current_exception());
  }
  Button5->setText(platform::ToQString(secondAll_));
  ShowSecondList();
}

void Tflist::ListSubTables(const std::string& setItem) {
  second.clear();
  const std::optional<int> set = ExchangeSetNumberOfItem(setItem);
  chosenSet = set && *set > 0 ? *set : 0;
  if (chosenSet == 0 || !names) return;
  const std::string folder = names->SetFolder(chosenSet);
  // A file missing for any one extension leaves the second list empty and zb as it was.
  for (const char* ext : ExchangeNames::kTableExtensions)
    if (platform::WinGetFileAttributes(folder + "zb" + ext) == -1) return;
  // The table is closed before it gets another folder, and its filter is dropped so that an
  // earlier partial choice does not shorten the list.
  main_.zb.Close();
  main_.zb.SetFiltered(false);
  main_.zb.SetDatabaseName(folder);
  main_.zb.Open();
  second = Items(SubTableItemsOf(main_.zb), false);
}

void Tflist::Confirm() {
  const auto checked = [](const CheckItem& item) { return item.checked; };
  if (std::count_if(units.begin(), units.end(), checked) != 1) return;
  // This also turns away an empty list, for which none_of is true.
  if (std::none_of(second.begin(), second.end(), checked)) return;
  if (!std::all_of(second.begin(), second.end(), checked)) MarkChosenSubTables(main_.zb, second);
  accept();
}

}  // namespace stats
