// The SQLite side: the same table, every row inserted in one transaction with one
// prepared statement and committed durably (synchronous=FULL), then every row read
// back as text.

#include <chrono>

#include "bench/Elapsed.h"
#include "bench/SqliteConnection.h"
#include "bench/paradox/ParadoxBenchRows.h"

namespace paradoxbench {

TTimes RunSqlite(const std::string& path, int rows) {
  TTimes times;
  bench::TSqliteConnection connection(path, 64 << 20);
  // The commit waits for the disk, as the layer's close does.
  connection.Execute("PRAGMA synchronous=FULL");
  connection.Execute(
      "CREATE TABLE STAN (FCODE TEXT PRIMARY KEY, FMODE TEXT, FNAME TEXT, FTYPE TEXT, FLEN NUMERIC,"
      " FDZ TEXT, FPICT TEXT, AMEMO BLOB, FDefault TEXT)");
  auto start = std::chrono::steady_clock::now();
  {
    connection.Execute("BEGIN");
    bench::TSqliteStatement insert(connection.Handle(), "INSERT INTO STAN VALUES (?,?,?,?,?,?,?,?,?)");
    for (int n = 0; n < rows; ++n) {
      const TStanRow row = MakeRow(n);
      const std::string* texts[] = {&row.Code, &row.Mode, &row.Name, &row.Type, &row.Length,
                                    &row.Codes, &row.Picture, &row.Memo, &row.Default};
      for (int i = 0; i < 9; ++i) insert.BindText(i + 1, *texts[i]);
      insert.Run();
    }
    connection.Execute("COMMIT");
  }
  times.Write = bench::SecondsSince(start);
  start = std::chrono::steady_clock::now();
  bench::TSqliteStatement select(connection.Handle(), "SELECT * FROM STAN ORDER BY FCODE");
  while (select.Step()) {
    ++times.Back.Rows;
    for (int i = 0; i < 9; ++i) times.Back.Bytes += static_cast<int64_t>(select.Text(i).size());
  }
  times.Read = bench::SecondsSince(start);
  return times;
}

}  // namespace paradoxbench
