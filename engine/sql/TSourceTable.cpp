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
    if (CharLengthAt(name, at) == 1 && (name[at] == PathDelimiter || name[at] == DriveDelimiter)) end = at + 1;
  }
  return std::string(name.substr(0, end));
}

std::string WithoutTrailingBackslashes(std::string folder) {
  for (std::string shorter = RemovePathDelimiter(folder); shorter != folder; shorter = RemovePathDelimiter(folder)) {
    folder = shorter;
  }
  return folder;
}

}  // namespace

TSourceTable::TSourceTable(TDataQuery* query) : Query(query) {}

TSourceTable::~TSourceTable() {
  Joins.clear();
  Cursor.reset();
  if (Database != nullptr) Database->Session().CloseDirectory(Database, false);
}

bool TSourceTable::CursorOpen() const { return Cursor != nullptr && Cursor->IsOpen(); }

void TSourceTable::SetTableName(std::string_view name) {
  if (CursorOpen() || name == TableName) return;
  const std::string written = IsRelease324() ? ForwardSlashesToBackslashes(name) : std::string(name);
  const std::string bare = ExtractTableName(written, kDataFileExt);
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

bool TableNumberLess(const TSourceTable* a, const TSourceTable* b) {
  return static_cast<uint16_t>(a->TableNumber) < static_cast<uint16_t>(b->TableNumber);
}

bool JoinLevelLess(const TSourceTable* a, const TSourceTable* b) { return a->JoinLevel < b->JoinLevel; }

}  // namespace korvel
