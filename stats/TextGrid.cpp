/*
 * Keeps the cells in one vector at index row * columns + column, so a change of the column count
 * has to move them.
 */
#include "stats/TextGrid.h"

#include <algorithm>
#include <stdexcept>

namespace stats {

void TextGrid::Resize(int cols, int rows) {
  if (cols < 0 || rows < 0) throw std::invalid_argument("TextGrid: negative dimension");
  std::vector<std::string> cells(static_cast<size_t>(cols) * rows);
  // Both sides use their own width: widening from 2 to 3 columns moves cell (0, 1) from index 2 to
  // 3.
  for (int r = 0; r < std::min(rows, rows_); ++r)
    for (int c = 0; c < std::min(cols, cols_); ++c) cells[static_cast<size_t>(r) * cols + c] = std::move(Cells(c, r));
  cells_ = std::move(cells);
  cols_ = cols;
  rows_ = rows;
}

void TextGrid::Clear() {
  for (std::string& cell : cells_) cell.clear();
}

const std::string& TextGrid::CellOrEmpty(int col, int row) const {
  static const std::string kEmpty;
  if (col < 0 || row < 0 || col >= cols_ || row >= rows_) return kEmpty;
  return Cells(col, row);
}

}  // namespace stats
