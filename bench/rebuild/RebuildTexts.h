#pragma once
// The data both sides of the rebuild benchmark start from: every unit's name,
// reporter and telephone and the table text of each of its sub-tables (GBK bytes,
// some with the FF FE remark), the same on both sides.

#include <cstdint>
#include <string>

namespace bench {

struct TRebuildSize {
  int32_t Units = 2000;
  int32_t SubTables = 60;
};

std::string UnitName(int32_t unit);
std::string UnitReporter(int32_t unit);
std::string UnitPhone(int32_t unit);
// The table text of sub-table `subTable` (from 1) of a unit: ten rows of six cells.
std::string UnitTableText(int32_t unit, int32_t subTable);

}  // namespace bench
