/*
 * Fills the grids through my_svld, then derives the column widths from the head text of the same
 * `zb`. The stub width sets how many leading bytes catline2 takes off the head lines, and the last
 * line left goes to ColumnWidthsOfHeadLine.
 */
#include "stats/DatawhLoad.h"

#include "stats/DatawhText.h"
#include "stats/SubTableLookRecord.h"
#include "stats/SubTableRecord.h"

namespace stats {

bool HasStubRows(const std::string& stubs) {
  const size_t lineEnd = stubs.find("\r\n");
  return lineEnd != std::string::npos && lineEnd + 2 < stubs.size();
}

size_t StubWidthOf(const SubTableLook& table) {
  if (HasStubRows(table.stubs)) return firstline(table.stubs).size();
  // Asking for 0 rows is enough, since just the first line is measured: 4 blanks and the two-byte
  // "┌" make 6 bytes.
  return firstline(NumberedStubs(0, DatawhLayout::kRowNumberDigits)).size();
}

std::vector<int> LoadedColumnWidths(const SubTableLook& table) {
  std::vector<std::string> head = SplitCrLfLines(catline2(table.heads, StubWidthOf(table)));
  while (head.back().size() < head.front().size()) head.back() += "  ";
  return ColumnWidthsOfHeadLine(head.back(), table.columns);
}

std::vector<int> loadbb(korvel::TKORVELTable& data, korvel::TKORVELTable& zb, SubTableGrids& grids) {
  my_svld(data, zb, false, grids);
  return LoadedColumnWidths(ReadSubTableLook(zb));
}

}  // namespace stats
