#pragma once
// The entry form's hidden grids and remark: the one place a unit's sub-table lives
// between the data table and the screen, the page renderer, the export and the
// formula run. The program keeps one shared holder (SharedSubTableGrids); the
// summing brings its own grids.

#include <string>

#include "stats/TextGrid.h"

namespace stats {

struct SubTableGrids {
  TextGrid StringGrid1;  // the table grid: one cell text per cell of the sub-table
  TextGrid StringGrid2;  // the appendix grid: row 0 the column numbers, row 1 the values
  std::string remark;    // the remark of the loaded sub-table (GBK bytes)
};

// The program's one holder, used by the entry form and everything that borrows its
// grids.
SubTableGrids& SharedSubTableGrids();

}  // namespace stats
