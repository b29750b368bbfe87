#include "stats/GridCellUnits.h"

#include "stats/TextGrid.h"

namespace stats {

namespace {

// Reads a cell as a signed count and its decimals; false when its value needs more
// than a count.
bool CellCount(const std::string& text, int64_t& count, int& scale) {
  if (text.empty()) {
    count = 0;
    scale = 0;
    return true;
  }
  // The plain form of at most 18 bytes after its sign, read in one pass; any other
  // text as the exact decimal reads it.
  const bool negative = text.front() == '-';
  uint64_t magnitude = 0;
  if (CellDecimal::ReadShortPlainCount(std::string_view(text).substr(negative ? 1 : 0), magnitude, scale)) {
    count = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
    return true;
  }
  const CellDecimal value = CellDecimal::FromCell(text);
  scale = value.Scale();
  return value.SignedCount(count);
}

// Multiplies `units` by 10^places; false when it would not fit.
bool ScaleUp(int64_t& units, int places) {
  if (places == 0 || units == 0) return true;
  return places <= kCountedDigits && !__builtin_mul_overflow(units, kPowersOfTen[places], &units);
}

}  // namespace

void GridCellUnits::Read(const TextGrid& grid) {
  columns_ = grid.ColCount();
  rows_ = grid.RowCount();
  units_.resize(static_cast<size_t>(columns_) * static_cast<size_t>(rows_));
  held_ = false;
  scale_ = 0;
  size_t at = 0;
  for (int row = 0; row < rows_; ++row) {
    for (int col = 0; col < columns_; ++col, ++at) {
      int64_t& units = units_[at];
      int scale = 0;
      if (!CellCount(grid.Cells(col, row), units, scale)) return;
      // A cell with more decimals than the cells before it moves them to its place.
      if (scale > scale_) {
        for (size_t before = 0; before < at; ++before)
          if (!ScaleUp(units_[before], scale - scale_)) return;
        scale_ = scale;
      } else if (!ScaleUp(units, scale_ - scale)) {
        return;
      }
    }
  }
  held_ = true;
}

}  // namespace stats
