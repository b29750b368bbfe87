#pragma once
// SqliteStatement: one prepared SQLite statement, finalized when it goes. Errors are
// raised as EAccessError with their fault, SQLite's reason and the statement text the
// program gave (the Jet text, not its translation), so a log shows what the program ran.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/access/AccessColumns.h"

struct sqlite3;
struct sqlite3_stmt;

namespace platform::access {

// Raises EAccessError (AccessError.h) of no known fault: "<reason>\n<statement>" (the
// statement left out when empty).
[[noreturn]] void RaiseAccessError(std::string_view reason, std::string_view statement = {});
// Raises EAccessError for SQLite's failure `rc` on `db`, with its fault.
[[noreturn]] void RaiseSqliteError(sqlite3* db, int rc, std::string_view statement = {});
// The reason SQLite gives for the last failure on `db`, with a plainer word for a
// lock another program holds.
std::string SqliteReason(sqlite3* db, int rc);
// The main file's data version: it changes when this connection sees the file's
// content changed (by itself or, at its next read, by another connection).
uint32_t DataVersion(sqlite3* db);

class SqliteStatement {
 public:
  // Prepares `sql` (SQLite text). `shownText` is what error messages quote.
  // `prepareFlags`: SQLite's SQLITE_PREPARE_* flags (PERSISTENT for a kept statement).
  SqliteStatement(sqlite3* db, std::string_view sql, std::string_view shownText, unsigned prepareFlags = 0);
  ~SqliteStatement();
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;

  sqlite3_stmt* Handle() const { return stmt_; }
  // What the statement's result columns are as of now: a number no other statement of
  // this process has, and how often SQLite prepared it again for a changed schema.
  // Equal versions mean equal columns.
  struct Version {
    uint64_t serial = 0;
    int reprepared = 0;
    bool operator==(const Version&) const = default;
  };
  Version CurrentVersion() const;
  // True when a row is ready, false when the statement is done; raises on failure.
  bool Step();
  // Ready to run again: reset, no values bound. False when SQLite refuses.
  bool Rewind();
  // Ready to run again with the values bound as they are. False when SQLite refuses.
  bool Reset();
  void SetShownText(std::string_view shownText) { shown_.assign(shownText); }

  void BindNull(int index);
  void BindInteger(int index, int64_t value);
  void BindDouble(int index, double value);
  // Texts and blobs are copied unless the caller keeps them until the statement is
  // reset or bound anew (kBytesKept).
  static constexpr bool kBytesKept = true;
  void BindText(int index, std::string_view value, bool kept = false);
  void BindBlob(int index, std::string_view bytes, bool kept = false);

  // The result's columns: how many, what each is called, and for a column read from a
  // table its declared type, table and column (each null for a computed column). The
  // texts are valid until the statement is prepared again or goes.
  int ColumnCount() const;
  const char* ColumnName(int column) const;
  const char* ColumnDeclaredType(int column) const;
  const char* ColumnTable(int column) const;
  const char* ColumnOrigin(int column) const;

  // The current row's values. A column's kind is Null, Integer, Real, Text or Blob.
  AccessCell::Kind ColumnKind(int column) const;
  int64_t ColumnInteger(int column) const;
  double ColumnDouble(int column) const;
  // Text and blob bytes as stored (texts are GBK bytes).
  std::string ColumnBytes(int column) const;
  // The same into `bytes`, for a column whose kind (Text or Blob) the caller asked
  // already.
  void ColumnBytesInto(int column, AccessCell::Kind kind, std::string& bytes) const;
  // The first cells.size() values of the current row, each reusing its cell's room.
  void ReadCells(std::vector<AccessCell>& cells) const;

 private:
  void Check(int rc);
  // Raises the step's failure `rc`, the statement reset (out of line: it is rare).
  [[noreturn, gnu::cold]] void RaiseStepFault(int rc);
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
  std::string shown_;
  uint64_t serial_;
};

}  // namespace platform::access
