#pragma once
// PendingNumbers: the numbers written into one sheet of a workbook by row and column
// and not yet made into the sheet's cells. A big table writes about a million numbers;
// as cells of the workbook each would be an object of its own, found by a search and
// taking some two hundred bytes, while here it is eight bytes at its row and column
// index. A number waits until its cell is read or changed another way, or the whole
// workbook is asked for; it then becomes the cell exactly as writing it at once would
// have made it (a new cell in its column's format, an existing one keeping its own).
// Rows and columns count from 0, as the workbook counts them.

#include <cstdint>
#include <vector>

#include "platform/documents/Workbook.h"

namespace tools::compare {

// A cell holding `value` as a number, its text as a number's text is written.
void WriteNumber(platform::SheetCell& cell, double value);

// A row of whole numbers of 32 bits, one place per column from 0; a place not held is
// empty. A big table's rows wait as such: two bytes a number while every number of
// the row fits in 16 bits (most counters are small), four after, and a bit a place.
class WholeNumbersRow {
 public:
  explicit WholeNumbersRow(size_t places = 0) : small_(places, 0), held_(places, false) {}
  // The numbers of `places` places at once, each held where `held` is not 0.
  WholeNumbersRow(const int32_t* values, const uint8_t* held, size_t places);
  size_t Size() const { return held_.size(); }
  bool Held(size_t place) const { return place < held_.size() && held_[place]; }
  // The number of a held place.
  int32_t Value(size_t place) const { return wide_.empty() ? small_[place] : wide_[place]; }
  // Whether any place is held.
  bool Any() const;
  void Set(size_t place, int32_t value);
  void Clear(size_t place) { held_[place] = false; }

 private:
  std::vector<int16_t> small_;  // while every number fits, else empty
  std::vector<int32_t> wide_;   // after one did not
  std::vector<bool> held_;
};

class PendingNumbers {
 public:
  // Whether a number can wait here: a cell inside the largest sheet a spreadsheet
  // holds, and any value but the one bit pattern that marks an empty place.
  static bool Fits(int row, int column, double value);
  // Replaces a waiting number of the cell.
  void Put(int row, int column, double value);
  // A row's numbers at once, in a row that Fits its last place: the same as Put of
  // each number, without a search or a copy when the row waits for none yet.
  void PutRow(int row, WholeNumbersRow numbers);

  // Makes the waiting number of the cell, if any, its cell of `sheet`.
  void Settle(platform::Sheet& sheet, int row, int column);
  // The same for every cell of the block, corners included.
  void SettleBlock(platform::Sheet& sheet, const platform::CellRange& block);
  void SettleAll(platform::Sheet& sheet);

  // The last row and column (from 0) a number was ever put in; -1 before the first.
  int LastRow() const { return static_cast<int>(rows_.size()) - 1; }
  int LastColumn() const { return lastColumn_; }

 private:
  void SettleRow(platform::Sheet& sheet, int row, int firstColumn, int lastColumn);

  // A row waits as numbers put one by one (an empty place holds the marking pattern)
  // or as a row of whole numbers given at once (then `places` is empty).
  struct Row {
    std::vector<double> places;
    WholeNumbersRow whole;
    bool Waiting() const;
  };
  // The row's numbers as places, for a number put into a row given whole.
  static void MakePlaces(Row& row);

  std::vector<Row> rows_;
  int lastColumn_ = -1;
};

}  // namespace tools::compare
