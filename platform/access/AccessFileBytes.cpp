/*
 * Reads the file of an open database through SQLite's own file methods, and lets an object keep
 * that file locked exclusively for its lifetime. ReadDatabaseBytes only gathers what
 * ReadDatabasePieces hands out, which locks through BeginAndLock and then loops in
 * ReadThroughHandle. The exclusive hold uses BeginAndLock too, but needs a connection with no open
 * transaction, since SQLite refuses a BEGIN inside another.
 */
#include "platform/access/AccessFileBytes.h"

#include <sqlite3.h>

#include <algorithm>

#include "platform/access/AccessError.h"
#include "platform/access/SqliteStatement.h"
#include "platform/access/TADOConnection.h"

namespace platform::access {
namespace {

void RunBytesStatement(sqlite3* db, const char* sql) {
  SqliteStatement statement(db, sql, "");
  while (statement.Step()) {
  }
}

// Begins a transaction with `begin` and reads the schema, which takes the file lock the
// transaction asks for; a failure rolls the transaction back.
void BeginAndLock(sqlite3* db, const char* begin) {
  // Outside the try: when BEGIN itself fails, there is no transaction to roll back.
  RunBytesStatement(db, begin);
  try {
    // A plain BEGIN takes no lock until the first read, and the raw xRead calls later take none
    // themselves.
    RunBytesStatement(db, "SELECT count(*) FROM sqlite_master");
  } catch (...) {
    RunBytesStatement(db, "ROLLBACK");
    throw;
  }
}

[[noreturn]] void RefuseRead(const std::string& shownName) {
  RaiseAccessFault({FaultKind::Unreadable, shownName, {}, {}, {}, 0, "cannot be read."},
                   "The file '" + shownName + "' cannot be read.");
}

bool ReadThroughHandle(sqlite3* db, const std::string& shownName, const DatabasePieceTaker& take) {
  sqlite3_file* file = nullptr;
  if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || file == nullptr ||
      file->pMethods == nullptr)
    RefuseRead(shownName);
  sqlite3_int64 size = 0;
  if (file->pMethods->xFileSize(file, &size) != SQLITE_OK) RefuseRead(shownName);
  constexpr sqlite3_int64 kPiece = 1 << 20;
  std::string piece;
  for (sqlite3_int64 at = 0; at < size; at += kPiece) {
    // A file of 2.5 MiB comes as pieces of 1,048,576, 1,048,576 and 524,288 bytes.
    const int amount = static_cast<int>(std::min(kPiece, size - at));
    piece.resize(static_cast<size_t>(amount));
    if (file->pMethods->xRead(file, piece.data(), amount, at) != SQLITE_OK) RefuseRead(shownName);
    // The next round overwrites `piece`, so the view is good only during the call.
    if (!take(piece, at + amount, size)) return false;
  }
  return true;
}

}  // namespace

std::string ReadDatabaseBytes(TADOConnection& connection) {
  std::string bytes;
  ReadDatabasePieces(connection, [&bytes](std::string_view piece, int64_t, int64_t size) {
    if (bytes.empty()) bytes.reserve(static_cast<size_t>(size));
    bytes.append(piece);
    return true;
  });
  return bytes;
}

bool ReadDatabasePieces(TADOConnection& connection, const DatabasePieceTaker& take) {
  sqlite3* db = connection.Handle();
  // A transaction the caller has open already is used as it stands and left open.
  const bool ownTransaction = sqlite3_get_autocommit(db) != 0;
  // The shared lock keeps every writer out while the pieces are read.
  if (ownTransaction) BeginAndLock(db, "BEGIN");
  bool whole = false;
  try {
    whole = ReadThroughHandle(db, connection.FileName(), take);
  } catch (...) {
    if (ownTransaction) RunBytesStatement(db, "ROLLBACK");
    throw;
  }
  // A stop by `take` also passes here, so the lock ends before the return.
  if (ownTransaction) RunBytesStatement(db, "COMMIT");
  return whole;
}

TExclusiveDatabaseHold::TExclusiveDatabaseHold(TADOConnection& connection) : connection_(connection) {
  BeginAndLock(connection.Handle(), "BEGIN EXCLUSIVE");
}

TExclusiveDatabaseHold::~TExclusiveDatabaseHold() {
  try {
    // The connection may have been closed or its transaction ended meanwhile, leaving nothing to
    // roll back.
    if (connection_.Connected() && sqlite3_get_autocommit(connection_.Handle()) == 0)
      RunBytesStatement(connection_.Handle(), "ROLLBACK");
  } catch (...) {
    // Closing the connection ends the hold as well.
  }
}

}  // namespace platform::access
