#pragma once
// DataClearing: the entered cells of chosen sub-tables of chosen units emptied, or of
// every sub-table and unit of chosen report sets. Units, definitions and remarks stay:
// a cleared 表N keeps its part from the first FF FE on (the remark marker and the
// remark), 附表N (when the sub-table has appendix columns) becomes empty and 表N标志
// becomes 0 for a whole set, 9 for chosen sub-tables (entered, not passed). A field
// the data table lacks (not rebuilt after a definition change) is left out.

#include <functional>
#include <string>
#include <vector>

namespace stats {

class TmainData;

// What a cleared 表N keeps of `text`: from the first FF FE on, empty without one.
std::string ClearedTableText(const std::string& text);

// The report sets of the current set's system as "<编号>.<名称>" in catalogue order,
// for the choice of sets to clear; empty when the current set has no catalogue row.
std::vector<std::string> ReportSetItems(TmainData& main);

class DataClearing {
 public:
  explicit DataClearing(TmainData& main);

  // Sub-table mode: every unit of `data` and every sub-table of `zb` as the unit and
  // sub-table selection left them filtered.
  void ClearChosenSubTables();
  // Report-set mode: every unit and sub-table of each set, by its item
  // "<编号>.<名称>"; the current set is current again at the end, also after an error.
  void ClearReportSets(const std::vector<std::string>& items);

  // Told the unit (sub-table mode) or the set (report-set mode) being cleared.
  std::function<void(const std::string&)> onProgress;

 private:
  void ClearUnits(int status);

  TmainData& main_;
};

}  // namespace stats
