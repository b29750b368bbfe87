#pragma once
// ReportingUnits: the work of the reporting-unit form ("填报单位维护") without the
// window, on the main window's data table of the current set, whose rows are the
// units with their figures: deleting a unit or all of them after a question (never the
// summary unit, nor what stands before it), taking units over from the common units,
// and the summary unit a set without units gets on closing.

#include <string>
#include <vector>

namespace stats {

class TmainData;

class ReportingUnits {
 public:
  explicit ReportingUnits(TmainData& main);

  // The form shows: every unit, from the first.
  void Show();
  // Whether a unit is being entered or changed and not saved yet.
  bool Editing() const;
  // The form closes: a data table without units gets the summary unit 0.
  void Close();
  // The navigator's delete: the current unit goes when its number is above 0, it is
  // not the summary unit and the operator confirms. False when nothing was deleted.
  bool DeleteCurrent();
  // 清空: after the operator confirms, units go from the last one back to, not
  // including, the first whose number is below 1 or that is the summary unit.
  bool ClearAll();
  // The common units with a number above 0 as "编号.单位" items, in the order of `alldw`.
  std::vector<std::string> CommonUnitItems();
  // Takes over the chosen items: each unit gets the item's name and the common unit's
  // contact and telephone; a unit the set does not have yet is added. An item without
  // text after its "." is passed over.
  void TakeOver(const std::vector<std::string>& items);

 private:
  TmainData& main_;
};

}  // namespace stats
