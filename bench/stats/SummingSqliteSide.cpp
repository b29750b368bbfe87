// The SQLite side of the summing: every typed and computed cell of units 1 to Units as
// a row (unit, table, row, column, hundredths), then the sums of the summary by one
// GROUP BY. Putting the rows in and the query are timed apart.
#include <chrono>

#include "bench/Elapsed.h"
#include "bench/SqliteConnection.h"
#include "bench/stats/SetWorkload.h"

namespace bench {

TSummingResult RunSqliteSumming(const std::string& linuxFolder, const TSetSize& size) {
  TSqliteConnection db(linuxFolder + "/summing.db", 256 << 20);
  db.Execute("PRAGMA journal_mode=OFF");
  db.Execute("PRAGMA synchronous=OFF");
  db.Execute("CREATE TABLE cell (unit INTEGER, tab INTEGER, r INTEGER, c INTEGER, v INTEGER)");
  TSummingResult result;
  auto start = std::chrono::steady_clock::now();
  {
    TSqliteStatement insert(db.Handle(), "INSERT INTO cell VALUES (?, ?, ?, ?, ?)");
    db.Execute("BEGIN");
    for (int unit = 1; unit <= size.Units; ++unit)
      for (int table = 1; table <= size.SubTables; ++table)
        for (int r = 1; r <= kSetRows; ++r)
          for (int c = 1; c <= kSetCols; ++c) {
            const int64_t value = SetCellHundredths(unit, table, r, c);
            if (value == 0) continue;
            insert.BindInt(1, unit);
            insert.BindInt(2, table);
            insert.BindInt(3, r);
            insert.BindInt(4, c);
            insert.BindInt(5, value);
            insert.Run();
          }
    db.Execute("COMMIT");
  }
  result.LoadMilliseconds = MillisecondsSince(start);
  start = std::chrono::steady_clock::now();
  TSqliteStatement query(db.Handle(), "SELECT tab, r, c, SUM(v) FROM cell GROUP BY tab, r, c");
  while (query.Step())
    if (query.Int(3) != 0)
      result.Sums[{static_cast<int>(query.Int(0)), static_cast<int>(query.Int(1)), static_cast<int>(query.Int(2))}] =
          query.Int(3);
  result.Milliseconds = MillisecondsSince(start);
  return result;
}

}  // namespace bench
