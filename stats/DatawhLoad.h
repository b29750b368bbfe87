#pragma once
// The entry form's load as other functions borrow it (`loadbb`): the unit's sub-table
// into the hidden grids and the column widths the entry grid takes, without laying
// out the heads. The page renderer and the export read the widths.

#include <string>
#include <vector>

#include "stats/DatawhLayout.h"
#include "stats/SubTableGrids.h"

namespace korvel {
class TKORVELTable;
}

namespace stats {

// Whether 主栏 holds row stubs: lines after its first. A sub-table without them shows
// generated row numbers in their place.
bool HasStubRows(const std::string& stubs);
// The bytes of 宾栏 that stand above the stubs: the first line of 主栏, or the width
// of the row numbers the entry form shows in place of missing stubs.
size_t StubWidthOf(const SubTableLook& table);

// The pixel widths of the columns: the right-hand head is 宾栏 without the bytes above
// the stub (StubWidthOf), padded with pairs of blanks until its last line is as long
// as its first, and the widths come from that last line (12 x units + 12, the last
// column 12 x units + 6; an empty head gives the first column 6 pixels).
std::vector<int> LoadedColumnWidths(const SubTableLook& table);

// Loads the current unit of `data` and sub-table of `zb` into `grids` (my_svld) and
// gives the column widths.
std::vector<int> loadbb(korvel::TKORVELTable& data, korvel::TKORVELTable& zb, SubTableGrids& grids);

}  // namespace stats
