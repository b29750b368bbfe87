#include "stats/GridCellUnits.h"

#include "stats/TextGrid.h"

namespace stats {

namespace {

constexpr int64_t kPowersOfTen[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000,
                                    10000000000, 100000000000, 1000000000000, 10000000000000, 100000000000000,
                                    1000000000000000, 10000000000000000, 100000000000000000, 1000000000000000000};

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

}  // namespace

void GridCellUnits::Read(const TextGrid& grid) {
  columns_ = grid.ColCount();
  rows_ = grid.RowCount();
  const size_t cells = static_cast<size_t>(columns_) * static_cast<size_t>(rows_);
  units_.resize(cells);
  scales_.resize(cells);
  held_ = false;
  scale_ = 0;
  size_t at = 0;
  for (int row = 0; row < rows_; ++row) {
    for (int col = 0; col < columns_; ++col, ++at) {
      int scale = 0;
      if (!CellCount(grid.Cells(col, row), units_[at], scale)) return;
      scales_[at] = scale;
      if (scale > scale_) scale_ = scale;
    }
  }
  if (scale_ > 0) {
    for (at = 0; at < cells; ++at) {
      const int places = scale_ - scales_[at];
      if (places == 0 || units_[at] == 0) continue;
      if (places > 18 || __builtin_mul_overflow(units_[at], kPowersOfTen[places], &units_[at])) return;
    }
  }
  held_ = true;
}

}  // namespace stats
