#pragma once
// The formula benchmark's workload: units × sub-tables of 20 rows and 12 columns,
// rows 1-19 and columns 1-10 typed; the formulas give row 20 the column totals,
// column 12 the row totals, column 11 the share of column 1 in percent, and [20,11]
// a cell of a second report set for the current unit plus one over units 1, 2 and 3.

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace bench {

inline constexpr int kFormulaRows = 20, kFormulaCols = 12, kTypedRows = 19, kTypedCols = 10;
inline constexpr int kSecondSet = 2;

struct TFormulaSize {
  int32_t Units = 2000;
  int32_t SubTables = 30;
};

// A typed cell's value, the same for both sides (0 to 999).
int FormulaCellValue(int set, int unit, int table, int row, int col);

// The formula text every sub-table carries (with its own table number in the W-terms).
std::string FormulaTextFor(int table);

// The cells the formulas compute in each sub-table: row 20, and columns 11 and 12 of
// the typed rows.
inline constexpr int kComputedCellsPerTable = kFormulaCols + 2 * kTypedRows;

// A computed cell by (unit, table, row, col), and the computed cells in key order.
using TComputedCell = std::pair<std::tuple<int, int, int, int>, double>;
using TComputedCells = std::map<std::tuple<int, int, int, int>, double>;

struct TFormulaResult {
  double Milliseconds = 0;
  // As the side handed them out inside its clock; put in key order after it stopped,
  // as neither side's work (the two sides hand them out in different orders).
  std::vector<TComputedCell> Cells;
};

// The cells by key; a later cell of the same key replaces an earlier one.
TComputedCells CellsByKey(const std::vector<TComputedCell>& cells);

struct TCacheMissResult {
  double Milliseconds = 0;
  int Loaded = 0;        // misses that loaded their sub-table
  int TablesOpened = 0;  // lookup tables opened over the whole run
};

// One miss per unit on a second report set made in `linuxFolder` (the program folder).
TCacheMissResult RunCacheMisses(const std::string& linuxFolder, const TFormulaSize& size);

TFormulaResult RunEngineFormulas(const TFormulaSize& size);
TFormulaResult RunSqliteFormulas(const std::string& folder, const TFormulaSize& size);

}  // namespace bench
