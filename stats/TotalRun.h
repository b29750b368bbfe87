#pragma once
// The summing (报表汇总): the figures of the chosen units (the main window's filtered
// data table) added cell by cell, exactly, into one target unit for every chosen
// sub-table (the filtered zb). The target is written through a table of its own on the
// same data file. A sub-table gets the status 3 when every source had 3, else what a
// save gives (9, or 0 when every summed cell is empty); the target keeps its own
// remark. A cancel stops before the next unit and leaves the sub-table in hand as it
// was; the sub-tables finished before stay summed. The window that shows the run
// passes the progress and the cancel in.

#include <optional>
#include <string>
#include <vector>

#include "stats/FormulaRun.h"
#include "stats/SubTableGrids.h"
#include "stats/SubTableText.h"

namespace korvel {
class TKORVELTable;
}

namespace stats {

class TmainData;

// The progress range (sub-tables × units), one unit's sub-table beginning, and the
// cancel; the clock is not used.
using TotalRunHooks = FormulaRunHooks;

// The target's number in a unit item ("编号.单位"): the number before the first "."
// (the whole text without one), 0 when that is not a whole number. Numbers outside
// the unit numbers stay as they are, so they find no unit.
int64_t TotalTargetNumber(const std::string& item);

class TotalRun {
 public:
  enum class Outcome { Done, Cancelled, TargetMissing };

  // `Table1`: the run's own table, opened by the run on the main window's data file and
  // closed when it ends.
  TotalRun(TmainData& main, korvel::TKORVELTable& Table1) : main_(main), Table1_(Table1) {}

  // Sums the chosen units from the data table's current record into the unit of
  // `targetItem`. An unknown target shows "汇总单位查找失败!" and changes nothing.
  Outcome Run(const std::string& targetItem, const TotalRunHooks& hooks);

 private:
  // A sub-table summed over every unit, not yet written.
  struct Summed {
    int number = 0;
    SubTableSize size;
    SubTableGrids grids;      // the sums as a load of the target leaves its grids
    bool allChecked = false;  // every source had the status 3
  };

  // Sums the current sub-table of zb over the units from data's current record on;
  // nothing when cancelled before the last unit.
  std::optional<Summed> SumSubTable(const TotalRunHooks& hooks);
  // Writes the summed sub-tables into the target record of Table1, each keeping the
  // target's own remark.
  void SaveSums(const std::vector<Summed>& sums);

  TmainData& main_;
  korvel::TKORVELTable& Table1_;
};

}  // namespace stats
