#pragma once
// The check of all tables (校核统计表): every chosen sub-table of every chosen unit
// (the main window's filtered data and zb) checked with all four rule kinds, its
// status written, and one report: per unit its name, the sub-tables with hard
// failures under their headings or " ...... OK!", then the soft failures after their
// note. The window that shows it passes the clock, the progress and the cancel in.

#include <string>

#include "stats/FormulaRun.h"

namespace stats {

class CalcCache;
class EntryCheck;
class TmainData;

using CheckRunHooks = FormulaRunHooks;

// "校核时间  2026年12月14日,01:07 PM" and two line breaks.
std::string CheckDateLine(const std::tm& time);

class CheckRun {
 public:
  CheckRun(TmainData& main, EntryCheck& check, CalcCache& cache) : main_(main), check_(check), cache_(cache) {}

  // Checks from the first unit to the last; false when cancelled (the statuses
  // written so far stay).
  bool Run(const CheckRunHooks& hooks);
  // Checks every sub-table of zb (from its current record) for the current unit of
  // data and appends the unit's part to the check's runReport; asks hooks.cancelled
  // before each sub-table and shows it with hooks.step. False when cancelled. zb is
  // back on its first record afterwards.
  bool CheckCurrentUnit(const CheckRunHooks& hooks);
  const std::string& report() const { return report_; }

 private:
  // Checks the sub-tables of zb from its current record on; false when cancelled.
  bool CheckSubTables(const CheckRunHooks& hooks, const std::string& unitName);

  TmainData& main_;
  EntryCheck& check_;
  CalcCache& cache_;
  std::string report_;
};

}  // namespace stats
