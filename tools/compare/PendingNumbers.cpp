/*
 * Holds numbers by row and column until SettleRow writes them into the sheet. A row waits in one
 * of two forms, whole numbers given at once or doubles put singly; Put turns the first into the
 * second, and SettleRow reads either. Each place is emptied as it is settled, so a number is
 * written once and cannot later overwrite what the cell was given since.
 */
#include "tools/compare/PendingNumbers.h"

#include <algorithm>
#include <bit>
#include <cstdint>

#include "platform/text/NumberText.h"

namespace tools::compare {

namespace {

// A quiet NaN with a payload no arithmetic makes: the mark of an empty place.
constexpr uint64_t kEmptyBits = 0x7FF8'0000'DEAD'BEEFull;
const double kEmpty = std::bit_cast<double>(kEmptyBits);

// Compares bits, because a NaN is unequal even to itself; any other NaN still counts as a number.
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

WholeNumbersRow::WholeNumbersRow(const int32_t* values, const uint8_t* held, size_t places) : held_(places, false) {
  bool small = true;
  for (size_t place = 0; place < places; ++place) {
    if (!held[place]) continue;
    held_[place] = true;
    // Places not held have no say in the width, whatever their value.
    small = small && values[place] >= INT16_MIN && values[place] <= INT16_MAX;
  }
  if (!small) {
    wide_.assign(values, values + places);
    return;
  }
  small_.resize(places);
  // An unheld value may not fit 16 bits, so it becomes 0.
  for (size_t place = 0; place < places; ++place) small_[place] = static_cast<int16_t>(held[place] ? values[place] : 0);
}

bool WholeNumbersRow::Any() const { return std::find(held_.begin(), held_.end(), true) != held_.end(); }

void WholeNumbersRow::Set(size_t place, int32_t value) {
  // An empty wide_ is what marks the 16-bit form, so the first number outside it, such as 40000,
  // moves the row over; it does not go back.
  if (wide_.empty() && (value < INT16_MIN || value > INT16_MAX)) {
    wide_.assign(small_.begin(), small_.end());
    small_ = {};
  }
  if (wide_.empty())
    small_[place] = static_cast<int16_t>(value);
  else
    wide_[place] = value;
  held_[place] = true;
}

bool PendingNumbers::Row::Waiting() const {
  return std::any_of(places.begin(), places.end(), [](double place) { return !IsEmpty(place); }) || whole.Any();
}

void PendingNumbers::MakePlaces(Row& row) {
  // Size 0 means the row already waits as places, or has nothing yet.
  if (row.whole.Size() == 0) return;
  row.places.assign(row.whole.Size(), kEmpty);
  for (size_t column = 0; column < row.whole.Size(); ++column)
    if (row.whole.Held(column)) row.places[column] = row.whole.Value(column);
  // Emptied because SettleRow looks at `whole` first and would find the old numbers there.
  row.whole = WholeNumbersRow();
}

void PendingNumbers::Put(int row, int column, double value) {
  if (static_cast<size_t>(row) >= rows_.size()) rows_.resize(static_cast<size_t>(row) + 1);
  Row& waiting = rows_[static_cast<size_t>(row)];
  MakePlaces(waiting);
  std::vector<double>& places = waiting.places;
  // Raised before the resize, which uses it: after a row reaching column 9, the next row's first
  // number makes 10 places at once.
  lastColumn_ = std::max(lastColumn_, column);
  // A row written cell by cell grows once, to the widest row so far.
  if (static_cast<size_t>(column) >= places.size()) places.resize(static_cast<size_t>(lastColumn_) + 1, kEmpty);
  places[static_cast<size_t>(column)] = value;
}

void PendingNumbers::PutRow(int row, WholeNumbersRow numbers) {
  // Unheld places at the end are not counted, so lastColumn_ stays at a column that really got a
  // number.
  int last = static_cast<int>(numbers.Size()) - 1;
  while (last >= 0 && !numbers.Held(static_cast<size_t>(last))) --last;
  if (last < 0) return;  // no number: as no Put
  if (static_cast<size_t>(row) < rows_.size() && rows_[static_cast<size_t>(row)].Waiting()) {
    // Put one by one, so that numbers already waiting stay where the new row holds none.
    for (int column = 0; column <= last; ++column)
      if (numbers.Held(static_cast<size_t>(column))) Put(row, column, numbers.Value(static_cast<size_t>(column)));
    return;
  }
  if (static_cast<size_t>(row) >= rows_.size()) rows_.resize(static_cast<size_t>(row) + 1);
  lastColumn_ = std::max(lastColumn_, last);
  rows_[static_cast<size_t>(row)] = Row{{}, std::move(numbers)};
}

void PendingNumbers::SettleRow(platform::Sheet& sheet, int row, int firstColumn, int lastColumn) {
  if (row < 0 || static_cast<size_t>(row) >= rows_.size()) return;
  Row& waiting = rows_[static_cast<size_t>(row)];
  WholeNumbersRow& whole = waiting.whole;
  std::vector<double>& places = waiting.places;
  // One of the two forms is empty, so the larger size is the row's own.
  const int end = std::min(lastColumn + 1, static_cast<int>(std::max(places.size(), whole.Size())));
  for (int column = std::max(firstColumn, 0); column < end; ++column) {
    const size_t at = static_cast<size_t>(column);
    if (whole.Held(at)) {
      WriteNumber(sheet.Cell(row, column), whole.Value(at));
      whole.Clear(at);
      continue;
    }
    // `places` may be the shorter or empty one, so its size is checked before the place is read.
    if (at >= places.size() || IsEmpty(places[at])) continue;
    WriteNumber(sheet.Cell(row, column), places[at]);
    places[at] = kEmpty;
  }
}

void PendingNumbers::Settle(platform::Sheet& sheet, int row, int column) { SettleRow(sheet, row, column, column); }

void PendingNumbers::SettleBlock(platform::Sheet& sheet, const platform::CellRange& block) {
  // Cut to the rows kept here, so a selection far taller than the data costs no more than those
  // rows.
  const int lastRow = std::min(block.lastRow, LastRow());
  for (int row = std::max(block.firstRow, 0); row <= lastRow; ++row)
    SettleRow(sheet, row, block.firstColumn, block.lastColumn);
}

void PendingNumbers::SettleAll(platform::Sheet& sheet) {
  for (int row = 0; row <= LastRow(); ++row) SettleRow(sheet, row, 0, lastColumn_);
  // lastColumn_ stays, so a row put later by single numbers still starts at the widest size
  // reached.
  rows_.clear();
  rows_.shrink_to_fit();
}

}  // namespace tools::compare
