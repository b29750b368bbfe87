// Names and options, opening and closing the cursor, and the framework operations
// of TKORVELTable.
#include "engine/sql/TKORVELTable.h"

#include "engine/base/EnginePaths.h"
#include "engine/base/EngineRelease.h"
#include "engine/sql/DataSetTexts.h"
#include "engine/sql/TKORVELDatabase.h"
#include "engine/sql/TKORVELSession.h"
#include "engine/sql/TableTexts.h"
#include "engine/storage/TDataCursor.h"
#include "platform/dataset/DatabaseError.h"
#include "platform/files/WinPath.h"
#include "platform/text/Gbk.h"

namespace korvel {

using namespace platform;

TKORVELTable::TKORVELTable(TComponent* owner)
    : TKORVELDBDataSet(owner), masterLink_(this), restructureFields_(*this), restructureIndexes_(*this) {
  masterLink_.OnMasterChange = [this](TMasterDataLink&) { MasterChanged(); };
  masterLink_.OnMasterDisable = [this](TMasterDataLink&) { MasterDisabled(); };
}

TKORVELTable::~TKORVELTable() {
  // Closing has to happen here: once the base destructor runs, virtual calls no longer reach this
  // class's DestroyCursor, and the lookup cursor's members are gone.
  MarkDestroying();
  Close();
  masterLink_.SetDataSource(nullptr);
}

std::string TKORVELTable::EngineVersion() const { return IsRelease324() ? "3.24" : "3.12"; }

bool TKORVELTable::InMemory() const { return GbkSameTextIgnoreAsciiCase(DatabaseName(), "Memory"); }

void TKORVELTable::SetExclusive(bool value) {
  // Setting the current value again is accepted even on an open table; only a real change requires
  // it to be closed.
  if (value == exclusive_) return;
  CheckInactive();
  exclusive_ = value;
}

void TKORVELTable::SetReadOnly(bool value) {
  if (value == readOnly_) return;
  CheckInactive();
  readOnly_ = value;
}

void TKORVELTable::SetTableName(const std::string& given) {
  // Converted before the comparison and the path split, so in release 3.24 "C:/x/data.dat" is
  // treated like "C:\x\data.dat".
  const std::string value = IsRelease324() ? ForwardSlashesToBackslashes(given) : given;
  if (value == tableName_) return;
  CheckInactive();
  // A name with a folder part hands the folder (with its '\') to DatabaseName. The
  // whole name goes on: cutting a long path would name another folder or table.
  if (!value.empty() && !InMemory() && ContainsPath(value)) {
    // The folder goes first, so if the database name is refused tableName_ keeps its old value.
    // "C:\x\data.dat" leaves "C:\x\" as the database and "data.dat" as the table.
    SetDatabaseName(ExtractFilePath(value));
    tableName_ = ExtractFileName(value);
  } else {
    tableName_ = value;
  }
  // Reaches DataEvent below, which marks the index and restructure definitions stale, since they
  // described the previous table.
  DataEvent(dePropertyChange);
}

void TKORVELTable::SetMasterSource(TDataSource* source) {
  if (source != nullptr && IsLinkedTo(source)) DatabaseError(dbtext::kCircularDataLink, this);
  masterLink_.SetDataSource(source);
}

void TKORVELTable::CheckTableName() const {
  if (tableName_.empty()) DatabaseError(tbltext::kMissingTableName, this);
}

// --- The cursor ----------------------------------------------------------------------------

std::unique_ptr<TDataCursor> TKORVELTable::TableCursor() {
  TDataDirectory* directory = DatabaseHandle();
  if (directory == nullptr) DatabaseError(dstext::kNoTableHandle, this);
  auto cursor = std::make_unique<TDataCursor>(*directory);
  cursor->SetTableName(tableName_);
  cursor->SetInMemory(InMemory());
  return cursor;
}

// Options and the password callback are set before Open, because opening is when they are needed.
// With open false the caller gets a configured cursor for work on the table's files.
std::unique_ptr<TDataCursor> TKORVELTable::NewCursor(bool exclusive, bool open) {
  std::unique_ptr<TDataCursor> cursor = TableCursor();
  cursor->SetExclusive(exclusive);
  cursor->SetReadOnly(readOnly_);
  cursor->SetPasswordHandler(Database()->Session(), &TKORVELSession::PasswordCallback);
  if (open) cursor->Open();
  return cursor;
}

TDataCursor* TKORVELTable::CreateCursor() {
  CheckTableName();
  // Forces the definitions to be read again, as the table may have changed since they were last
  // filled.
  IndexDefs().SetUpdated(false);
  std::unique_ptr<TDataCursor> cursor = NewCursor(exclusive_, true);
  // Takes over what the engine granted, so GetCanModify refuses edits when the table could only be
  // opened read-only.
  readOnly_ = cursor->ReadOnly();
  // Definitions read while choosing the index come from this cursor.
  openingCursor_ = cursor.get();
  try {
    // For key fields this runs UpdateIndexDefs while Handle() is still null; WithDefinitionCursor
    // then picks openingCursor_ instead of opening a second cursor. An empty name leaves the
    // cursor on its initial index.
    const std::string indexName = IndexNameFor(indexText_, byFields_);
    if (!indexName.empty()) cursor->SetIndexName(indexName);
  } catch (...) {
    // The unique_ptr destroys the cursor as the exception leaves, so the raw pointer must not
    // outlive it.
    openingCursor_ = nullptr;
    throw;
  }
  openingCursor_ = nullptr;
  return cursor.release();
}

void TKORVELTable::DestroyCursor() {
  // The lookup cursor is a clone of the table's cursor, so it goes before its source does.
  FreeLookupCursor();
  TKORVELDBDataSet::DestroyCursor();
}

bool TKORVELTable::GetCanModify() { return TKORVELDBDataSet::GetCanModify() && !readOnly_; }

void TKORVELTable::InternalRefresh() {
  TKORVELDBDataSet::InternalRefresh();
  // The clone is a separate cursor, so refreshing the main one does not cover it; this step
  // belongs to release 3.24 only.
  if (IsRelease324() && lookupCursor_ != nullptr) lookupCursor_->Refresh();
}

void TKORVELTable::DataEvent(TDataEvent event, TField* field, int info) {
  if (event == dePropertyChange) {
    IndexDefs().SetUpdated(false);
    restructureFields_.SetUpdated(false);
    restructureIndexes_.SetUpdated(false);
  }
  TKORVELDBDataSet::DataEvent(event, field, info);
}

}  // namespace korvel
