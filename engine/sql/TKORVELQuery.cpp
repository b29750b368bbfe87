// The text and parameters, preparing, running and the master link of TKORVELQuery.
#include "engine/sql/TKORVELQuery.h"

#include "engine/base/EKORVELEngineError.h"
#include "engine/base/EngineErrors.h"
#include "engine/base/EnginePaths.h"
#include "engine/base/EngineRelease.h"
#include "engine/sql/DataSetTexts.h"
#include "engine/sql/QueryParamValues.h"
#include "engine/sql/QueryTexts.h"
#include "engine/sql/TKORVELDatabase.h"
#include "engine/sql/TKORVELSession.h"
#include "engine/sql/TQueryStatement.h"
#include "engine/storage/TDataCursor.h"
#include "platform/dataset/DatabaseError.h"
#include "platform/dataset/TField.h"

namespace korvel {

using namespace platform;

TKORVELQuery::TKORVELQuery(TComponent* owner) : TKORVELDBDataSet(owner), dataLink_(*this) {}

// Virtual calls made in a destructor resolve to this class's own overrides, so the cursor and the
// statement are given up here, while the query's members still exist.
TKORVELQuery::~TKORVELQuery() {
  MarkDestroying();
  CloseAndUnprepare();
  dataLink_.SetDataSource(nullptr);
}

// --- Text and parameters -----------------------------------------------------------------

void TKORVELQuery::SetSQL(const std::string& text) {
  // An equal text leaves an open query open and keeps its statement and parameter values.
  if (text == sql_) return;
  CloseAndUnprepare();
  sql_ = text;
  SQLChanged();
}

// Rebuilds processedSql_ and params_ from sql_. With ParamCheck on, "where id = :id" becomes
// "where id = ?" and params_ holds one entry named id.
void TKORVELQuery::SQLChanged() {
  CloseAndUnprepare();
  if (paramCheck_) {
    TParams parsed;
    processedSql_ = parsed.ParseSQL(sql_, true);
    // The old values must be copied before the new list replaces params_. A parameter the new text
    // no longer names disappears with the old list.
    parsed.AssignValues(params_);
    params_ = std::move(parsed);
  } else {
    // Here params_ stays as it was, so its entries must fit the text as written.
    processedSql_ = sql_;
  }
  DataEvent(dePropertyChange);
}

void TKORVELQuery::SetDataSource(TDataSource* source) {
  // A query that is its own master, directly or through a chain, would keep triggering itself, so
  // the link is refused before it is made. Null skips the test and just unlinks.
  if (source != nullptr && IsLinkedTo(source)) DatabaseError(dbtext::kCircularDataLink, this);
  dataLink_.SetDataSource(source);
}

void TKORVELQuery::SetMaxRowCount(int32_t value) {
  maxRowCount_ = value;
  // A statement made later gets the limit from maxRowCount_ in MakeStatement.
  if (statement_ != nullptr) statement_->SetMaxRowCount(value);
}

void TKORVELQuery::SetReadOnly(bool value) {
  if (value == readOnly_) return;
  CheckInactive();
  readOnly_ = value;
}

bool TKORVELQuery::GetCanModify() { return TKORVELDBDataSet::GetCanModify() && !readOnly_; }

// Another database cannot run the statement prepared on this one.
void TKORVELQuery::SetDatabaseName(const std::string& given) {
  // On release 3.24 the comparison uses backslashes: "c:/data" equals a current name "c:\data" and
  // the statement is kept. The base setter still gets the name as given.
  const std::string value = IsRelease324() ? ForwardSlashesToBackslashes(given) : given;
  if (value != DatabaseName()) {
    CheckInactive();
    Unprepare();
  }
  TKORVELDBDataSet::SetDatabaseName(given);
}

// --- Preparing -----------------------------------------------------------------------------

void TKORVELQuery::Prepare() {
  // MakeStatement needs a database handle, so the use is registered first. This flag also keeps
  // the statement alive after Close, because SetUseFlag frees it only with the last use.
  SetUseFlag(ufStatement, true);
  try {
    SetPrepared(true);
  } catch (...) {
    SetUseFlag(ufStatement, false);
    throw;
  }
}

void TKORVELQuery::Unprepare() {
  // This raises while the cursor is open, and the use flag then stays set.
  SetPrepared(false);
  SetUseFlag(ufStatement, false);
}

void TKORVELQuery::CloseAndUnprepare() {
  // The cursor has to go first, because SetPrepared refuses to work while it is open.
  Close();
  Unprepare();
}

void TKORVELQuery::SetPrepared(bool prepare) {
  // Tested before the comparison below, so even a call that would change nothing raises on an open
  // cursor.
  if (IsCursorOpen()) DatabaseError(dbtext::kDataSetOpen, this);
  if (prepare == prepared_) return;
  if (prepare) {
    MakeStatement();
  } else {
    statement_.reset();
  }
  // Reached only when MakeStatement succeeded, so a failed preparation leaves the query
  // unprepared.
  prepared_ = prepare;
}

// The statement is built in a local variable and stored only after the engine accepted the text.
// An error on the way frees it and leaves statement_ empty.
void TKORVELQuery::MakeStatement() {
  if (processedSql_.size() < 2) DatabaseError(qrytext::kNoSQLStatement, this);
  TDataDirectory* database = DatabaseHandle();
  if (database == nullptr) DatabaseError(dstext::kNoTableHandle, this);
  auto statement = std::make_unique<TQueryStatement>(*database);
  statement->RequestLive = requestLive_ ? 1 : 0;
  statement->SetMaxRowCount(maxRowCount_);
  TKORVELSession* session = Database()->Session();
  statement->SetPasswordHandler([session] { return session != nullptr && session->AskPassword(); });
  statement->Prepare(processedSql_);
  statement_ = std::move(statement);
}

// The statement must be gone before the query leaves its database.
void TKORVELQuery::SetUseFlag(int flag, bool on) {
  if (!on && UseFlag(flag)) {
    bool others = false;
    // If ufStatement is set and another flag is cleared, ufStatement counts as a remaining use and
    // the statement survives. With no flag left it is freed before the base class sees the change.
    for (int other = 0; other < kUseFlagCount; ++other) others = others || (other != flag && UseFlag(other));
    if (!others) SetPrepared(false);
  }
  TKORVELDBDataSet::SetUseFlag(flag, on);
}

// --- Running -------------------------------------------------------------------------------

TDataCursor* TKORVELQuery::CreateCursor() {
  if (sql_.empty()) DatabaseError(qrytext::kNoSQLStatement, this);
  // Does nothing when the query is already prepared, so reopening reuses the statement.
  SetPrepared(true);
  // Must precede execution, since the parameter values are handed over with each run.
  if (DataSource() != nullptr) SetParamsFromMaster();
  return ExecuteStatement();
}

TDataCursor* TKORVELQuery::ExecuteStatement() {
  statement_->SetProgressHandler([this](int32_t percent, bool&) {
    bool abortQuery = false;
    if (OnQueryProgress) OnQueryProgress(*this, static_cast<uint16_t>(percent), abortQuery);
  });
  TDataCursor* cursor = nullptr;
  try {
    cursor = ExecuteWithParams();
  } catch (const EKORVELEngineError& error) {
    // The statement may have stopped inside its text: the next open parses it again.
    if (error.ErrorCode == KORVEL_SQLPARSE) Unprepare();
    // Other engine errors leave the statement prepared for another try.
    throw;
  }
  // Only ever switches the flag on: a later writable cursor does not clear it, SetReadOnly(false)
  // does.
  if (cursor != nullptr && cursor->ReadOnly()) readOnly_ = true;
  rowsAffected_ = statement_->RowsAffected;
  executionTime_ = statement_->ExecutionTime;
  return cursor;
}

TDataCursor* TKORVELQuery::ExecuteWithParams() {
  TDataCursor* cursor = nullptr;
  if (params_.Count() == 0) {
    statement_->Execute(cursor);
    return cursor;
  }
  // The statement copies the blob values into its parameters when it binds them.
  struct BlobValuesRelease {
    TQueryStatement& statement;
    // Runs on return and also when building the values or executing raises.
    ~BlobValuesRelease() { statement.ClearBlobValues(); }
  } release{*statement_};
  statement_->ClearBlobValues();
  // Has to stay in scope across Execute, which receives its descriptors and buffer.
  const TQueryParamValues values = BuildQueryParamValues(params_, *statement_, this);
  statement_->Execute(cursor, static_cast<uint16_t>(params_.Count()), values.Descriptors, values.Buffer);
  return cursor;
}

// --- The master ----------------------------------------------------------------------------

void TKORVELQuery::SetParamsFromMaster() {
  TDataSet* master = DataSource() != nullptr ? DataSource()->DataSet() : nullptr;
  if (master == nullptr) return;
  master->FieldDefs().Update();
  for (int i = 0; i < params_.Count(); ++i) {
    TParam& param = params_[i];
    // With id bound by the program and city not, id keeps its value and city takes the master's
    // field "city".
    if (!param.Bound) param.AssignField(*master->FieldByName(param.Name));
  }
}

void TKORVELQuery::RefreshParams() {
  // Controls stay disabled across the close and reopen. Both ways out enable them again to keep
  // the calls paired.
  DisableControls();
  try {
    TDataSet* master = DataSource() != nullptr ? DataSource()->DataSet() : nullptr;
    // With a closed master or one in key entry the query keeps its present rows.
    if (master != nullptr && master->Active() && master->State() != dsSetKey) {
      Close();
      // Opening goes through CreateCursor, which fetches the master's new values.
      Open();
    }
  } catch (...) {
    EnableControls();
    throw;
  }
  EnableControls();
}

void TKORVELQuery::GetDetailLinkFields(std::vector<TField*>& masterFields, std::vector<TField*>& detailFields) {
  masterFields.clear();
  detailFields.clear();
  TDataSet* master = DataSource() != nullptr ? DataSource()->DataSet() : nullptr;
  if (master == nullptr) return;
  for (int i = 0; i < params_.Count(); ++i) {
    TField* masterField = master->FindField(params_[i].Name);
    if (masterField == nullptr) continue;
    masterFields.push_back(masterField);
    // Added only when the query has a field of that name too, so the detail list can be shorter
    // than the master list.
    if (TField* own = FindField(params_[i].Name)) detailFields.push_back(own);
  }
}

}  // namespace korvel
