/*
 * Lets the user choose units and report sets from a received batch. The manifest is loaded first,
 * because its sets are listed and also lead to the units. A search reads the batch's units again
 * and replaces the list with its hits, ticked. Confirm writes nothing.
 */
#include "stats/forms/Tlist8.h"

#include <QPushButton>

#include "platform/qt/QtText.h"
#include "platform/text/Gbk.h"
#include "stats/BatchReceiver.h"
#include "stats/ExchangeLists.h"
#include "stats/SubmissionManifest.h"

namespace stats {

Tlist8::Tlist8(TmainData& main, Tdhk& dhk, QWidget* parent)
    : ExchangeSelectForm(main, dhk, "Tlist8", "套表数据批量接收", "单位选择列表", "套表选择列表", "&R.套表全选",
                         false, parent) {
  Button2->show();
}

void Tlist8::FormShow() {
  ClearInformation();
  units.clear();
  second.clear();
  // Both lists are already cleared here, so without names nothing remains from an earlier show.
  if (!names) return;
  const SubmissionManifest manifest = SubmissionManifest::Load(names->ReceivedManifest()).value_or(SubmissionManifest{});
  ShowManifest(manifest);
  second = Items(manifest.sets, false);
  for (const auto& unit : BatchReceiver::BatchUnits(*names, manifest.sets)) units.push_back({unit.second, false});
}

void Tlist8::SearchUnits(const std::string& keyword) {
  if (!names) return;
  units = Items(FindUnitItems(BatchReceiver::ReadBatchUnits(*names), keyword), true);
  unitAllCaption_ = platform::Gbk("&A.单位撤选");
  Button2->setText(platform::ToQString(unitAllCaption_));
}

void Tlist8::Confirm() {
  if (CheckedUnits().empty() || CheckedSecond().empty()) return;
  accept();
}

}  // namespace stats
