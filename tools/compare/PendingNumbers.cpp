#include "tools/compare/PendingNumbers.h"

#include <algorithm>
#include <bit>
#include <cstdint>

#include "platform/NumberText.h"

namespace tools::compare {

namespace {

// A quiet NaN with a payload no arithmetic makes: the mark of an empty place.
constexpr uint64_t kEmptyBits = 0x7FF8'0000'DEAD'BEEFull;
const double kEmpty = std::bit_cast<double>(kEmptyBits);

bool IsEmpty(double value) { return std::bit_cast<uint64_t>(value) == kEmptyBits; }

// The size of the largest sheet a spreadsheet file holds.
constexpr int kRows = 1 << 20, kColumns = 1 << 14;

}  // namespace

void WriteNumber(platform::SheetCell& cell, double value) {
  cell.number = true;
  cell.value = value;
  cell.text = platform::PlainFloatText(value);
}

bool PendingNumbers::Fits(int row, int column, double value) {
  return row >= 0 && row < kRows && column >= 0 && column < kColumns && !IsEmpty(value);
}

void PendingNumbers::Put(int row, int column, double value) {
  if (static_cast<size_t>(row) >= rows_.size()) rows_.resize(static_cast<size_t>(row) + 1);
  std::vector<double>& places = rows_[static_cast<size_t>(row)];
  lastColumn_ = std::max(lastColumn_, column);
  // A row written cell by cell grows once, to the widest row so far.
  if (static_cast<size_t>(column) >= places.size()) places.resize(static_cast<size_t>(lastColumn_) + 1, kEmpty);
  places[static_cast<size_t>(column)] = value;
}

double PendingNumbers::EmptyPlace() { return kEmpty; }
bool PendingNumbers::IsEmptyPlace(double place) { return IsEmpty(place); }

void PendingNumbers::PutRow(int row, std::vector<double> places) {
  int last = static_cast<int>(places.size()) - 1;
  while (last >= 0 && IsEmpty(places[static_cast<size_t>(last)])) --last;
  if (last < 0) return;  // no number: as no Put
  const bool waiting = static_cast<size_t>(row) < rows_.size() &&
                       std::any_of(rows_[static_cast<size_t>(row)].begin(), rows_[static_cast<size_t>(row)].end(),
                                   [](double place) { return !IsEmpty(place); });
  if (waiting) {
    for (int column = 0; column <= last; ++column)
      if (!IsEmpty(places[static_cast<size_t>(column)])) Put(row, column, places[static_cast<size_t>(column)]);
    return;
  }
  if (static_cast<size_t>(row) >= rows_.size()) rows_.resize(static_cast<size_t>(row) + 1);
  lastColumn_ = std::max(lastColumn_, last);
  rows_[static_cast<size_t>(row)] = std::move(places);
}

void PendingNumbers::SettleRow(platform::Sheet& sheet, int row, int firstColumn, int lastColumn) {
  if (row < 0 || static_cast<size_t>(row) >= rows_.size()) return;
  std::vector<double>& places = rows_[static_cast<size_t>(row)];
  const int end = std::min(lastColumn + 1, static_cast<int>(places.size()));
  for (int column = std::max(firstColumn, 0); column < end; ++column) {
    double& place = places[static_cast<size_t>(column)];
    if (IsEmpty(place)) continue;
    WriteNumber(sheet.Cell(row, column), place);
    place = kEmpty;
  }
}

void PendingNumbers::Settle(platform::Sheet& sheet, int row, int column) { SettleRow(sheet, row, column, column); }

void PendingNumbers::SettleBlock(platform::Sheet& sheet, const platform::CellRange& block) {
  const int lastRow = std::min(block.lastRow, LastRow());
  for (int row = std::max(block.firstRow, 0); row <= lastRow; ++row)
    SettleRow(sheet, row, block.firstColumn, block.lastColumn);
}

void PendingNumbers::SettleAll(platform::Sheet& sheet) {
  for (int row = 0; row <= LastRow(); ++row) SettleRow(sheet, row, 0, lastColumn_);
  rows_.clear();
  rows_.shrink_to_fit();
}

}  // namespace tools::compare
