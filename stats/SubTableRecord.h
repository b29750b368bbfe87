#pragma once
// Moving the current sub-table of `zb` between the current record of a data table and
// the grids of a holder (the entry form's shared grids or the summing's own).

#include <optional>
#include <string>

#include "stats/SubTableGrids.h"
#include "stats/SubTableText.h"

namespace korvel {
class TKORVELTable;
}

namespace stats {

class KeptFieldIndex;

// 表行数, 表栏数 and 附表栏数 of the current row of `definition` (zb).
SubTableSize ReadSubTableSize(korvel::TKORVELTable& definition);
// The same with the fields found where `definitionFields` kept them.
SubTableSize ReadSubTableSize(korvel::TKORVELTable& definition, KeptFieldIndex& definitionFields);

// With `save`: writes 表N, 附表N (when the sub-table has appendix columns) and 表N标志
// from the grids and the remark and posts the record. Without: fills the grids and
// sets the remark. N is the 编号 of the current row of `definition`. A field missing
// from `table` raises the dataset's field-not-found error before anything is changed.
void my_svld(korvel::TKORVELTable& table, korvel::TKORVELTable& definition, bool save, TextGrid& appendixGrid,
             TextGrid& tableGrid, std::string& remark);
void my_svld(korvel::TKORVELTable& table, korvel::TKORVELTable& definition, bool save, SubTableGrids& grids);

// The 编号 of the current row of `definition`.
int SubTableNumber(korvel::TKORVELTable& definition);

// The load of my_svld for sub-table `number` of that size.
void LoadSubTable(korvel::TKORVELTable& table, int number, const SubTableSize& size, SubTableGrids& grids);
// The same with the fields of `table` found where `tableFields` kept them.
void LoadSubTable(korvel::TKORVELTable& table, int number, const SubTableSize& size, SubTableGrids& grids,
                  KeptFieldIndex& tableFields);
// What the save of my_svld writes, put into the fields of the record that the caller
// has put into edit state and posts (so that several sub-tables go in one post); a
// status of the caller's may stand in place of the one the cells give (the summing's 3
// when every source was checked).
void PutSubTable(korvel::TKORVELTable& table, int number, const SubTableSize& size, const SubTableGrids& grids,
                 std::optional<int> status);

}  // namespace stats
