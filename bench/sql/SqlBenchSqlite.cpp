// The SQLite side of the SQL benchmark.

#include <sqlite3.h>

#include <chrono>

#include "bench/Elapsed.h"
#include "bench/SqliteConnection.h"
#include "bench/sql/SqlBenchWorkloads.h"

namespace sqlbench {

using bench::SecondsSince;

// Repeats RunEngine's load and workloads over the same generated rows, so that the sums and counts
// of the two sides can be compared. The database file has to be new, since CREATE TABLE fails on a
// table that exists.
TTimes RunSqlite(const std::string& path, const TSizes& sizes) {
  TTimes times;
  bench::TSqliteConnection db(path, sizes.CacheBytes);
  auto start = std::chrono::steady_clock::now();
  db.Execute("CREATE TABLE m (id INTEGER, grp INTEGER, val INTEGER, txt TEXT)");
  db.Execute("CREATE TABLE s (grp INTEGER, name TEXT)");
  // The id gets an index of its own instead of being declared INTEGER PRIMARY KEY, so a point
  // select searches the index and then the table, not the rowid tree alone.
  db.Execute("CREATE UNIQUE INDEX m_id ON m (id)");
  db.Execute("CREATE INDEX m_grp ON m (grp)");
  db.Execute("CREATE INDEX s_grp ON s (grp)");
  db.Execute("BEGIN");
  {
    bench::TSqliteStatement insert(db.Handle(), "INSERT INTO m VALUES (?, ?, ?, ?)");
    for (int32_t id = 1; id <= sizes.Records; ++id) {
      // A named local keeps the text alive until Run has executed the insert.
      const std::string text = TextOf(id);
      insert.BindInt(1, id);
      insert.BindInt(2, GroupOf(id, sizes));
      insert.BindInt(3, ValueOf(id));
      insert.BindText(4, text);
      insert.Run();
    }
    bench::TSqliteStatement group(db.Handle(), "INSERT INTO s VALUES (?, ?)");
    for (int32_t g = 0; g < sizes.Groups; ++g) {
      const std::string text = "group" + std::to_string(g);
      group.BindInt(1, g);
      group.BindText(2, text);
      group.Run();
    }
  }
  // The same texts in the same order as on the engine side, here still inside the one transaction.
  for (int table : kInJoinTables) {
    db.Execute(InJoinCreate(table).c_str());
    for (int column = 0; column < 5; ++column) db.Execute(InJoinIndex(table, column).c_str());
    for (int row = 0; row < kInJoinRows; ++row) db.Execute(InJoinInsert(table, row).c_str());
  }
  for (const TWideJoinTable& table : kWideJoinTables) {
    db.Execute(WideJoinCreate(table.Number).c_str());
    for (const std::string& index : WideJoinIndexes(table)) db.Execute(index.c_str());
    for (int row = 0; row < table.Rows; ++row) db.Execute(WideJoinInsert(table.Number, row).c_str());
  }
  db.Execute("COMMIT");
  times.Load = SecondsSince(start);

  if (sizes.Runs("point")) {
    // Started inside the test, so a skipped workload leaves its field in times untouched.
    // Preparing the statement is timed too.
    start = std::chrono::steady_clock::now();
    bench::TSqliteStatement point(db.Handle(), "SELECT val FROM m WHERE id = ?");
    for (int32_t n = 0; n < sizes.PointSelects; ++n) {
      point.BindInt(1, PointId(n, sizes));
      while (point.Step()) times.PointSum += point.Int(0);
      // SQLite refuses new bindings on a statement that has been stepped and not reset.
      point.Reset();
    }
    times.Point = SecondsSince(start);
  }

  if (sizes.Runs("range")) {
    start = std::chrono::steady_clock::now();
    bench::TSqliteStatement range(db.Handle(), "SELECT id, val FROM m WHERE id >= ? AND id < ? ORDER BY val");
    for (int32_t n = 0; n < sizes.Ranges; ++n) {
      const int32_t first = RangeStart(n, sizes);
      range.BindInt(1, first);
      range.BindInt(2, first + sizes.RangeRows);
      // Restarts with each range, to match the engine side's weighting of an id by its place in
      // the order.
      int64_t row = 0;
      while (range.Step()) times.RangeSum += range.Int(0) * (++row);
      range.Reset();
    }
    times.Range = SecondsSince(start);
  }

  if (sizes.Runs("group")) {
    start = std::chrono::steady_clock::now();
    // Columns count from 0 here, so Int(0), Int(1) and Int(2) are fields 1, 2 and 3 of the
    // engine's result.
    bench::TSqliteStatement group(db.Handle(), "SELECT grp, SUM(val), COUNT(*) FROM m GROUP BY grp");
    while (group.Step()) times.GroupSum += group.Int(0) * 7 + group.Int(1) + group.Int(2);
    times.Group = SecondsSince(start);
  }

  if (sizes.Runs("join")) {
    start = std::chrono::steady_clock::now();
    // Stepping makes SQLite produce each joined row, but no column is read; the row count is what
    // gets compared.
    bench::TSqliteStatement join(db.Handle(), "SELECT m.id, s.name FROM m JOIN s ON m.grp = s.grp");
    while (join.Step()) ++times.JoinRows;
    times.Join = SecondsSince(start);
  }

  if (sizes.Runs("injoin")) {
    start = std::chrono::steady_clock::now();
    bench::TSqliteStatement join(db.Handle(), InJoinQuery());
    for (int32_t run = 0; run < sizes.InJoinRuns; ++run) {
      while (join.Step()) ++times.InJoinRows;
      // Takes the statement back to its start, so that the next run executes the join afresh.
      join.Reset();
    }
    times.InJoin = SecondsSince(start);
  }

  if (sizes.Runs("widejoin")) {
    start = std::chrono::steady_clock::now();
    bench::TSqliteStatement join(db.Handle(), WideJoinQuery().c_str());
    for (int32_t run = 0; run < sizes.WideJoinRuns; ++run) {
      while (join.Step()) ++times.WideJoinRows;
      join.Reset();
    }
    times.WideJoin = SecondsSince(start);
  }
  return times;
}

}  // namespace sqlbench
