#pragma once
// The sums of one sub-table over the units being summed: an exact sum for every cell of
// the table and of the appendix row, fed with each unit's stored texts as a load would
// read them (cells outside the definition dropped, anything not a number empty).

#include <string_view>
#include <vector>

#include "stats/CellSum.h"
#include "stats/SubTableText.h"

namespace stats {

class SubTableSum {
 public:
  explicit SubTableSum(const SubTableSize& size);

  // Adds one unit's 表N and 附表N.
  void Add(std::string_view tableText, std::string_view appendixText);

  // Puts the sums into a table grid and row 1 of an appendix grid sized as a load sizes
  // them; a sum of zero is an empty cell.
  void WriteInto(TextGrid& tableGrid, TextGrid& appendixGrid) const;

 private:
  void AddTableCells(std::string_view cells);

  SubTableSize size_;
  std::vector<CellSum> cells_;     // row by row
  std::vector<CellSum> appendix_;
};

}  // namespace stats
