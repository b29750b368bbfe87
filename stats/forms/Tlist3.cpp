/*
 * Lets the user match one local unit with the report sets of a received medium. The mode has to be
 * set before the show, because FormShow takes the sets from the manifest or, for a DOS medium,
 * from its set list. Confirm only checks the counts and writes nothing.
 */
#include "stats/forms/Tlist3.h"

#include <QLabel>
#include <QTextEdit>

#include "platform/files/WholeFile.h"
#include "platform/qt/QtText.h"
#include "platform/text/TextLines.h"
#include "stats/ExchangeLists.h"
#include "stats/SubmissionManifest.h"
#include "stats/TmainData.h"

namespace stats {

// Tlist4 uses this too. A file that cannot be read leaves the fields as they were, so both forms
// call ClearInformation first.
void ShowDosUnitText(ExchangeSelectForm& form, const std::string& winPath) {
  std::string bytes;
  if (!platform::ReadWholeFile(winPath, bytes)) return;
  const std::vector<std::string> lines = platform::SplitTextLines(bytes);
  form.RichEdit1->setPlainText(platform::ToQString(bytes));
  if (!lines.empty()) form.Label4->setText(platform::ToQString(lines.front()));
}

Tlist3::Tlist3(TmainData& main, Tdhk& dhk, QWidget* parent)
    : ExchangeSelectForm(main, dhk, "Tlist3", "套表数据接收", "单位选择列表", "套表选择列表", "&R.套表全选", true,
                         parent) {}

void Tlist3::FormShow() {
  ClearInformation();
  Label7->setVisible(mode == ReportSetReceiver::Mode::Dos);
  std::vector<std::string> unitItems;
  for (const auto& unit : UnitItemsOf(main_.data)) unitItems.push_back(unit.second);
  units = Items(unitItems, false);
  second.clear();
  if (!names) return;
  if (mode == ReportSetReceiver::Mode::Engine) {
    // A manifest that cannot be loaded counts as an empty one, which leaves the set list empty.
    const SubmissionManifest manifest = SubmissionManifest::Load(names->ReceivedManifest()).value_or(SubmissionManifest{});
    ShowManifest(manifest);
    second = Items(manifest.sets, false);
  } else {
    ShowDosUnitText(*this, names->LocalDosUnit());
    second = Items(DosSetItemsOf(names->LocalDosSets()), false);
  }
}

void Tlist3::Confirm() {
  if (CheckedUnits().size() != 1 || CheckedSecond().empty()) return;
  accept();
}

}  // namespace stats
