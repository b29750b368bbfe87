#pragma once
// The SQL benchmark's data and workloads, the same on both sides: a main table of
// `Records` rows (a unique indexed id, a group number with an index, a value and a
// text) and a table of 1,000 groups indexed on its key; point selects by id, ranges
// ordered by the unindexed value, a grouped sum and count, and a join on the group;
// a join of seven small tables with IN lists, whose result is a partial cross product;
// and a join of that shape over seven tables of about a hundred random rows, most of
// them without an index on the columns the query tests.

#include <cstdint>
#include <string>
#include <vector>

namespace sqlbench {

struct TSizes {
  int32_t Records = 200000;
  int32_t Groups = 1000;
  int32_t PointSelects = 10000;
  int32_t Ranges = 1000;
  int32_t RangeRows = 100;
  int32_t InJoinRuns = 20;
  int32_t WideJoinRuns = 20;
  // Cache memory each side is given, so that neither wins by caching more: SQLite's
  // page cache of its connection, the engine session's record and index-page buffers
  // of each table file.
  int32_t CacheBytes = 64 << 20;
  // For profiling: when not empty, only the workload of this name (point, range,
  // group, join, injoin or widejoin) runs after the load; the others report 0 s.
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

// The join with IN lists: tables t2, t3, t4, t5, t6, t8 and t9 of ten rows, with
// columns a, b, c, d and e suffixed by the table's number and an index on each. Only
// t5 and t9 are joined by a comparison; the others are tied by their own conditions.
constexpr int kInJoinTables[] = {2, 3, 4, 5, 6, 8, 9};
constexpr int kInJoinRows = 10;
inline int32_t InJoinValue(int table, int row, int column) {
  switch (column) {
    case 0: return row;
    case 1: return table == 4 && row == 0 ? 765 : (3 * row + table) % 10;
    case 2: return row % 5;
    case 3: return 7 * row % 10;
    default: return (row + table) % 10;
  }
}
inline std::string InJoinCreate(int table) {
  const std::string n = std::to_string(table);
  return "CREATE TABLE t" + n + " (a" + n + " INTEGER, b" + n + " INTEGER, c" + n + " INTEGER, d" + n + " INTEGER, e" +
         n + " INTEGER)";
}
inline std::string InJoinIndex(int table, int column) {
  const std::string name = std::string(1, static_cast<char>('a' + column)) + std::to_string(table);
  return "CREATE INDEX t" + std::to_string(table) + "_" + name + " ON t" + std::to_string(table) + " (" + name + ")";
}
inline std::string InJoinInsert(int table, int row) {
  std::string values;
  for (int column = 0; column < 5; ++column) {
    values += (column > 0 ? ", " : "") + std::to_string(InJoinValue(table, row, column));
  }
  return "INSERT INTO t" + std::to_string(table) + " VALUES (" + values + ")";
}
inline const char* InJoinQuery() {
  return "SELECT a4, a6, a8, a2, a3, a5, a9 FROM t4, t6, t8, t2, t3, t5, t9 WHERE a3 IN (0, 1, 2, 3, 4, 5) AND b9 IN "
         "(0, 1, 2, 3, 4, 5, 6) AND a2 IN (0, 1, 2, 3, 4) AND c5 = a9 AND d6 IN (0, 1, 2, 3) AND 765 = b4 AND e8 IN "
         "(0, 1, 2, 3)";
}

// The wide join: tables w2, w3, w4, w5, w6, w8 and w9 of 92 to 129 rows, with integer
// columns a to e and a text column x suffixed by the table's number, values below 1000
// drawn from a fixed seed. Only some columns have an index (every column of w2, the
// five of w8 together, one column of w3 to w6, none of w9). The query keeps a few rows
// of each table by its own IN list or constant and joins only w5 and w9, by c5 = a9,
// where no index serves a9: rows 0 to 9 of w5 hold a9 of rows 0 to 9 of w9 in c5, and
// the lists take their values from the first rows of their tables.
struct TWideJoinTable {
  int Number;
  int Rows;
  const char* Indexes;  // the indexed columns, "" for none, "*" for one index over all five
};
constexpr TWideJoinTable kWideJoinTables[] = {{2, 113, "abcde"}, {3, 129, "a"}, {4, 111, "b"}, {5, 110, "c"},
                                               {6, 92, "d"},     {8, 109, "*"}, {9, 98, ""}};
inline int32_t WideJoinRandom(int table, int row, int column) {
  uint64_t x = static_cast<uint64_t>(table) * 1000003u + static_cast<uint64_t>(row) * 8191u +
               static_cast<uint64_t>(column) + 0x9e3779b97f4a7c15u;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9u;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebu;
  return static_cast<int32_t>((x ^ (x >> 31)) % 1000u);
}
inline int32_t WideJoinValue(int table, int row, int column) {
  if (table == 5 && column == 2 && row < 10) return WideJoinRandom(9, row, 0);
  if (table == 4 && column == 1 && row == 0) return 765;
  return WideJoinRandom(table, row, column);
}
inline std::string WideJoinColumn(int table, int column) {
  return std::string(1, static_cast<char>('a' + column)) + std::to_string(table);
}
inline std::string WideJoinCreate(int table) {
  std::string columns;
  for (int column = 0; column < 5; ++column) columns += WideJoinColumn(table, column) + " INTEGER, ";
  return "CREATE TABLE w" + std::to_string(table) + " (" + columns + "x" + std::to_string(table) + " VARCHAR(30))";
}
inline std::vector<std::string> WideJoinIndexes(const TWideJoinTable& table) {
  const std::string name = "w" + std::to_string(table.Number);
  const std::string indexes = table.Indexes;
  if (indexes == "*") {
    std::string columns;
    for (int column : {4, 3, 2, 1, 0}) columns += (columns.empty() ? "" : ", ") + WideJoinColumn(table.Number, column);
    return {"CREATE INDEX " + name + "_all ON " + name + " (" + columns + ")"};
  }
  std::vector<std::string> texts;
  for (char letter : indexes) {
    const std::string column = WideJoinColumn(table.Number, letter - 'a');
    texts.push_back("CREATE INDEX " + name + "_" + column + " ON " + name + " (" + column + ")");
  }
  return texts;
}
inline std::string WideJoinInsert(int table, int row) {
  std::string values;
  for (int column = 0; column < 5; ++column) values += std::to_string(WideJoinValue(table, row, column)) + ", ";
  return "INSERT INTO w" + std::to_string(table) + " VALUES (" + values + "'table " + std::to_string(table) + " row " +
         std::to_string(row + 1) + "')";
}
// `column` IN the values of the first `count` rows of `table`.
inline std::string WideJoinList(int table, int column, int count) {
  std::string values;
  for (int row = 0; row < count; ++row) {
    values += (row > 0 ? "," : "") + std::to_string(WideJoinValue(table, row, column));
  }
  return WideJoinColumn(table, column) + " in (" + values + ")";
}
inline std::string WideJoinQuery() {
  return "SELECT a4, b6, x8, c2, d3, e5, x9 FROM w4, w6, w8, w2, w3, w5, w9 WHERE " + WideJoinList(3, 0, 6) +
         " AND " + WideJoinList(9, 1, 7) + " AND " + WideJoinList(2, 0, 5) + " AND c5=a9 AND " +
         WideJoinList(6, 3, 4) + " AND 765=b4 AND " + WideJoinList(8, 4, 4);
}

// Seconds of each workload, and a checksum of the rows each produced (both sides
// must agree).
struct TTimes {
  double Load = 0, Point = 0, Range = 0, Group = 0, Join = 0, InJoin = 0, WideJoin = 0;
  int64_t PointSum = 0, RangeSum = 0, GroupSum = 0, JoinRows = 0, InJoinRows = 0, WideJoinRows = 0;
};

TTimes RunEngine(const std::string& folder, const TSizes& sizes);
TTimes RunSqlite(const std::string& path, const TSizes& sizes);

}  // namespace sqlbench
