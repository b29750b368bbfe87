#pragma once
// The structure of a report set's data table `data`: the unit number and name, one
// field group per sub-table of `zb` (its table text, its appendix row when it has
// appendix columns, its status), the reporter, the telephone and the selection flag,
// with the primary unique index "编号".

#include <string>
#include <vector>

#include "engine/sql/TKORVELTable.h"

namespace stats {

// What the data table needs of one row of `zb`.
struct SubTableEntry {
  int number = 0;           // 编号
  std::string title;        // 表名
  int appendixColumns = 0;  // 附表栏数
};

// The rows of `zb` in the order of its primary index (its current order).
std::vector<SubTableEntry> ReadSubTables(korvel::TKORVELTable& zb);

// The field names of sub-table N: 表N, 附表N, 表N标志.
std::string TableTextFieldName(int number);
std::string AppendixFieldName(int number);
std::string StatusFieldName(int number);

// The name of unit 0, the summary of all units: "统计汇总".
const std::string& SummaryUnitName();
// Appends the summary unit (编号 0, 单位 "统计汇总") to the open table.
void AppendSummaryUnit(korvel::TKORVELTable& table);

// Puts the structure into the closed table's field and index definitions.
void DefineDataTable(korvel::TKORVELTable& table, const std::vector<SubTableEntry>& subTables);

}  // namespace stats
