/*
 * Fills two tick lists from the set's tables and turns the ticks into row flags that filter the
 * tables for the next step. Show must come first: it lifts the old filter and reads the rows in
 * the order Confirm later relies on. The toggles and Search change only the lists and captions;
 * Confirm writes to the tables.
 */
#include "stats/SelectionLists.h"

#include <algorithm>

#include "engine/sql/TKORVELTable.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/Variant.h"
#include "platform/text/Gbk.h"
#include "platform/text/GbkFind.h"
#include "platform/text/NumberText.h"
#include "stats/CoverUnits.h"
#include "stats/ExchangeLists.h"
#include "stats/TmainData.h"
#include "stats/UnitNumberRanges.h"

namespace stats {
namespace {

struct Texts {
  std::string number = platform::Gbk("编号");
  std::string unit = platform::Gbk("单位");
  std::string title = platform::Gbk("表名");
  std::string reporter = platform::Gbk("填报人");
  std::string phone = platform::Gbk("电话号码");
  std::string selected = platform::Gbk("选择标志");
  std::string selectAllUnits = platform::Gbk("&A.单位全选");
  std::string unselectAllUnits = platform::Gbk("&A.单位撤选");
  std::string selectAllSubTables = platform::Gbk("&R.子表全选");
  std::string unselectAllSubTables = platform::Gbk("&R.子表撤选");
};
// The GBK texts are converted once, on first use, and shared from then on.
const Texts& T() {
  static const Texts kTexts;
  return kTexts;
}

std::vector<CheckItem> Unticked(const std::vector<std::string>& texts) {
  std::vector<CheckItem> items;
  for (const std::string& text : texts) items.push_back({text, false});
  return items;
}

// Ticks or unticks the whole list, the button's caption following.
void ToggleAll(std::vector<CheckItem>& items, std::string& caption, const std::string& selectAll,
               const std::string& unselectAll) {
  // The caption itself is the state: while it offers to select all, a click ticks everything,
  // whatever single items were ticked by hand.
  const bool tick = caption == selectAll;
  for (CheckItem& item : items) item.checked = tick;
  caption = tick ? unselectAll : selectAll;
}

}  // namespace

SelectionLists::SelectionLists(TmainData& main) : main_(main) {}

void SelectionLists::Show(const std::string& caption) {
  baseCaption_ = caption;
  // An earlier confirm may have left `zb` filtered, which would hide sub-tables from the list.
  main_.zb.SetFiltered(false);
  unitAllCaption = T().selectAllUnits;
  subTableAllCaption = T().selectAllSubTables;
  units = Unticked(CoverUnitItems(main_));  // also resets every unit's flag
  subTables.clear();
  for (main_.zb.First(); !main_.zb.Eof(); main_.zb.Next())
    subTables.push_back(
        {main_.zb.FieldByName(T().number)->AsString() + "." + main_.zb.FieldByName(T().title)->AsString(), false});
}

// Takes the number before the first "." ("12" from "12.x") and looks the unit up by key; the field
// reads below depend on the row FindKey has found.
std::string SelectionLists::UnitCaption(const std::string& item) {
  const std::optional<int64_t> number = platform::TextToInt(item.substr(0, item.find('.')));
  // The range is checked before the number is narrowed to 32 bits for the key.
  if (!number || *number < 0 || *number > kHighestUnitNumber) return baseCaption_;
  korvel::TKORVELTable& data = main_.data;
  if (!data.FindKey({platform::Variant(static_cast<int32_t>(*number))})) return baseCaption_;
  return baseCaption_ + "   " + data.FieldByName(T().unit)->AsString() + " " +
         data.FieldByName(T().reporter)->AsString() + " " + data.FieldByName(T().phone)->AsString();
}

void SelectionLists::ToggleAllUnits() {
  ToggleAll(units, unitAllCaption, T().selectAllUnits, T().unselectAllUnits);
}

void SelectionLists::ToggleAllSubTables() {
  ToggleAll(subTables, subTableAllCaption, T().selectAllSubTables, T().unselectAllSubTables);
}

std::vector<std::pair<int, std::string>> SelectionLists::AllUnits() { return UnitItemsOf(main_.data); }

// The old list goes with its ticks; units ticked before but not found now are no longer chosen.
void SelectionLists::Search(const std::string& input) {
  units.clear();
  for (const std::string& item : FindUnitItems(AllUnits(), input)) units.push_back({item, true});
  unitAllCaption = T().unselectAllUnits;
}

// Both checks precede the first write, so a refusal leaves the tables as they were. An empty list
// counts as nothing ticked.
bool SelectionLists::Confirm() {
  const auto ticked = [](const CheckItem& item) { return item.checked; };
  if (std::none_of(units.begin(), units.end(), ticked)) return false;
  if (std::none_of(subTables.begin(), subTables.end(), ticked)) return false;
  std::vector<std::string> chosen;
  for (const CheckItem& item : units)
    if (item.checked) chosen.push_back(item.text);
  ChooseCoverUnits(main_, chosen);
  // With every sub-table ticked `zb` is not touched and stays unfiltered from Show.
  if (!std::all_of(subTables.begin(), subTables.end(), ticked)) MarkSubTables();
  // Both tables are rewound so that the next step starts at the first chosen row.
  main_.zb.First();
  main_.data.First();
  return true;
}

void SelectionLists::MarkSubTables() { MarkChosenSubTables(main_.zb, subTables); }

// Items and rows are matched by position, not by number, so `zb` must show the same rows in the
// same order as when the list was filled.
void MarkChosenSubTables(korvel::TKORVELTable& zb, const std::vector<CheckItem>& items) {
  zb.First();
  for (const CheckItem& item : items) {
    if (zb.Eof()) break;
    zb.Edit();
    zb.FieldByName(T().selected)->SetAsBoolean(item.checked);
    zb.Post();
    zb.Next();
  }
  // The filter goes on only after the walk; earlier it could hide rows still to be marked. The
  // name of the boolean field alone is the condition, so rows with a true flag pass.
  zb.SetFilterText(T().selected);
  zb.SetFiltered(true);
}

// Counts bytes, not characters: a longest item of 20 bytes gives 7 * 20 + 21 = 161, an empty list
// 21.
int SelectionLists::ScrollExtent(const std::vector<CheckItem>& items) {
  size_t longest = 0;
  for (const CheckItem& item : items) longest = std::max(longest, item.text.size());
  return 7 * static_cast<int>(longest) + 21;
}

}  // namespace stats
