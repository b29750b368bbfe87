#pragma once
// A thin hold on one SQLite connection and its prepared statements for the
// benchmark's SQLite side: every failure becomes an exception with SQLite's message.

#include <cstdint>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace bench {

class TSqliteStatement {
 public:
  TSqliteStatement(sqlite3* db, std::string_view sql);
  ~TSqliteStatement();
  TSqliteStatement(const TSqliteStatement&) = delete;
  TSqliteStatement& operator=(const TSqliteStatement&) = delete;

  // Parameters are numbered from 1. Text and blob bytes are not copied: the caller
  // keeps them alive until the statement has been stepped.
  void BindInt(int n, int64_t value);
  void BindDouble(int n, double value);
  void BindText(int n, std::string_view text);
  void BindBlob(int n, std::string_view bytes);
  // true while a row is there; false when done.
  bool Step();
  // Steps a statement that returns no row, then resets it for the next use.
  void Run();
  void Reset();

  int64_t Int(int column) const;
  double Double(int column) const;
  std::string_view Text(int column) const;
  std::string_view Blob(int column) const;

 private:
  sqlite3* db_;
  sqlite3_stmt* statement_ = nullptr;
};

class TSqliteConnection {
 public:
  TSqliteConnection(const std::string& path, int32_t cacheBytes);
  ~TSqliteConnection();
  TSqliteConnection(const TSqliteConnection&) = delete;
  TSqliteConnection& operator=(const TSqliteConnection&) = delete;

  void Execute(std::string_view sql);
  sqlite3* Handle() const { return db_; }

 private:
  sqlite3* db_ = nullptr;
};

}  // namespace bench
