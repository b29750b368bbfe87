#pragma once
// The SQL benchmark's data and workloads, the same on both sides: a main table of
// `Records` rows (a unique indexed id, a group number with an index, a value and a
// text) and a table of 1,000 groups indexed on its key; point selects by id, ranges
// ordered by the unindexed value, a grouped sum and count, and a join on the group.

#include <cstdint>
#include <string>

namespace sqlbench {

struct TSizes {
  int32_t Records = 200000;
  int32_t Groups = 1000;
  int32_t PointSelects = 10000;
  int32_t Ranges = 1000;
  int32_t RangeRows = 100;
  // Cache memory each side is given, so that neither wins by caching more: SQLite's
  // page cache of its connection, the engine session's record and index-page buffers
  // of each table file.
  int32_t CacheBytes = 64 << 20;
  // For profiling: when not empty, only the workload of this name (point, range,
  // group or join) runs after the load; the others report 0 s.
  std::string Only;
  bool Runs(const char* workload) const { return Only.empty() || Only == workload; }
};

// The value and the text of main-table row `id` (from 1).
inline int32_t ValueOf(int32_t id) { return static_cast<int32_t>((static_cast<uint32_t>(id) * 2654435761u) % 100000u); }
inline int32_t GroupOf(int32_t id, const TSizes& sizes) { return id % sizes.Groups; }
inline std::string TextOf(int32_t id) { return "row" + std::to_string(id); }
// The first id of range `n`, spread over the table.
inline int32_t RangeStart(int32_t n, const TSizes& sizes) {
  return 1 + static_cast<int32_t>((static_cast<int64_t>(n) * 7919) % (sizes.Records - sizes.RangeRows));
}
inline int32_t PointId(int32_t n, const TSizes& sizes) {
  return 1 + static_cast<int32_t>((static_cast<int64_t>(n) * 104729) % sizes.Records);
}

// Seconds of each workload, and a checksum of the rows each produced (both sides
// must agree).
struct TTimes {
  double Load = 0, Point = 0, Range = 0, Group = 0, Join = 0;
  int64_t PointSum = 0, RangeSum = 0, GroupSum = 0, JoinRows = 0;
};

TTimes RunEngine(const std::string& folder, const TSizes& sizes);
TTimes RunSqlite(const std::string& path, const TSizes& sizes);

}  // namespace sqlbench
