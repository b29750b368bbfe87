#pragma once
// The entry form's workbook import ("Excel 数据导入"): the first sheet of a chosen
// .xls workbook replaces the cells of the sub-table being entered, cut to the
// sub-table's rows and columns; cells the sheet does not reach become empty.

#include "platform/documents/XlsWorkbook.h"
#include "stats/TextGrid.h"

namespace stats {

// Asks for a workbook and reads it into `grid`. False, the grid unchanged, when none
// was chosen or it cannot be read.
bool ImportEntryWorkbook(TextGrid& grid);

// The sheet's cells in the grid's dimensions.
void SheetIntoGrid(const platform::XlsSheet& sheet, TextGrid& grid);

}  // namespace stats
