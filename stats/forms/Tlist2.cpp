/*
 * Offers one unit and the system's report sets for submission and records the choice in a
 * manifest. Listing and manifest writing are free functions over the base form, so the batch form
 * can use them too. Confirm closes the form only after the manifest has been saved.
 */
#include "stats/forms/Tlist2.h"

#include "platform/text/Gbk.h"
#include "stats/ExchangeLists.h"
#include "stats/SubmissionManifest.h"
#include "stats/TmainData.h"

namespace stats {

void ListSubmissionChoice(ExchangeSelectForm& form, TmainData& main) {
  // Both filters are dropped before the units are read and are not put back here.
  main.data.SetFiltered(false);
  main.zb.SetFiltered(false);
  form.units.clear();
  for (const auto& unit : UnitItemsOf(main.data)) form.units.push_back({unit.second, false});
  form.second.clear();
  // The system number comes from names, so without it the set list stays empty.
  if (!form.names) return;
  for (const std::string& item : SetItemsOfSystem(main.tb, form.names->systemNumber()))
    form.second.push_back({item, false});
}

bool WriteSubmissionManifest(ExchangeSelectForm& form, TmainData& main, const std::string& unitLine) {
  if (!form.names) return false;
  const SubmissionManifest manifest{unitLine, main.settings().reporter, main.settings().phone, form.CheckedSecond()};
  return manifest.Save(form.names->SubmittedManifest());
}

Tlist2::Tlist2(TmainData& main, Tdhk& dhk, QWidget* parent)
    : ExchangeSelectForm(main, dhk, "Tlist2", "套表数据上报", "单位选择列表", "套表选择列表", "&R.套表全选", true,
                         parent) {}

void Tlist2::FormShow() { ListSubmissionChoice(*this, main_); }

void Tlist2::Confirm() {
  const std::vector<std::string> chosen = CheckedUnits();
  if (chosen.size() != 1 || CheckedSecond().empty()) return;
  const std::optional<std::string> line = SingleSubmissionUnitLine(chosen.front(), main_.settings().reportUnit);
  // Without a unit line nothing is written and the form stays open.
  if (!line) return;
  if (WriteSubmissionManifest(*this, main_, *line)) accept();
}

}  // namespace stats
