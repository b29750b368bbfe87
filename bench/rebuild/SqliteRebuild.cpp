/*
 * Times SQLite adding one sub-table to a wide table by rebuilding it. RunSqliteRebuild fills the
 * old table on one connection and closes it, then starts the clock, copies the database file and
 * rebuilds on a second connection. CreateTable and InsertRow build their SQL from a sub-table
 * count, and CopyRows depends on the column order CreateTable lays down. CheckOf runs after the
 * clock has been read and condenses the rebuilt table into one number.
 */
#include "bench/rebuild/SqliteRebuild.h"

#include <chrono>
#include <filesystem>
#include <vector>

#include "bench/SqliteConnection.h"

namespace bench {
namespace {

// num, unit, then per sub-table tN (and aN for every fifth) and sN, reporter, phone,
// selected: the data table's columns.
std::string CreateTable(const std::string& name, int32_t subTables) {
  std::string sql = "CREATE TABLE " + name + " (num INTEGER PRIMARY KEY, unit TEXT";
  for (int32_t n = 1; n <= subTables; ++n) {
    const std::string number = std::to_string(n);
    sql += ", t" + number + " BLOB";
    if (n % 5 == 0) sql += ", a" + number + " BLOB";
    sql += ", s" + number + " INTEGER";
  }
  return sql + ", reporter TEXT, phone TEXT, selected INTEGER)";
}

// Leaves out every aN, and in datanew the added last sub-table, so those columns stay NULL. With
// 60 sub-tables a row has 2 + 120 + 2 = 124 placeholders; selected is a literal 0.
std::string InsertRow(const std::string& name, int32_t subTables) {
  std::string columns = "num, unit";
  std::string values = "?, ?";
  for (int32_t n = 1; n <= subTables; ++n) {
    columns += ", t" + std::to_string(n) + ", s" + std::to_string(n);
    values += ", ?, ?";
  }
  return "INSERT INTO " + name + " (" + columns + ", reporter, phone, selected) VALUES (" + values + ", ?, ?, 0)";
}

void MakeOldData(TSqliteConnection& db, const TRebuildSize& size) {
  db.Execute(CreateTable("data", size.SubTables));
  db.Execute("BEGIN");
  TSqliteStatement insert(db.Handle(), InsertRow("data", size.SubTables));
  for (int32_t unit = 0; unit < size.Units; ++unit) {
    const std::string name = UnitName(unit);
    std::vector<std::string> texts;
    for (int32_t n = 1; n <= size.SubTables; ++n) texts.push_back(UnitTableText(unit, n));
    const std::string reporter = UnitReporter(unit);
    const std::string phone = UnitPhone(unit);
    int p = 1;
    insert.BindInt(p++, unit);
    insert.BindText(p++, name);
    for (const std::string& text : texts) {
      insert.BindBlob(p++, text);
      insert.BindInt(p++, 9);
    }
    insert.BindText(p++, reporter);
    insert.BindText(p++, phone);
    insert.Run();
  }
  db.Execute("COMMIT");
}

// The copy reads every column of a row by position and binds it into the new table.
void CopyRows(TSqliteConnection& db, const TRebuildSize& size) {
  TSqliteStatement select(db.Handle(), "SELECT * FROM data ORDER BY num");
  TSqliteStatement insert(db.Handle(), InsertRow("datanew", size.SubTables));
  while (select.Step()) {
    // Result columns count from 0 and parameters from 1. For n = 5 the loop reads t5 at column 10,
    // steps over a5 at 11 and reads s5 at 12.
    int in = 0;
    int out = 1;
    insert.BindInt(out++, select.Int(in++));
    insert.BindText(out++, select.Text(in++));
    for (int32_t n = 1; n <= size.SubTables; ++n) {
      insert.BindBlob(out++, select.Blob(in++));
      if (n % 5 == 0) ++in;  // the appendix stays empty in this data
      insert.BindInt(out++, select.Int(in++));
    }
    insert.BindText(out++, select.Text(in++));
    insert.BindText(out++, select.Text(in++));
    insert.Run();
  }
}

uint64_t CheckOf(TSqliteConnection& db, int32_t subTables) {
  std::string sum = "SELECT count(*)";
  // The sum of an all-NULL column is NULL and would turn the whole expression NULL, so the count
  // passed in must cover filled sub-tables only.
  for (int32_t n = 1; n <= subTables; ++n) sum += " + sum(length(t" + std::to_string(n) + "))";
  TSqliteStatement check(db.Handle(), sum + " FROM data");
  check.Step();
  return static_cast<uint64_t>(check.Int(0));
}

}  // namespace

TRebuildResult RunSqliteRebuild(const std::string& folder, const TRebuildSize& size) {
  const std::string path = folder + "/data.db";
  TRebuildResult result;
  {
    TSqliteConnection db(path, 64 << 20);
    MakeOldData(db, size);
  }
  const auto start = std::chrono::steady_clock::now();
  // The connection that wrote the old data has gone out of scope before its file is copied.
  std::filesystem::copy_file(path, folder + "/tmp.db", std::filesystem::copy_options::overwrite_existing);
  {
    TSqliteConnection db(path, 64 << 20);
    db.Execute("BEGIN");
    db.Execute(CreateTable("datanew", size.SubTables + 1));
    CopyRows(db, size);
    // The name data is free only after the drop, so the rename has to come second.
    db.Execute("DROP TABLE data");
    db.Execute("ALTER TABLE datanew RENAME TO data");
    db.Execute("COMMIT");
    result.Milliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    result.Check = CheckOf(db, size.SubTables);
  }
  return result;
}

}  // namespace bench
