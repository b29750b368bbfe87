#pragma once
// The export of a unit's statistics tables as a workbook, without its progress form:
// for the unit `data` stands on, every sub-table of `zb` (as the selection filtered
// them) is loaded, laid out as the entry form lays it out and written as one sheet, in
// the order of `zb`. Between sheets the caller shows the progress and may stop.

#include <functional>
#include <string>

#include "platform/documents/Workbook.h"
#include "stats/DatawhLayout.h"
#include "stats/ExcelSheetWriter.h"

namespace stats {

class TmainData;
struct SubTableGrids;

// The sheet source of a laid-out sub-table: the heads and stubs of `layout`, the
// grid's `cells` and the unit line's name.
ExcelSheetSource SheetSourceOf(const SubTableLook& look, const DatawhLayout& layout, const TextGrid& cells,
                               const std::string& unit, bool rowQuery);

// The name the unit line shows for the current row of `data`: the unit's name, the
// summary unit as the reporting organisation with "(统计汇总)".
std::string ExcelUnitName(TmainData& main);

// The name an exported file starts with: the 单位 of the row `data` stands on.
std::string ExportUnitName(TmainData& main);

class ExcelExport {
 public:
  ExcelExport(TmainData& main, SubTableGrids& grids);

  // Called before each sheet with its number (from 0) and its label, the unit's name
  // and the sub-table's title as "单位《表名》"; false stops the export there.
  using Progress = std::function<bool(int sheet, const std::string& label)>;
  // The sheets of every sub-table, or of those before the stop.
  platform::Workbook Run(const Progress& goOn);

 private:
  platform::Sheet SheetOfCurrentTable();

  TmainData& main_;
  SubTableGrids& grids_;
};

}  // namespace stats
