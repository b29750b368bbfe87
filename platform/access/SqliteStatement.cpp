/*
 * Wraps SQLite's C calls so that a failure while preparing, binding or stepping becomes a raised
 * error quoting the shown text. A run binds its values, calls Step until it returns false, reads
 * columns only after a Step that returned true, and ends with Rewind or Reset. Those two report a
 * refusal by their result instead of raising, so StatementCache can drop a statement quietly. Bind
 * places count from 1, result columns from 0.
 */
#include "platform/access/SqliteStatement.h"

#include <sqlite3.h>

#include <atomic>

#include "platform/access/AccessError.h"

namespace platform::access {

void RaiseAccessError(std::string_view reason, std::string_view statement) {
  LayerFault fault;
  fault.detail = reason;
  RaiseAccessFault(std::move(fault), reason, statement);
}

void RaiseSqliteError(sqlite3* db, int rc, std::string_view statement) {
  RaiseAccessFault(SqliteFault(db, rc), SqliteReason(db, rc), statement);
}

std::string SqliteReason(sqlite3* db, int rc) {
  // Extended codes carry the primary one in their low byte: SQLITE_BUSY_SNAPSHOT is 517, and 517 &
  // 0xFF gives 5, SQLITE_BUSY, so the variants of a lock get the plain wording too.
  const int primary = rc & 0xFF;
  if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
    return "The database is in use by another program and stayed locked; try again later (database is locked)";
  return db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
}

uint32_t DataVersion(sqlite3* db) {
  unsigned int version = 0;
  if (sqlite3_file_control(db, "main", SQLITE_FCNTL_DATA_VERSION, &version) != SQLITE_OK) return 0;
  return version;
}

SqliteStatement::SqliteStatement(sqlite3* db, std::string_view sql, std::string_view shownText, unsigned prepareFlags)
    : db_(db), shown_(shownText) {
  static std::atomic<uint64_t> lastSerial{0};
  // Counting starts at 1, so a default Version, with serial 0, equals no statement's. The handle's
  // address would not do instead, as SQLite may reuse it after a finalize.
  serial_ = ++lastSerial;
  const char* tail = nullptr;
  const int rc = sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()), prepareFlags, &stmt_, &tail);
  if (rc != SQLITE_OK) RaiseSqliteError(db, rc, shown_);
  // Blank or comment-only text prepares with SQLITE_OK but yields no statement, so the code alone
  // does not show it.
  if (!stmt_) RaiseAccessError("The statement is empty", shown_);
}

SqliteStatement::~SqliteStatement() { sqlite3_finalize(stmt_); }

void SqliteStatement::Check(int rc) {
  if (rc != SQLITE_OK) RaiseSqliteError(db_, rc, shown_);
}

void SqliteStatement::RaiseStepFault(int rc) {
  // Fault and reason are taken before the reset, since later calls on the connection may overwrite
  // its last error. The reset comes before raising, so the failed statement holds no lock while
  // the error travels.
  const LayerFault fault = SqliteFault(db_, rc);
  const std::string reason = SqliteReason(db_, rc);
  sqlite3_reset(stmt_);
  RaiseAccessFault(fault, reason, shown_);
}

SqliteStatement::Version SqliteStatement::CurrentVersion() const {
  // The last argument, 0, reads the counter without clearing it, so versions taken at different
  // times stay comparable.
  return {serial_, sqlite3_stmt_status(stmt_, SQLITE_STMTSTATUS_REPREPARE, 0)};
}

bool SqliteStatement::Step() {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc != SQLITE_DONE) RaiseStepFault(rc);
  return false;
}

bool SqliteStatement::Rewind() {
  // sqlite3_reset repeats the error of a last step that failed; the bindings are then left as they
  // are.
  return sqlite3_reset(stmt_) == SQLITE_OK && sqlite3_clear_bindings(stmt_) == SQLITE_OK;
}

