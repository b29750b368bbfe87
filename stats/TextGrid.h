#pragma once
// A grid of cell texts addressed as (column, row), as the entry form's hidden grids
// hold a sub-table: no widgets, only the strings and the dimensions.

#include <string>
#include <vector>

namespace stats {

class TextGrid {
 public:
  int ColCount() const { return cols_; }
  int RowCount() const { return rows_; }
  // Resizing keeps the cells that stay inside; new cells are empty.
  void SetColCount(int cols) { Resize(cols, rows_); }
  void SetRowCount(int rows) { Resize(cols_, rows); }
  void Resize(int cols, int rows);
  // Every cell empty, dimensions kept.
  void Clear();

  std::string& Cells(int col, int row) { return cells_[Index(col, row)]; }
  const std::string& Cells(int col, int row) const { return cells_[Index(col, row)]; }
  // The cell, or an empty text when (col, row) lies outside the grid.
  const std::string& CellOrEmpty(int col, int row) const;

  bool operator==(const TextGrid& other) const = default;

 private:
  size_t Index(int col, int row) const { return static_cast<size_t>(row) * cols_ + col; }

  int cols_ = 0;
  int rows_ = 0;
  std::vector<std::string> cells_;  // row by row
};

}  // namespace stats
