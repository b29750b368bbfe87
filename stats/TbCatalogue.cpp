/*
 * Works on the shared catalogue table through its filter: rows with 归口 0 are systems, and a set's
 * row holds its system's number there. initlistbox fills the system list together with
 * systemNumbers, then initbox2 narrows the table to the selected system's sets. A selected index
 * is turned into a number through systemNumbers, so both lists must keep the same order and
 * length. The filter one routine leaves decides which rows the next one sees; tbdelete, for
 * example, deletes the current row of whatever view is set.
 */
#include "stats/TbCatalogue.h"

#include "engine/sql/TKORVELTable.h"
#include "platform/dataset/TField.h"
#include "platform/dialogs/DialogService.h"
#include "platform/text/Gbk.h"
#include "stats/NumberedRows.h"
#include "stats/TmainData.h"

namespace stats {
namespace {

const std::string& NumberField() {
  static const std::string kNumber = platform::Gbk("编号");
  return kNumber;
}
const std::string& NameField() {
  static const std::string kName = platform::Gbk("名称");
  return kName;
}
const std::string& GroupField() {
  static const std::string kGroup = platform::Gbk("归口");
  return kGroup;
}

}  // namespace

// An index outside the items, -1 included, gives a shared empty string. Otherwise the reference
// points into items and is valid only until that list changes.
const std::string& ListChoice::SelectedText() const {
  static const std::string kNone;
  return selected >= 0 && selected < static_cast<int>(items.size()) ? items[static_cast<size_t>(selected)] : kNone;
}

TbCatalogue::TbCatalogue(TmainData& main) : main_(main) {}

// Filtering is off while the text changes. The cursor ends on the first row of the new view, so
// callers can test IsEmpty or loop to Eof at once.
void TbCatalogue::SetFilter(const std::string& filter) {
  korvel::TKORVELTable& tb = main_.tb;
  tb.SetFiltered(false);
  tb.SetFilterText(filter);
  tb.SetFiltered(true);
  tb.Open();
  tb.First();
}

// Returns 0 when nothing valid is selected; tbadd takes that as no system.
int32_t TbCatalogue::SelectedSystem(const ListChoice& systems) const {
  const int index = systems.selected;
  return index >= 0 && index < static_cast<int>(systemNumbers.size()) ? systemNumbers[static_cast<size_t>(index)] : 0;
}

void TbCatalogue::initlistbox(ListChoice& systems, ListChoice* sets) {
  korvel::TKORVELTable& tb = main_.tb;
  systems = {};
  systemNumbers.clear();
  tb.SetFiltered(false);
  std::string currentSystem;
  // The number goes into the filter expression unquoted, so only plain digits are let through.
  if (IsSetNumber(main_.setNo())) {
    SetFilter(NumberField() + "=" + main_.setNo());
    if (!tb.IsEmpty()) currentSystem = tb.FieldByName(GroupField())->AsString();
  }
  SetFilter(GroupField() + "=0");
  for (; !tb.Eof(); tb.Next()) {
    systems.items.push_back(tb.FieldByName(NameField())->AsString());
    systemNumbers.push_back(tb.FieldByName(NumberField())->AsInteger());
  }
  systems.selected = systems.items.empty() ? -1 : 0;
  // An empty currentSystem ends the loop at once and leaves item 0 selected. With systemNumbers
  // {1, 3} and currentSystem "3", index 1 is selected.
  for (size_t i = 0; i < systemNumbers.size() && !currentSystem.empty(); ++i) {
    if (std::to_string(systemNumbers[i]) != currentSystem) continue;
    systems.selected = static_cast<int>(i);
    break;
  }
  initbox2(systems, sets);
}

void TbCatalogue::initbox2(const ListChoice& systems, ListChoice* sets) {
  korvel::TKORVELTable& tb = main_.tb;
  // Without a selection the filter stays as it was. Coming from initlistbox this means the systems
  // view is empty, so the set list ends up empty too.
  if (systems.selected >= 0) SetFilter(GroupField() + "=" + std::to_string(SelectedSystem(systems)));
  if (!sets) return;
  *sets = {};
  int current = -1;
  for (tb.First(); !tb.Eof(); tb.Next()) {
    const std::string number = tb.FieldByName(NumberField())->AsString();
    // The size before the push is the index this item is about to get.
    if (number == main_.setNo()) current = static_cast<int>(sets->items.size());
    sets->items.push_back(number + "." + tb.FieldByName(NameField())->AsString());
  }
  tb.First();
  sets->selected = current >= 0 ? current : (sets->items.empty() ? -1 : 0);
}

void TbCatalogue::FilterSystems() { SetFilter(GroupField() + "=0"); }

void TbCatalogue::tbadd(const ListChoice& systems, bool systemsMode) {
  // A set belongs to a system: without one chosen there is nothing to add it to.
  if (!systemsMode && SelectedSystem(systems) == 0) return;
  korvel::TKORVELTable& tb = main_.tb;
  // The row is not posted here: it stays a pending insert with the group already filled in, and
  // the user supplies the rest.
  tb.Append();
  tb.FieldByName(GroupField())->SetAsInteger(systemsMode ? 0 : SelectedSystem(systems));
}

bool TbCatalogue::tbdelete(ListChoice& systems, bool systemsMode) {
  static const std::string kSystem = platform::Gbk("系统");
  static const std::string kSet = platform::Gbk("套表");
  static const std::string kAsk1 = platform::Gbk("\r\n删除");
  static const std::string kAsk2 = platform::Gbk("名将引起本");
  static const std::string kAsk3 = platform::Gbk("中所有单位数据的丢失");
  static const std::string kAsk4 = platform::Gbk("\r\n\r\n          是否继续进行!?");
  static const std::string kCaption = platform::Gbk("系统提示");
  korvel::TKORVELTable& tb = main_.tb;
  if (tb.IsEmpty()) return false;
  const std::string& kind = systemsMode ? kSystem : kSet;
  if (platform::Dialogs().MessageBox(kAsk1 + kind + kAsk2 + kind + kAsk3 + kAsk4, kCaption,
                                     platform::MessageButtons::OkCancel,
                                     platform::MessageIcon::Warning) != platform::MessageAnswer::Ok)
    return false;
  // Read before the delete, because afterwards the cursor no longer stands on this row.
  const int32_t number = tb.FieldByName(NumberField())->AsInteger();
  tb.Delete();
  // Number 0 must stop here: the filter below would become 归口=0, which selects the systems
  // themselves, and the loop would delete them.
  if (!systemsMode || number == 0) return true;
  SetFilter(GroupField() + "=" + std::to_string(number));
  // After a delete the dataset tells emptiness only once it moved again.
  for (tb.First(); !tb.Eof(); tb.First()) tb.Delete();
  for (size_t i = 0; i < systemNumbers.size(); ++i) {
    if (systemNumbers[i] != number) continue;
    systemNumbers.erase(systemNumbers.begin() + static_cast<std::ptrdiff_t>(i));
    systems.items.erase(systems.items.begin() + static_cast<std::ptrdiff_t>(i));
    // The selection moves only when it ran past the end: with three items and index 2 selected, a
    // removal gives 1. Removing the sole item gives -1, which means none.
    if (systems.selected >= static_cast<int>(systems.items.size())) systems.selected = static_cast<int>(systems.items.size()) - 1;
    break;
  }
  FilterSystems();
  return true;
}

void TbCatalogue::DeleteButton(ListChoice& systems, bool systemsMode) {
  korvel::TKORVELTable& tb = main_.tb;
  // Settles a pending edit or insert first, so that the bookmark is taken on a settled row.
  tb.CheckBrowseMode();
  if (!tb.IsEmpty()) {
    const platform::TBookmark bookmark = tb.GetBookmark();
    tb.First();
    tb.GotoBookmark(bookmark);
  }
  // The result is not used: after a refusal, too, the cursor goes to the first row, and an empty
  // view gets its blank row.
  tbdelete(systems, systemsMode);
  tb.First();
  if (tb.IsEmpty()) tbadd(systems, systemsMode);
}

bool TbCatalogue::DownAllowed() { return NumberBelowLastRow(main_.tb, NumberField()); }

}  // namespace stats