bool SqliteStatement::Reset() { return sqlite3_reset(stmt_) == SQLITE_OK; }

void SqliteStatement::BindNull(int index) { Check(sqlite3_bind_null(stmt_, index)); }
void SqliteStatement::BindInteger(int index, int64_t value) { Check(sqlite3_bind_int64(stmt_, index, value)); }
void SqliteStatement::BindDouble(int index, double value) { Check(sqlite3_bind_double(stmt_, index, value)); }
void SqliteStatement::BindText(int index, std::string_view value, bool kept) {
  Check(sqlite3_bind_text(stmt_, index, value.data(), static_cast<int>(value.size()), kept ? SQLITE_STATIC : SQLITE_TRANSIENT));
}
void SqliteStatement::BindBlob(int index, std::string_view bytes, bool kept) {
  Check(sqlite3_bind_blob(stmt_, index, bytes.data(), static_cast<int>(bytes.size()), kept ? SQLITE_STATIC : SQLITE_TRANSIENT));
}

int SqliteStatement::ColumnCount() const { return sqlite3_column_count(stmt_); }
const char* SqliteStatement::ColumnName(int column) const { return sqlite3_column_name(stmt_, column); }
const char* SqliteStatement::ColumnDeclaredType(int column) const { return sqlite3_column_decltype(stmt_, column); }
const char* SqliteStatement::ColumnTable(int column) const { return sqlite3_column_table_name(stmt_, column); }
const char* SqliteStatement::ColumnOrigin(int column) const { return sqlite3_column_origin_name(stmt_, column); }

namespace {

AccessCell::Kind KindOfType(int type) {
  switch (type) {
    case SQLITE_INTEGER: return AccessCell::Integer;
    case SQLITE_FLOAT: return AccessCell::Real;
    case SQLITE_TEXT: return AccessCell::Text;
    case SQLITE_BLOB: return AccessCell::Blob;
    default: return AccessCell::Null;
  }
}

}  // namespace

AccessCell::Kind SqliteStatement::ColumnKind(int column) const { return KindOfType(sqlite3_column_type(stmt_, column)); }
int64_t SqliteStatement::ColumnInteger(int column) const { return sqlite3_column_int64(stmt_, column); }
double SqliteStatement::ColumnDouble(int column) const { return sqlite3_column_double(stmt_, column); }

std::string SqliteStatement::ColumnBytes(int column) const {
  std::string bytes;
  ColumnBytesInto(column, ColumnKind(column), bytes);
  return bytes;
}

void SqliteStatement::ColumnBytesInto(int column, AccessCell::Kind kind, std::string& bytes) const {
  // The bytes are fetched before their size is asked, because sqlite3_column_text may convert the
  // value and the size must be that of the result. A NULL value or a zero-length blob gives a null
  // pointer, which ends as empty bytes.
  const void* data = kind == AccessCell::Blob ? sqlite3_column_blob(stmt_, column) : sqlite3_column_text(stmt_, column);
  const int size = sqlite3_column_bytes(stmt_, column);
  if (data)
    bytes.assign(static_cast<const char*>(data), static_cast<size_t>(size));
  else
    bytes.clear();
}

void SqliteStatement::ReadCells(std::vector<AccessCell>& cells) const {
  // `cells` must not be longer than the row. A cell's other members keep what an earlier row left,
  // so only the one its kind names may be read.
  for (size_t i = 0; i < cells.size(); ++i) {
    AccessCell& cell = cells[i];
    const int column = static_cast<int>(i);
    cell.kind = ColumnKind(column);
    switch (cell.kind) {
      case AccessCell::Integer: cell.integer = ColumnInteger(column); break;
      case AccessCell::Real: cell.real = ColumnDouble(column); break;
      case AccessCell::Text:
      case AccessCell::Blob: ColumnBytesInto(column, cell.kind, cell.bytes); break;
      default: break;
    }
  }
}

}  // namespace platform::access
