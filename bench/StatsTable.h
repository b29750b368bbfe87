#pragma once
// The statistics data table of workload 8 as the statistics-summary program keeps
// it: one record per reporting unit, with the unit number (primary unique index),
// its name, per sub-table N a memo "表N" of cell text and a status word "表N标志",
// then reporter, telephone and selection flag. Both sides write the same values.

#include <cstdint>
#include <string>

namespace bench {

// The status a save with at least one non-empty cell gives a sub-table.
constexpr int32_t kStatsSavedStatus = 9;

// The plain fields of one unit's record (GBK texts).
struct TStatsUnit {
  std::string Name;      // at most 32 bytes
  std::string Reporter;  // at most 8 bytes
  std::string Phone;     // at most 16 bytes
};

TStatsUnit StatsUnitFields(int32_t unit);

// Field names of the engine's table (GBK).
std::string StatsFieldName(const char* utf8Name);
std::string StatsTableFieldName(int32_t subTable);
std::string StatsStatusFieldName(int32_t subTable);

}  // namespace bench
