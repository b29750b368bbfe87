// The SQLite side: the typed cells as rows (unit, table, row, column, value) of the
// two report sets, and the computed cells as GROUP BY totals and joins. Only the
// queries are timed; the rows are put in before.
#include <chrono>

#include "bench/SqliteConnection.h"
#include "bench/stats/FormulaWorkload.h"

namespace bench {

namespace {

// Fills the top left rows × cols block of every sub-table, rerunning one prepared statement. The
// loops follow the primary key order (unit, tab, r, c), so each row lands after the last one in
// the WITHOUT ROWID tree.
void InsertCells(TSqliteConnection& db, const char* table, int set, const TFormulaSize& size, int rows, int cols) {
  TSqliteStatement insert(db.Handle(), std::string("INSERT INTO ") + table + " VALUES (?, ?, ?, ?, ?)");
  // One transaction around all rows; otherwise each insert would commit on its own.
  db.Execute("BEGIN");
  for (int unit = 1; unit <= size.Units; ++unit)
    for (int tab = 1; tab <= size.SubTables; ++tab)
      for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c) {
          insert.BindInt(1, unit);
          insert.BindInt(2, tab);
          insert.BindInt(3, r);
          insert.BindInt(4, c);
          insert.BindInt(5, FormulaCellValue(set, unit, tab, r, c));
          insert.Run();
        }
  db.Execute("COMMIT");
}

// Rows of (unit, table, value) or (unit, table, key, value) into the computed cells.
void Collect(TSqliteConnection& db, const std::string& sql, std::vector<TComputedCell>& cells, int row, int col) {
  TSqliteStatement query(db.Handle(), sql);
  while (query.Step()) {
    const int unit = static_cast<int>(query.Int(0)), tab = static_cast<int>(query.Int(1));
    const int key = static_cast<int>(query.Int(2));
    const double value = query.Double(3);
    // A nonzero row or col fixes that coordinate, and 0 means it comes from the query's third
    // column. With row 20 and col 0, a key of 7 gives cell [20,7].
    cells.push_back({{unit, tab, row ? row : key, col ? col : key}, value});
  }
}

}  // namespace

TFormulaResult RunSqliteFormulas(const std::string& folder, const TFormulaSize& size) {
  TSqliteConnection db(folder + "/formula.db", 256 << 20);
  db.Execute("PRAGMA journal_mode=OFF");
  db.Execute("PRAGMA synchronous=OFF");
  for (const char* table : {"cell", "other"})
    db.Execute(std::string("CREATE TABLE ") + table +
               " (unit INTEGER, tab INTEGER, r INTEGER, c INTEGER, v REAL, PRIMARY KEY (unit, tab, r, c))"
               " WITHOUT ROWID");
  InsertCells(db, "cell", 1, size, kTypedRows, kTypedCols);
  // The formulas read only cells [1,1] and [2,2] of the second set, so a 2 × 2 block is enough.
  InsertCells(db, "other", kSecondSet, size, 2, 2);

  TFormulaResult result;
  result.Cells.reserve(static_cast<size_t>(size.Units) * size.SubTables * kComputedCellsPerTable);
  const auto start = std::chrono::steady_clock::now();
  // The row totals are kept because three of the queries below read them; building them counts in
  // the measured time.
  db.Execute("CREATE TEMP TABLE rowsum AS SELECT unit, tab, r, SUM(v) AS s FROM cell GROUP BY unit, tab, r");
  Collect(db, "SELECT unit, tab, c, SUM(v) FROM cell GROUP BY unit, tab, c", result.Cells, kFormulaRows, 0);
  Collect(db, "SELECT unit, tab, r, s FROM rowsum", result.Cells, 0, kFormulaCols);
  // The grand total [20,12] is summed from the 19 row totals. Both coordinates are fixed, so the
  // selected 0 only fills the key's place.
  Collect(db, "SELECT unit, tab, 0, SUM(s) FROM rowsum GROUP BY unit, tab", result.Cells, kFormulaRows,
          kFormulaCols);
  // A row whose total is 0 gets 0 instead of a NULL from the division. A first cell of 250 in a
  // row of 4000 gives 6.25.
  Collect(db,
          "SELECT a.unit, a.tab, a.r, CASE WHEN t.s = 0 THEN 0 ELSE ROUND(100.0 * a.v / t.s, 2) END "
          "FROM cell a JOIN rowsum t ON t.unit = a.unit AND t.tab = a.tab AND t.r = a.r WHERE a.c = 1",
          result.Cells, 0, kFormulaCols - 1);
  // Cell [20,11] adds the unit's own [1,1] to the sum of [2,2] over units 1, 2 and 3, which is one
  // value per sub-table shared by all units.
  Collect(db,
          "SELECT o.unit, o.tab, 0, o.v + l.s FROM other o JOIN "
          "(SELECT tab, SUM(v) AS s FROM other WHERE unit IN (1, 2, 3) AND r = 2 AND c = 2 GROUP BY tab) l "
          "ON l.tab = o.tab WHERE o.r = 1 AND o.c = 1",
          result.Cells, kFormulaRows, kFormulaCols - 1);
  result.Milliseconds =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  return result;
}

}  // namespace bench
