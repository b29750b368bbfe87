#pragma once
// Filling a comparison book from one row of a year table (Data6 and so on): sub-table
// n goes onto sheet n from its data area, the first cell of 附表1 into the party-branch
// sentence of sheet 1 and the remark of 表1 into its note. Zeros show as empty cells;
// a value in a cell the template marks as taking none ("-" or "—") is written and
// marked, and such a cell left empty shows "—". A sub-table without a sheet ends the
// fill. Sub-table 2 is laid out in two blocks; its cells from the eighteenth go into
// the second block from row 21.

#include "platform/dataset/TDataSet.h"
#include "tools/compare/F1Workbook.h"

namespace tools::compare {

// Writes the current row of `row` (none when it is empty) into `book`; `onSheet` is
// told each time a sheet becomes current, so a window can catch up.
void FillBookFromRow(F1Workbook& book, platform::TDataSet& row, const std::function<void()>& onSheet = {});

}  // namespace tools::compare
