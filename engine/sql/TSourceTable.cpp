/*
 * Ties a table name in a statement to an open cursor. SetTableName splits the written name into a
 * folder and a bare name; Open then takes a use of that folder's directory from the session and
 * opens the cursor on it. Both names are frozen while the cursor is open. AllocRecordBuffer takes
 * its size from the cursor, so it must follow Open, which empties the buffer.
 */
#include "engine/sql/TSourceTable.h"

#include "engine/base/EnginePaths.h"
#include "engine/base/EngineRelease.h"
#include "engine/base/EngineText.h"
#include "engine/sql/TDataQuery.h"
#include "engine/sql/TQueryStatement.h"
#include "engine/storage/TDataCursor.h"
#include "engine/storage/TDataDirectory.h"
#include "engine/storage/TDataSession.h"
#include "engine/storage/TableFileNames.h"

namespace korvel {
namespace {

// The folder part of a table name: up to and including its last "\" or ":" (whole
// characters, never a GBK trail byte).
std::string DirectoryPart(std::string_view name) {
  size_t end = 0;
  for (size_t at = 0; at < name.size(); at += CharLengthAt(name, at)) {
    // For "C:\data\orders" end becomes 2, 3 and then 8, which gives "C:\data\"; a name without a
    // delimiter gives an empty string.
    if (CharLengthAt(name, at) == 1 && (name[at] == PathDelimiter || name[at] == DriveDelimiter)) end = at + 1;
  }
  return std::string(name.substr(0, end));
}

std::string WithoutTrailingBackslashes(std::string folder) {
  // Repeats until a pass changes nothing, so that a run of trailing delimiters is handled too.
  for (std::string shorter = RemovePathDelimiter(folder); shorter != folder; shorter = RemovePathDelimiter(folder)) {
    folder = shorter;
  }
  return folder;
}

}  // namespace

TSourceTable::TSourceTable(TDataQuery* query) : Query(query) {}

TSourceTable::~TSourceTable() {
  // The cursor was built on Database, so it must go before the directory use is given back.
  Joins.clear();
  Cursor.reset();
  if (Database != nullptr) Database->Session().CloseDirectory(Database, false);
}

bool TSourceTable::CursorOpen() const { return Cursor != nullptr && Cursor->IsOpen(); }

void TSourceTable::SetTableName(std::string_view name) {
  if (CursorOpen() || name == TableName) return;
  const std::string written = IsRelease324() ? ForwardSlashesToBackslashes(name) : std::string(name);
  const std::string bare = ExtractTableName(written, kDataFileExt);
  // InMemory must be set before this call: it is tested first and wins over a path in the name.
  if (InMemory) {
    DatabaseName = "Memory";
  } else if (ContainsPath(written)) {
    DatabaseName = DirectoryPart(written);
    if (IsRelease324()) DatabaseName = WithoutTrailingBackslashes(DatabaseName);
  } else {
    DatabaseName = Query->Statement->Database->Folder();
  }
  TableName = bare;
  if (Alias.empty()) Alias = bare;
}

void TSourceTable::SetAlias(std::string_view name) {
  if (CursorOpen() || name == Alias) return;
  Alias = name;
}

void TSourceTable::Open(bool live) {
  TDataSession& session = Query->Statement->Database->Session();
  // A second Open keeps the use already taken, since the destructor gives back just one.
  if (Database == nullptr) {
    Database = InMemory ? session.OpenDirectory("Memory", "", false) : session.OpenDirectory("", DatabaseName, false);
  }
  Cursor = std::make_unique<TDataCursor>(*Database);
  Cursor->SetTableName(TableName);
  Cursor->SetReadOnly(!live);
  Cursor->SetExclusive(false);
  Cursor->SetInMemory(InMemory != 0);
  Cursor->SetStatementSource(true);
  TQueryStatement* statement = Query->Statement;
  Cursor->SetPasswordHandler(statement, [](void* owner, TDataCursor&) {
    return static_cast<TQueryStatement*>(owner)->CallPasswordHandler();
  });
  try {
    Cursor->Open();
  } catch (...) {
    // The handler holds a bare statement pointer for the opening alone, so the failing path must
    // remove it too.
    Cursor->SetPasswordHandler(nullptr, nullptr);
    throw;
  }
  Cursor->SetPasswordHandler(nullptr, nullptr);
  Cursor->FilterLinks().SetStatementLink(Query->FilterLink);
  RecordBuffer.clear();
}

void TSourceTable::AllocRecordBuffer() {
  RecordBufferSize = Cursor->RecordBufferSize();
  RecordBuffer.assign(RecordBufferSize, 0);
}

void TSourceTable::FreeRecordBuffer() {
  RecordBuffer.clear();
  RecordBufferSize = 0;
}

int16_t TSourceTable::FieldNumber(std::string_view column) const {
  return static_cast<int16_t>(Cursor->GetFieldNumber(column));
}

bool TableNumberLess(const TSourceTable* a, const TSourceTable* b) {
  // The casts put negative numbers last: -1 compares as 65535.
  return static_cast<uint16_t>(a->TableNumber) < static_cast<uint16_t>(b->TableNumber);
}

bool JoinLevelLess(const TSourceTable* a, const TSourceTable* b) { return a->JoinLevel < b->JoinLevel; }

}  // namespace korvel
