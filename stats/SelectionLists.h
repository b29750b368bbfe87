#pragma once
// The choice of reporting units and sub-tables before a function of the statistics
// program, without the window: the two tick lists, their select-all buttons, the
// search, and the confirm that marks the chosen rows (选择标志) of the set's data
// table and, for a partial sub-table choice, of `zb`, and filters them on that flag
// so the following step walks only the chosen ones. The selection forms of the
// summing and of printing take the same lists.

#include <string>
#include <vector>

namespace korvel {
class TKORVELTable;
}

namespace stats {

class TmainData;

struct CheckItem {
  std::string text;  // "编号.单位" or "编号.表名" (GBK)
  bool checked = false;
};

// Sets 选择标志 of zb's rows from the items (in the order of zb's rows) and filters zb
// on it.
void MarkChosenSubTables(korvel::TKORVELTable& zb, const std::vector<CheckItem>& items);

class SelectionLists {
 public:
  explicit SelectionLists(TmainData& main);

  std::vector<CheckItem> units;
  std::vector<CheckItem> subTables;  // in the order of zb's rows
  std::string unitAllCaption;        // "&A.单位全选" or "&A.单位撤选"
  std::string subTableAllCaption;    // "&R.子表全选" or "&R.子表撤选"

  // Both tables unfiltered, every unit's flag reset, both lists filled, nothing
  // ticked; `caption` is kept as the base caption.
  void Show(const std::string& caption);
  const std::string& baseCaption() const { return baseCaption_; }

  // The caption after a click on a unit item: the base caption with the unit's name,
  // reporter and telephone when the item names an existing unit, else the base.
  std::string UnitCaption(const std::string& item);

  // Ticks every item (and the button offers to untick) or unticks them all.
  void ToggleAllUnits();
  void ToggleAllSubTables();

  // Replaces the unit list by the units the search text finds (by numbers when the
  // expanded text starts with a digit, else by the text inside their items; an empty
  // text finds all), every one ticked.
  void Search(const std::string& input);

  // Marks and filters the chosen rows; false, with nothing changed, when no unit or no
  // sub-table is ticked. `zb` is filtered only when not every sub-table is ticked.
  bool Confirm();

  // The horizontal scroll extent of a list: 7 pixels per byte of its longest item,
  // plus 21.
  static int ScrollExtent(const std::vector<CheckItem>& items);

 private:
  // Every unit of the data table in 编号 order: its number and its item.
  std::vector<std::pair<int, std::string>> AllUnits();
  void MarkSubTables();

  TmainData& main_;
  std::string baseCaption_;
};

}  // namespace stats
