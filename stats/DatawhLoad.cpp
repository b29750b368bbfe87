#include "stats/DatawhLoad.h"

#include "stats/DatawhText.h"
#include "stats/SubTableLookRecord.h"
#include "stats/SubTableRecord.h"

namespace stats {

std::vector<int> LoadedColumnWidths(const SubTableLook& table) {
  std::vector<std::string> head = SplitCrLfLines(catline2(table.heads, firstline(table.stubs).size()));
  while (head.back().size() < head.front().size()) head.back() += "  ";
  return ColumnWidthsOfHeadLine(head.back(), table.columns);
}

std::vector<int> loadbb(korvel::TKORVELTable& data, korvel::TKORVELTable& zb, SubTableGrids& grids) {
  my_svld(data, zb, false, grids);
  return LoadedColumnWidths(ReadSubTableLook(zb));
}

}  // namespace stats
