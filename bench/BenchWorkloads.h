#pragma once
// The names of the benchmark's workloads, in the order the report lists them, and
// what one operation of each is. Every write workload runs in two forms, each timed
// and listed on its own: "one by one", where each operation is made durable on its
// own (the engine's exclusive table writes its buffers after it, SQLite commits it as
// a transaction of its own), and "bulk", where all of them form one transaction.
// Workloads 7 and 8 write and then read back, and 9 repeats 1 and 2 on a shared
// table: each of those parts is timed and listed on its own too. Workloads 10 to 12
// read a table with a memo through the engine's dataset components and, on a line
// of its own, through a bare cursor; SQLite runs its statements once for each line.
// Workload 13 writes memos under a full-text index (SQLite: an FTS5 table) in one transaction and then
// searches it for single words; 14 changes the record table's name column so that
// every record is copied into a new table (SQLite: a new table filled by a select).

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

#include "bench/BenchSizes.h"

namespace bench {

// The two parts of a side's run, each in a process of its own so that each has its
// own peak memory: the one-by-one writes with every read workload, then the bulk writes.
enum class TRunPart { OneByOne, Bulk };

// Runs the workloads of one part on a side that has both.
template <typename Side>
void RunPart(Side& side, TRunPart part) {
  if (part == TRunPart::OneByOne) {
    side.RunOneByOne();
  } else {
    side.RunBulk();
  }
}

namespace workload {

inline constexpr std::string_view kAppend = "1 append, one by one";
inline constexpr std::string_view kAppendBulk = "1 append, bulk";
inline constexpr std::string_view kLookup = "2 point look-ups";
inline constexpr std::string_view kIndexWalk = "3 secondary-index walk";
inline constexpr std::string_view kRanges = "4 primary key ranges";
inline constexpr std::string_view kModify = "5 modify indexed string, one by one";
inline constexpr std::string_view kModifyBulk = "5 modify indexed string, bulk";
inline constexpr std::string_view kDelete = "6 delete, one by one";
inline constexpr std::string_view kDeleteBulk = "6 delete, bulk";
inline constexpr std::string_view kMemoWrite = "7 memo write, one by one";
inline constexpr std::string_view kMemoWriteBulk = "7 memo write, bulk";
inline constexpr std::string_view kMemoRead = "7 memo read back";
inline constexpr std::string_view kStatsWrite = "8 statistics write, one by one";
inline constexpr std::string_view kStatsWriteBulk = "8 statistics write, bulk";
inline constexpr std::string_view kStatsRead = "8 statistics read back";
inline constexpr std::string_view kSharedAppend = "9 append, shared";
inline constexpr std::string_view kSharedLookup = "9 point look-ups, shared";
inline constexpr std::string_view kDataSetWalk = "10 walk 3 fields + memo, dataset";
inline constexpr std::string_view kCursorWalk = "10 walk 3 fields + memo, cursor";
inline constexpr std::string_view kDataSetFilter = "11 filter on and off, dataset";
inline constexpr std::string_view kCursorFilter = "11 filter on and off, cursor";
inline constexpr std::string_view kDataSetFindKey = "12 FindKey, dataset";
inline constexpr std::string_view kCursorFindKey = "12 key search, cursor";
inline constexpr std::string_view kTextWrite = "13 memo write under a text index, bulk";
inline constexpr std::string_view kTextSearch = "13 one-word text searches";
inline constexpr std::string_view kRestructure = "14 restructure by copy (longer name)";

// One line of the report and how many operations its workload makes at given sizes.
struct TLine {
  std::string_view Name;
  int64_t (*Operations)(const TBenchSizes& sizes);
};

inline constexpr auto kRecords = [](const TBenchSizes& s) -> int64_t { return s.Records; };
inline constexpr auto kLookups = [](const TBenchSizes& s) -> int64_t { return s.Lookups; };
inline constexpr auto kRangeCount = [](const TBenchSizes& s) -> int64_t { return s.Ranges; };
inline constexpr auto kModifies = [](const TBenchSizes& s) -> int64_t { return s.Modifies; };
inline constexpr auto kDeletes = [](const TBenchSizes& s) -> int64_t { return s.Deletes; };
inline constexpr auto kMemos = [](const TBenchSizes& s) -> int64_t { return s.Memos; };
// A statistics write posts each unit's record and then each of its sub-tables.
inline constexpr auto kStatsPosts = [](const TBenchSizes& s) -> int64_t {
  return static_cast<int64_t>(s.Units) * (1 + s.SubTables);
};
inline constexpr auto kUnits = [](const TBenchSizes& s) -> int64_t { return s.Units; };
inline constexpr auto kDataSetRecords = [](const TBenchSizes& s) -> int64_t { return s.DataSetRecords; };
inline constexpr auto kFilterToggles = [](const TBenchSizes& s) -> int64_t { return s.FilterToggles; };
inline constexpr auto kFindKeys = [](const TBenchSizes& s) -> int64_t { return s.FindKeys; };
inline constexpr auto kTextMemos = [](const TBenchSizes& s) -> int64_t { return s.TextMemos; };
inline constexpr auto kTextSearches = [](const TBenchSizes& s) -> int64_t { return s.TextSearches; };
// The records left after workload 6, copied one by one.
inline constexpr auto kRecordsLeft = [](const TBenchSizes& s) -> int64_t {
  return std::max<int64_t>(s.Records - s.Deletes, 1);
};

inline constexpr std::array<TLine, 26> kAll = {{
    {kAppend, kRecords},          {kAppendBulk, kRecords},      {kLookup, kLookups},
    {kIndexWalk, kRecords},       {kRanges, kRangeCount},       {kModify, kModifies},
    {kModifyBulk, kModifies},     {kDelete, kDeletes},          {kDeleteBulk, kDeletes},
    {kMemoWrite, kMemos},         {kMemoWriteBulk, kMemos},     {kMemoRead, kMemos},
    {kStatsWrite, kStatsPosts},   {kStatsWriteBulk, kStatsPosts}, {kStatsRead, kUnits},
    {kSharedAppend, kRecords},    {kSharedLookup, kLookups},    {kDataSetWalk, kDataSetRecords},
    {kCursorWalk, kDataSetRecords}, {kDataSetFilter, kFilterToggles}, {kCursorFilter, kFilterToggles},
    {kDataSetFindKey, kFindKeys}, {kCursorFindKey, kFindKeys},
    {kTextWrite, kTextMemos},
    {kTextSearch, kTextSearches}, {kRestructure, kRecordsLeft},
}};

// What one operation is on each line, for the report's legend.
inline constexpr std::string_view kOperationLegend =
    "an operation: one record appended, looked up, walked, modified or deleted; one range of keys; "
    "one memo; one statistics post (a unit's record or one sub-table) written, one unit read back; "
    "one record of the dataset table walked, one filter set, switched on, read and off, one key searched; "
    "one search of a word; one record copied by a restructure";

}  // namespace workload

}  // namespace bench
