#pragma once
// DosImport: takes the units and sub-tables of the current report set from the folder
// of a DOS-version installation into the set's data table. The set's files lie in
// <folder>\<k>\, k the set number with 6 read as 4 and 31 as 30: dw.dbf lists the
// units (代码, 单位), <N>.dbf holds the rows of sub-table N of all units one after
// another (单位 naming each row's unit), <N>B.dbf one appendix row per unit.
//
// Every unit of dw.dbf with a code a 编号 can hold is made anew, empty; the rows of a
// unit in <N>.dbf become its 表N, marked 9 (entered, not checked). A table file that is
// missing, not a dBase III file or cut short is passed over; rows of units that
// dw.dbf does not name are dropped.

#include <map>
#include <string>
#include <vector>

#include "engine/sql/TKORVELTable.h"
#include "stats/DataTableLayout.h"
#include "stats/ExchangeProgress.h"

namespace stats {

class DosImport {
 public:
  // `data`, `zb`: the current set's tables; `progress` shows the unit and sub-table
  // being imported.
  DosImport(korvel::TKORVELTable& data, korvel::TKORVELTable& zb, ExchangeProgress& progress);

  // Imports from the installation `folder` into set `setNo`; false (said) when the
  // set's dw.dbf is missing or unreadable, and then nothing changed.
  bool Run(const std::string& folder, const std::string& setNo);

 private:
  bool TakeUnits(const std::string& setFolder);
  void ImportTable(const std::string& setFolder, const SubTableEntry& subTable);
  void ImportAppendix(const std::string& setFolder, const SubTableEntry& subTable);
  // Finds the unit's row, or appends one with its number.
  void GoToUnit(int number);

  korvel::TKORVELTable& data_;
  korvel::TKORVELTable& zb_;
  ExchangeProgress& progress_;
  // Each unit name with the number of the first unit of that name.
  std::map<std::string, int> numbers_;
};

}  // namespace stats
