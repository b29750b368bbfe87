#pragma once
// How big each workload of the storage benchmark is. Everything follows one number,
// the record count of the main table (200,000 by default), so that a small count
// gives a quick check of the whole program and the default gives the figures.

#include <cstdint>

namespace bench {

struct TBenchSizes {
  int32_t Records = 200000;      // workloads 1 and 9: records appended
  int32_t Lookups = 200000;      // workloads 2 and 9: point look-ups by primary key
  int32_t Ranges = 1000;         // workload 4: key ranges on the primary index
  int32_t RangeLength = 100;     // records per range
  int32_t Modifies = 50000;      // workload 5: changes of the indexed string
  int32_t Deletes = 50000;       // workload 6
  int32_t Memos = 20000;         // workload 7: memo values written and read back
  int32_t MemoMinBytes = 1024;
  int32_t MemoMaxBytes = 8192;
  int32_t TextMemos = 5000;      // workload 13: memos written under a full-text index
  int32_t TextSearches = 500;    // workload 13: one-word searches of that index
  int32_t Units = 2000;          // workload 8: reporting units of the statistics table
  int32_t SubTables = 30;        // sub-tables per unit, one memo each
  int32_t CellTextBytes = 2048;  // about this much cell text per sub-table
  int32_t DataSetRecords = 20000;  // workloads 10-12: records of the dataset table, one memo each
  int32_t FilterToggles = 10000;   // workload 11: filters set, switched on and off again
  int32_t FindKeys = 200000;       // workload 12: key searches in the dataset table
  // Cache memory each side is given, so that neither wins by caching more: SQLite's
  // page cache of its connection, the engine session's record, index-page and
  // blob-block buffers of each table file (which the engine applies per file and per
  // index, so that it holds more than this in all). 8 MiB keeps the engine's peak
  // memory within 50 MiB of SQLite's.
  int32_t CacheBytes = 8 << 20;
};

// The sizes for a main table of `records` records; every other count keeps its
// proportion to the default (at least one of each).
TBenchSizes ScaledSizes(int32_t records);

}  // namespace bench
