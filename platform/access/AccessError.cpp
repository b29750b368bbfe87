/*
 * Turns SQLite failures into faults a program can act on without reading the message. SqliteFault
 * takes SQLite's reason and first looks for a fault noted under the same text by
 * NoteFunctionFault; otherwise it works out the kind, table and field from the code and the
 * wording. RaiseAccessFault throws the finished fault. The note is kept per thread, so noting and
 * reading have to happen on the same one.
 */
#include "platform/access/AccessError.h"

#include <sqlite3.h>

#include "platform/files/WinPath.h"
#include "platform/text/Gbk.h"

namespace platform::access {
namespace {

struct NotedFault {
  LayerFault fault;
  std::string message;
};

// Holds a single fault; a later note replaces it.
thread_local NotedFault noted;

// The fault a Jet function noted for `reason`, taken once.
bool TakeNotedFault(const std::string& reason, LayerFault& fault) {
  const bool matches = !noted.message.empty() && noted.message == reason;
  if (matches) fault = std::move(noted.fault);
  // Cleared even without a match, so an old note cannot attach itself to a later failure with the
  // same text.
  noted = {};
  return matches;
}

// "T.C, T.D" (SQLite's list of columns) -> table T, fields "C、D"; "C" -> field C.
void NameConstraintColumns(std::string_view list, LayerFault& fault) {
  while (!list.empty()) {
    const size_t comma = list.find(", ");
    std::string_view column = list.substr(0, comma);
    const size_t dot = column.find('.');
    if (dot != std::string_view::npos) {
      if (fault.table.empty()) fault.table = column.substr(0, dot);
      column.remove_prefix(dot + 1);
    }
    if (!fault.field.empty()) fault.field += Gbk("、");
    fault.field += column;
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 2);
  }
}

FaultKind PrimaryKind(int rc) {
  // The low byte is the primary code: SQLITE_BUSY_SNAPSHOT, 517, masks to 5, which is SQLITE_BUSY.
  switch (rc & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return FaultKind::InUse;
    case SQLITE_CORRUPT: return FaultKind::Damaged;
    case SQLITE_NOTADB: return FaultKind::NotSuiteFile;
    case SQLITE_CANTOPEN: return FaultKind::FileMissing;
    case SQLITE_FULL:
    case SQLITE_READONLY: return FaultKind::WriteFailed;
    default: return FaultKind::Unknown;
  }
}

}  // namespace

void RaiseAccessFault(LayerFault fault, std::string_view message, std::string_view statement) {
  std::string text(message);
  if (!statement.empty()) text.append("\n").append(statement);
  throw EAccessError(text, std::move(fault));
}

LayerFault SqliteFault(sqlite3* db, int rc) {
  // The connection keeps only its latest error, so this has to run before another call on `db`
  // replaces it.
  const std::string reason = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  LayerFault fault;
  if (!TakeNotedFault(reason, fault)) {
    fault.kind = PrimaryKind(rc);
    constexpr std::string_view kNoTable = "no such table: ", kNoColumn = "no such column: ";
    if ((rc & 0xFF) == SQLITE_CONSTRAINT) {
      const size_t failed = reason.find("constraint failed: ");
      // `rc` may be just the primary code, which does not tell a unique key from other
      // constraints, so the connection is asked.
      const int extended = db ? sqlite3_extended_errcode(db) : rc;
      const bool unique = extended == SQLITE_CONSTRAINT_UNIQUE || extended == SQLITE_CONSTRAINT_PRIMARYKEY;
      if (unique) fault.kind = FaultKind::Duplicate;
      // 19 is the length of "constraint failed: ", leaving the list of columns.
      if (failed != std::string::npos) NameConstraintColumns(std::string_view(reason).substr(failed + 19), fault);
    } else if (reason.starts_with(kNoTable)) {
      fault.kind = FaultKind::MissingTable;
      fault.table = reason.substr(kNoTable.size());
    } else if (reason.starts_with(kNoColumn)) {
      fault.kind = FaultKind::OtherLayout;
      NameConstraintColumns(std::string_view(reason).substr(kNoColumn.size()), fault);
    }
  }
  const char* file = db ? sqlite3_db_filename(db, "main") : nullptr;
  // A file already named by a noted fault is kept; an in-memory database has an empty name and
  // adds none.
  if (fault.file.empty() && file && *file) fault.file = LinuxPathToWin(file);
  fault.detail = reason;
  return fault;
}

std::string TooSmallText(std::string_view tableDotColumn) {
  return "The field '" + std::string(tableDotColumn) +
         "' is too small to accept the amount of data you attempted to add. Try inserting or pasting less data.";
}

LayerFault TooLongFault(std::string_view tableDotColumn, int width) {
  LayerFault fault;
  fault.kind = FaultKind::TooLong;
  const size_t dot = tableDotColumn.find('.');
  // "T.C" gives table T and field C; without a dot the table is empty and the whole text is the
  // field.
  fault.table = tableDotColumn.substr(0, dot == std::string_view::npos ? 0 : dot);
  fault.field = dot == std::string_view::npos ? tableDotColumn : tableDotColumn.substr(dot + 1);
  fault.width = width;
  fault.detail = TooSmallText(tableDotColumn);
  return fault;
}

// `message` must equal the text SQLite will report, or TakeNotedFault drops the note.
void NoteFunctionFault(LayerFault fault, std::string message) { noted = {std::move(fault), std::move(message)}; }

}  // namespace platform::access
