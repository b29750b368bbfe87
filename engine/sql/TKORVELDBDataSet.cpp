/*
 * Keeps a dataset attached to its database component for as long as a use flag is set. OpenCursor
 * sets ufCursor before the base class makes the cursor, and CloseCursor clears it after the cursor
 * is gone, so the cursor is made and destroyed while the dataset is attached. Attach finds the
 * session and database by name; Detach gives the database back to its session.
 */
#include "engine/sql/TKORVELDBDataSet.h"

#include <algorithm>

#include "engine/base/EngineRelease.h"
#include "engine/sql/SessionTexts.h"
#include "engine/sql/TKORVELDatabase.h"
#include "engine/sql/TKORVELSession.h"
#include "engine/sql/TKORVELSessionList.h"
#include "platform/dataset/DatabaseError.h"

namespace korvel {

TKORVELDBDataSet::TKORVELDBDataSet(platform::TComponent* owner) : TKORVELDataSet(owner) { NotifyInserted(); }

TKORVELDBDataSet::~TKORVELDBDataSet() {
  MarkDestroying();
  // Closing has to happen here: from the base destructor, virtual calls would no longer reach this
  // class's CloseCursor, and ufCursor would stay set.
  Close();
  // A flag left set by a failed step must not keep a freed dataset in the list.
  if (database_ != nullptr) {
    useFlags_.reset();
    Detach();
  }
}

void TKORVELDBDataSet::SetDatabaseName(const std::string& given) {
  std::string value = given;
  // Converted before the comparison, so "data/a" equals a stored "data\a" and changes nothing.
  if (IsRelease324()) std::replace(value.begin(), value.end(), '/', '\\');
  if (value == databaseName_) return;
  CheckInactive();
  // A closed dataset can still be attached, for example through ufStatement.
  if (database_ != nullptr) platform::DatabaseError(sesstext::kDatabaseOpen, this);
  databaseName_ = value;
  DataEvent(platform::dePropertyChange);
}

void TKORVELDBDataSet::SetSessionName(const std::string& value) {
  CheckInactive();
  sessionName_ = value;
  DataEvent(platform::dePropertyChange);
}

TDataDirectory* TKORVELDBDataSet::DatabaseHandle() const {
  return database_ != nullptr ? database_->Handle() : nullptr;
}

// --- Attaching ----------------------------------------------------------------------------

void TKORVELDBDataSet::SetUseFlag(int flag, bool on) {
  const auto bit = static_cast<size_t>(flag);
  if (useFlags_.test(bit) == on) return;
  if (on) {
    // Attaching comes before the bit is set: if it throws, no flag claims a database that was not
    // reached.
    if (useFlags_.none()) Attach();
    useFlags_.set(bit);
  } else {
    useFlags_.reset(bit);
    // With ufCursor and ufStatement both set, clearing ufCursor alone keeps the database.
    if (useFlags_.none()) Detach();
  }
}

void TKORVELDBDataSet::Attach() {
  // A database component still in the default session that names this dataset's
  // session moves there first, so that the dataset finds it.
  if (!sessionName_.empty() && !databaseName_.empty() && DefaultSessionComponent != nullptr) {
    TKORVELSession* named = SessionList->FindSession(sessionName_);
    if (named != nullptr && named->FindDatabase(databaseName_) == nullptr) {
      if (TKORVELDatabase* waiting = DefaultSessionComponent->FindDatabase(databaseName_))
        waiting->ResolveSession(true);
    }
  }
  TKORVELSession* session = SessionList->GetSession(sessionName_);
  database_ = session->OpenDatabase(databaseName_, Owner());
  database_->AddDataSet(this);
}

void TKORVELDBDataSet::Detach() {
  TKORVELDatabase* database = database_;
  // Emptied first, so code run by the two calls below already sees the dataset as detached.
  database_ = nullptr;
  database->RemoveDataSet(this);
  if (database->Session() != nullptr) database->Session()->CloseDatabase(database);
}

// --- Opening and closing ----------------------------------------------------------------

void TKORVELDBDataSet::OpenCursor(bool infoQuery) {
  SetUseFlag(ufCursor, true);
  TKORVELDataSet::OpenCursor(infoQuery);
}

void TKORVELDBDataSet::CloseCursor() {
  TKORVELDataSet::CloseCursor();
  SetUseFlag(ufCursor, false);
}

}  // namespace korvel
