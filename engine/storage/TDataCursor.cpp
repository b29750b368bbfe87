/*
 * Ties a cursor to its directory and session, holds the options it will open with, and turns
 * result codes into errors that name the database and table. The option setters that call
 * RequireClosed refuse an open cursor, so those options stay fixed from open to close. A remote
 * cursor also has a counterpart on the server, requested in the constructor and freed in the
 * destructor. The property getters reach the table's data file only while the cursor is open.
 */
#include "engine/storage/TDataCursor.h"

#include "engine/base/EngineErrors.h"
#include "engine/base/EnginePaths.h"
#include "engine/storage/RemoteRequestCodes.h"
#include "engine/storage/TDataDirectory.h"
#include "engine/storage/TDataFile.h"
#include "engine/storage/TDataSession.h"
#include "engine/storage/TDataTable.h"
#include "engine/storage/TIndexFile.h"
#include "engine/storage/TKeyUndo.h"
#include "engine/storage/TOpenTableDataFile.h"
#include "engine/storage/TOpenTableIndexFile.h"

namespace korvel {

TDataCursor::TDataCursor(TDataDirectory& directory, bool serverCursorExists)
    : directory_(directory), openedOnServer_(serverCursorExists) {
  // When the server cursor already exists, no request goes out and remoteId_ stays 0 until
  // SetRemoteId is called; with 0 the destructor frees nothing on the server.
  if (IsRemote() && !serverCursorExists) CreateRemote();
  stopWords_.sorted = true;
  stopWords_.duplicates = TLanguageStringList::Duplicates::Ignore;
}

TDataCursor::~TDataCursor() {
  try {
    // An exception leaving a destructor would end the program, so a failed close is swallowed and
    // the server cursor below is still freed.
    Close(1);
  } catch (...) {
    // A destructor cannot report; the directory frees the table with itself.
  }
  // Only a remote cursor has a server id; a local one may outlive its directory.
  if (remoteId_ != 0) FreeRemote();
}

bool TDataCursor::IsRemote() const { return directory_.Session().Remote(); }

std::string TDataCursor::GetDatabaseLocation() const { return directory_.GetLocation(); }

int32_t TDataCursor::ProgressPercentStep() const { return directory_.Session().ProgressPercentStep(); }

void TDataCursor::Raise(uint16_t code) const {
  const std::string location = GetDatabaseLocation();
  RaiseErrorWithContext(code, ErrorContext{.database = location, .table = tableName_});
}

void TDataCursor::RaiseIndex(uint16_t code, std::string_view index) const {
  const std::string location = GetDatabaseLocation();
  RaiseErrorWithContext(code, ErrorContext{.database = location, .table = tableName_, .index = index});
}

void TDataCursor::RaiseField(uint16_t code, std::string_view field) const {
  const std::string location = GetDatabaseLocation();
  RaiseErrorWithContext(code, ErrorContext{.database = location, .table = tableName_, .field = field});
}

void TDataCursor::CheckResult(int32_t code) const {
  // Codes arrive with either sign: -8706 and 8706 both raise 8706. Zero means success and returns
  // normally.
  if (code != 0) Raise(static_cast<uint16_t>(code < 0 ? -code : code));
}

void TDataCursor::CheckResult(int32_t code, std::string_view message) const {
  if (code == 0) return;
  const std::string location = GetDatabaseLocation();
  RaiseErrorWithContext(static_cast<uint16_t>(code < 0 ? -code : code),
                        ErrorContext{.database = location, .table = tableName_, .message = message});
}

void TDataCursor::CheckFieldResult(int32_t code, std::string_view field) const {
  if (code != 0) RaiseField(static_cast<uint16_t>(code < 0 ? -code : code), field);
}

// The cast is unchecked and table_ is dereferenced as it is, so callers must first know that the
// cursor is bound to a table, as the getters below do by testing open_.
TDataFile& TDataCursor::DataFile() const { return static_cast<TOpenTableDataFile&>(table_->DataFile()).File(); }

TIndexFile& TDataCursor::IndexFile() const {
  return static_cast<TOpenTableIndexFile&>(table_->IndexFile()).File();
}

// --- Options ---

void TDataCursor::RequireClosed() const {
  // Setters call this before they assign, so a refused change leaves the old value in place.
  if (open_) Raise(KORVEL_TABLEOPEN);
}

void TDataCursor::SetTableName(std::string_view name) {
  RequireClosed();
  std::string bare = ExtractTableName(name, ".DAT");
  if (bare != tableName_) tableName_ = std::move(bare);
}

void TDataCursor::SetExclusive(bool value) {
  RequireClosed();
  exclusive_ = value;
}

void TDataCursor::SetExclusiveShare(bool value) {
  RequireClosed();
  exclusiveShare_ = value;
}

void TDataCursor::SetReadOnly(bool value) {
  RequireClosed();
  readOnly_ = value;
}

void TDataCursor::SetInMemory(bool value) {
  RequireClosed();
  inMemory_ = value;
}

void TDataCursor::SetStatementSource(bool value) {
  RequireClosed();
  statementSource_ = value;
}

void TDataCursor::SetTemporary(bool value) {
  RequireClosed();
  temporary_ = value;
}

void TDataCursor::SetSuppressAutoInc(bool value) {
  // Without an auto-increment field the call is dropped silently and the value is not remembered
  // for later. An unchanged value costs no server request.
  if (!hasAutoInc_ || value == suppressAutoInc_) return;
  if (IsRemote()) {
    BeginRemoteRequest(REQUEST_SUPPRESSAUTOINC);
    WriteRemoteId();
    RemoteRequest().WriteNumber<uint8_t>(value ? 1 : 0);
    RunRemoteRequest();
  }
  // Set last, so that if the request throws, the flag keeps its old value and the same call can be
  // repeated.
  suppressAutoInc_ = value;
}

void TDataCursor::SetPasswordHandler(void* userData, TPasswordHandler handler) {
  passwordUserData_ = userData;
  passwordHandler_ = std::move(handler);
}

bool TDataCursor::CallPasswordHandler() {
  // With no handler set the answer is false, the same as a handler that declines.
  return passwordHandler_ ? passwordHandler_(passwordUserData_, *this) : false;
}

void TDataCursor::SetIndexProgressHook(void* userData, TProgressHook hook) {
  indexProgressUserData_ = userData;
  indexProgressHook_ = std::move(hook);
}

void TDataCursor::SetRestructureProgressHook(void* userData, TProgressHook hook) {
  restructureProgressUserData_ = userData;
  restructureProgressHook_ = std::move(hook);
}

void TDataCursor::SetDataLostHook(void* userData, TDataLostHook hook) {
  // The pointer is stored as given and never freed here, so the caller must keep what it points to
  // valid while the hook can run.
  dataLostUserData_ = userData;
  dataLostHook_ = std::move(hook);
}

// --- Table properties ---

std::string TDataCursor::GetDescription() const {
  if (open_) return DataFile().GetDescription();
  return {};
}

// The open_ test comes first and short-circuits, since a cursor that was never opened has a null
// table_.
bool TDataCursor::IsEncrypted() const { return open_ && DataFile().Encrypted(); }

std::string TDataCursor::GetPassword() const { return open_ ? DataFile().GetPassword() : std::string(); }

}  // namespace korvel
