// The bare SQLite side of the Access benchmark: prepared statements on the same schema
// (with the layer's collation and functions registered, which its table needs).
// The file is opened for one thread at a time, as the layer opens its files: opened
// with SQLite's default locking, this side paid about a third of its walk's
// instructions for mutexes the layer never takes.

#include <sqlite3.h>

#include <chrono>
#include <stdexcept>
#include <vector>

#include "bench/Elapsed.h"
#include "bench/access/AccessBenchWorkloads.h"
#include "platform/access/JetFunctions.h"

namespace accessbench {
namespace {

class Statement {
 public:
  Statement(sqlite3* db, const char* sql) : db_(db) {
    if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db));
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  bool Step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db_));
    return false;
  }
  void Reset() { sqlite3_reset(stmt_); }
  sqlite3_stmt* operator*() const { return stmt_; }

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

void Exec(sqlite3* db, const char* sql) {
  if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db));
}

// Each workload out of line, as on the layer's side.
[[gnu::noinline]] void SqliteAppend(sqlite3* db, int rows) {
  Exec(db, "BEGIN IMMEDIATE");
  Statement insert(db, "INSERT INTO B (K, V, T) VALUES (?, ?, ?)");
  for (int i = 0; i < rows; ++i) {
    const std::string key = KeyOf(i), text = "text of row " + std::to_string(i);
    sqlite3_bind_text(*insert, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(*insert, 2, i);
    sqlite3_bind_text(*insert, 3, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    insert.Step();
    insert.Reset();
  }
  Exec(db, "COMMIT");
}

[[gnu::noinline]] long long SqliteWalk(sqlite3* db, std::vector<long long>& rowids) {
  long long sum = 0;
  Statement walk(db, "SELECT K, N, V, T, rowid FROM B");
  while (walk.Step()) {
    // The texts themselves are read, as the layer's side reads them, then their sizes.
    const unsigned char* key = sqlite3_column_text(*walk, 0);
    const unsigned char* text = sqlite3_column_text(*walk, 3);
    sum += sqlite3_column_int64(*walk, 1) + sqlite3_column_int64(*walk, 2) + (key ? sqlite3_column_bytes(*walk, 0) : 0) +
           (text ? sqlite3_column_bytes(*walk, 3) : 0);
    rowids.push_back(sqlite3_column_int64(*walk, 4));
  }
  return sum;
}

[[gnu::noinline]] void SqliteEdit(sqlite3* db, const std::vector<long long>& rowids) {
  Exec(db, "BEGIN IMMEDIATE");
  Statement edit(db, "UPDATE B SET V = V + 1 WHERE rowid = ?");
  for (long long rowid : rowids) {
    sqlite3_bind_int64(*edit, 1, rowid);
    edit.Step();
    edit.Reset();
  }
  Exec(db, "COMMIT");
}

[[gnu::noinline]] long long SqliteKeyed(sqlite3* db, int rows) {
  long long sum = 0;
  Statement keyed(db, "SELECT * FROM B WHERE K = ?");
  for (int i = 0; i < rows; ++i) {
    const std::string key = KeyOf((i * 7919) % rows);
    sqlite3_bind_text(*keyed, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    if (keyed.Step()) sum += sqlite3_column_int64(*keyed, 2);
    keyed.Reset();
  }
  return sum;
}

}  // namespace

TTimes RunSqlite(const std::string& file, int rows) {
  TTimes times;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
    throw std::runtime_error("cannot open " + file);
  platform::access::RegisterJetFunctions(db);
  {
    auto start = std::chrono::steady_clock::now();
    SqliteAppend(db, rows);
    times.Append = bench::SecondsSince(start);

    start = std::chrono::steady_clock::now();
    std::vector<long long> rowids;
    times.ReadSum += SqliteWalk(db, rowids);
    times.Walk = bench::SecondsSince(start);

    start = std::chrono::steady_clock::now();
    SqliteEdit(db, rowids);
    times.Edit = bench::SecondsSince(start);

    start = std::chrono::steady_clock::now();
    times.ReadSum += SqliteKeyed(db, rows);
    times.Keyed = bench::SecondsSince(start);
  }
  sqlite3_close(db);
  return times;
}

}  // namespace accessbench
