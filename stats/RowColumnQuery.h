#pragma once
// The query by row and by column: one row (or column) of a sub-table across the
// selected units. By row, every unit is a grid row holding its cells of the chosen
// row, under the unit stubs; by column, every unit is a grid column holding its cells
// of the chosen column, under a head of the units' names and numbers.

#include <string>
#include <string_view>
#include <vector>

#include "stats/TextGrid.h"

namespace korvel {
class TKORVELTable;
}

namespace stats {

// The texts the query builds for the heads of the form.
struct QueryHeads {
  std::string unitStubs;    // by row: two lines per unit
  std::string headBlock;    // by column: top line and three name lines
  std::string filler;       // by column: the line that pads the head down
  std::string numberBlock;  // by column: rule line and number line
  int units = 0;            // by column: the units queried, one grid column each
};

// The cells of stored row `chosen` (1-based) of a TableText, normalised; `columns`
// cells, empty where the text has none.
std::vector<std::string> StoredRowCells(std::string_view tableText, int chosen, int columns);
// Cell `chosen` (1-based) of every stored row, normalised; `rows` cells.
std::vector<std::string> StoredColumnCells(std::string_view tableText, int chosen, int rows);

// The two stub lines of a unit: its name in a 30-byte field ending in "│", then a rule.
std::string UnitStubLines(std::string_view name);
// A unit's name in three 10-byte lines: up to 10 bytes in the third, up to 20 in the
// second and third, longer ones (their first 30 bytes) in all three.
std::vector<std::string> UnitNamePieces(std::string_view name);

// Builds the query of the current sub-table of `zb` over the units of `data` (walked
// from the first) into `tableGrid`, and the head texts.
QueryHeads my_svld1(korvel::TKORVELTable& data, korvel::TKORVELTable& zb, TextGrid& tableGrid, int chosen,
                    bool byColumn);

}  // namespace stats
