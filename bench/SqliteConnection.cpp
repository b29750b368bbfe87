/*
 * Wraps SQLite's C interface so that a failed open, prepare, step or direct execution throws. A
 * statement is prepared once, then bound, stepped, read and reset for each use. It borrows the
 * connection's handle, so the connection has to outlive it.
 */
#include "bench/SqliteConnection.h"

#include <sqlite3.h>

#include <stdexcept>

namespace bench {

namespace {

// sqlite3_errmsg describes the connection's latest failure, so call this before anything else uses
// the connection.
[[noreturn]] void Fail(sqlite3* db, std::string_view what) {
  throw std::runtime_error("SQLite: " + std::string(what) + ": " + sqlite3_errmsg(db));
}

}  // namespace

TSqliteStatement::TSqliteStatement(sqlite3* db, std::string_view sql) : db_(db) {
  if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &statement_, nullptr) != SQLITE_OK) {
    Fail(db, sql);
  }
}

TSqliteStatement::~TSqliteStatement() { sqlite3_finalize(statement_); }

void TSqliteStatement::BindInt(int n, int64_t value) { sqlite3_bind_int64(statement_, n, value); }

void TSqliteStatement::BindDouble(int n, double value) { sqlite3_bind_double(statement_, n, value); }

void TSqliteStatement::BindText(int n, std::string_view text) {
  sqlite3_bind_text(statement_, n, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
}

void TSqliteStatement::BindBlob(int n, std::string_view bytes) {
  sqlite3_bind_blob(statement_, n, bytes.data(), static_cast<int>(bytes.size()), SQLITE_STATIC);
}

bool TSqliteStatement::Step() {
  const int result = sqlite3_step(statement_);
  if (result == SQLITE_ROW) {
    return true;
  }
  if (result == SQLITE_DONE) {
    return false;
  }
  Fail(db_, sqlite3_sql(statement_));
}

void TSqliteStatement::Run() {
  Step();
  Reset();
}

// Bound values survive a reset, but views obtained from Text or Blob do not.
void TSqliteStatement::Reset() { sqlite3_reset(statement_); }

int64_t TSqliteStatement::Int(int column) const { return sqlite3_column_int64(statement_, column); }

double TSqliteStatement::Double(int column) const { return sqlite3_column_double(statement_, column); }

// The view points into SQLite's memory and ends with the next step or reset. The length is asked
// for after the text, since converting the value to text can change it; NULL gives an empty view.
std::string_view TSqliteStatement::Text(int column) const {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
  return std::string_view(text == nullptr ? "" : text, static_cast<size_t>(sqlite3_column_bytes(statement_, column)));
}

std::string_view TSqliteStatement::Blob(int column) const {
  const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement_, column));
  return std::string_view(bytes == nullptr ? "" : bytes, static_cast<size_t>(sqlite3_column_bytes(statement_, column)));
}

// The cache budget is cut to whole KiB: 1000000 bytes give 976, set as -976.
TSqliteConnection::TSqliteConnection(const std::string& path, int32_t cacheBytes) {
  if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) {
    Fail(db_, "open " + path);
  }
  // The rollback journal as the suite's own databases use it; no waits on the disk.
  Execute("PRAGMA journal_mode=DELETE");
  Execute("PRAGMA synchronous=OFF");
  // A negative cache size is a budget in KiB.
  Execute("PRAGMA cache_size=-" + std::to_string(cacheBytes / 1024));
}

// sqlite3_close refuses while a statement is unfinalized, so statements have to be destroyed
// first.
TSqliteConnection::~TSqliteConnection() { sqlite3_close(db_); }

// Runs several statements separated by semicolons, as the record table's SQL needs, and drops any
// rows. The copy supplies the terminating zero that sqlite3_exec relies on.
void TSqliteConnection::Execute(std::string_view sql) {
  char* message = nullptr;
  if (sqlite3_exec(db_, std::string(sql).c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    // SQLite allocated the message, so it is copied before being freed and the throw comes last.
    const std::string text = message == nullptr ? "" : message;
    sqlite3_free(message);
    throw std::runtime_error("SQLite: " + std::string(sql) + ": " + text);
  }
}

}  // namespace bench
