#pragma once
// PendingNumbers: the numbers written into one sheet of a workbook by row and column
// and not yet made into the sheet's cells. A big table writes about a million numbers;
// as cells of the workbook each would be an object of its own, found by a search and
// taking some two hundred bytes, while here it is eight bytes at its row and column
// index. A number waits until its cell is read or changed another way, or the whole
// workbook is asked for; it then becomes the cell exactly as writing it at once would
// have made it (a new cell in its column's format, an existing one keeping its own).
// Rows and columns count from 0, as the workbook counts them.

#include <vector>

#include "platform/Workbook.h"

namespace tools::compare {

// A cell holding `value` as a number, its text as a number's text is written.
void WriteNumber(platform::SheetCell& cell, double value);

class PendingNumbers {
 public:
  // Whether a number can wait here: a cell inside the largest sheet a spreadsheet
  // holds, and any value but the one bit pattern that marks an empty place.
  static bool Fits(int row, int column, double value);
  // Replaces a waiting number of the cell.
  void Put(int row, int column, double value);
  // The mark of an empty place in a row given whole.
  static double EmptyPlace();
  static bool IsEmptyPlace(double place);
  // A row's numbers at once, one place per column from 0, each number one that Fits:
  // the same as Put of each number, without a search or a copy when the row waits
  // for none yet.
  void PutRow(int row, std::vector<double> places);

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

  std::vector<std::vector<double>> rows_;  // an empty place holds the marking pattern
  int lastColumn_ = -1;
};

}  // namespace tools::compare
