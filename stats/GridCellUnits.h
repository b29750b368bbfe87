#pragma once
// A sub-table's cells read once for a check: every cell of a grid as a signed count of
// units of one last decimal place that the whole grid shares, so that the rules' sums
// of cells add whole numbers instead of reading and adding exact decimals cell by cell.
// A grid with a cell that no such count holds (more than 18 significant digits, or
// many decimals beside a large value) is not held; its rules read each cell as an exact
// decimal, with the same results.

#include <cstdint>
#include <vector>

#include "stats/CellDecimal.h"

namespace stats {

class TextGrid;

class GridCellUnits {
 public:
  // Reads every cell of `grid` (as CellDecimal::FromCell reads it); Held() tells
  // whether they all fit.
  void Read(const TextGrid& grid);
  bool Held() const { return held_; }
  int Columns() const { return columns_; }
  int Rows() const { return rows_; }
  // A cell inside the grid, in units of 10^-Scale().
  int64_t At(int col, int row) const { return units_[static_cast<size_t>(row) * columns_ + col]; }
  // The cells of a row inside the grid, from column 0 on.
  const int64_t* Row(int row) const { return units_.data() + static_cast<size_t>(row) * columns_; }
  // The exact value of a sum of such units.
  CellDecimal Value(__int128 units) const { return CellDecimal::FromUnits(units, scale_); }

 private:
  bool held_ = false;
  int columns_ = 0, rows_ = 0;
  int scale_ = 0;
  std::vector<int64_t> units_;  // row by row
};

}  // namespace stats
