/*
 * Connects a named database to a directory of the storage engine and passes transactions on to it.
 * Opening first settles which session the object belongs to, then borrows a directory another
 * shared database has open or opens its own under the session's lock. The directory_ pointer is
 * the connected state: the setters that would change what is opened refuse while it is set.
 * Closing first closes the attached datasets, then gives the directory back unless it was
 * borrowed. A name is checked for duplicates when it is set and again whenever the session is
 * resolved.
 */
#include "engine/sql/TKORVELDatabase.h"

#include <algorithm>

#include "engine/base/EnginePaths.h"
#include "engine/base/EngineRelease.h"
#include "engine/sql/SessionTexts.h"
#include "engine/sql/TKORVELDBDataSet.h"
#include "engine/sql/TKORVELSession.h"
#include "engine/sql/TKORVELSessionList.h"
#include "engine/storage/TDataDirectory.h"
#include "engine/storage/TDataSession.h"
#include "platform/dataset/DatabaseError.h"
#include "platform/text/Gbk.h"

namespace korvel {

bool IsPathLikeName(std::string_view name) {
  for (size_t i = 0; i < name.size(); ++i) {
    // Plain char may be signed, and then lead bytes from 0x81 up would come out negative.
    const auto byte = static_cast<unsigned char>(name[i]);
    // The second byte of a GBK character can be 0x5C, the code of '\'. Skipping it keeps the pair
    // 0x81 0x5C from being taken for a path.
    if (platform::IsGbkLeadByte(byte)) ++i;
    else if (byte == ':' || byte == '\\') return true;
  }
  return false;
}

TKORVELDatabase::TKORVELDatabase(platform::TComponent* owner) : platform::TComponent(owner) {
  auto* ownerSession = dynamic_cast<TKORVELSession*>(owner);
  // An owner that is no session, or no owner at all, leads to the default session, which must
  // exist by then because it is used at once.
  session_ = ownerSession != nullptr ? ownerSession : DefaultSessionComponent;
  sessionName_ = session_->SessionName();
  session_->AddDatabase(this);
  NotifyInserted();
}

TKORVELDatabase::~TKORVELDatabase() {
  MarkDestroying();
  // Close reaches the engine through session_, so it comes before the database leaves its session.
  Close();
  if (session_ != nullptr) session_->RemoveDatabase(this);
}

std::string TKORVELDatabase::EngineVersion() const { return IsRelease324() ? "3.24" : "3.12"; }

void TKORVELDatabase::SetConnected(bool value) {
  if (value) Open();
  else Close();
}

// --- Connecting -------------------------------------------------------------------------

void TKORVELDatabase::Open() {
  if (Connected()) return;
  if (BeforeConnect) BeforeConnect(*this);
  if (databaseName_.empty() && !temporary_) platform::DatabaseError(sesstext::kDatabaseNameMissing);
  // May replace session_, so the search for a shared directory and the lock come after it.
  ResolveSession(true);
  if (handleShared_) {
    if (TDataDirectory* shared = session_->FindSharedDirectory(databaseName_)) {
      directory_ = shared;
      // Marks the directory as belonging to another database object, so Close only forgets it.
      borrowedHandle_ = true;
      return;
    }
  }
  session_->EnterLock();
  try {
    OpenEngineDatabase();
  } catch (...) {
    session_->LeaveLock();
    throw;
  }
  session_->LeaveLock();
}

void TKORVELDatabase::OpenEngineDatabase() {
  TDataSession* engine = session_->Handle();
  if (engine == nullptr) return;
  // Names and folders go to the engine whole: cutting a long path would name another
  // folder.
  if (engine->Remote()) {
    // A remote session knows the database by its remote name alone; the local folder plays no
    // part.
    directory_ = engine->OpenDirectory(StripPathDelimiters(platform::TrimText(remoteDatabase_)), std::string(), false);
  } else {
    // SetDatabaseName lets only temporary databases have a path as name. For a name such as
    // C:\data the engine gets an empty name and finds the database by folder_.
    const std::string name = IsPathLikeName(databaseName_) ? std::string() : databaseName_;
    directory_ = engine->OpenDirectory(name, folder_, false);
  }
}

void TKORVELDatabase::Close() {
  if (!Connected()) return;
  // The datasets hand the database back to its session as they close; while closing
  // it the session must neither free nor close it again.
  closing_ = true;
  try {
    // The list shrinks while it is worked through, so the last entry is fetched anew each time
    // instead of iterating. Removing the dataset afterwards makes sure that each round takes one
    // away.
    while (!dataSets_.empty()) {
      TKORVELDBDataSet* last = dataSets_.back();
      last->CloseAndUnprepare();
      // A dataset that did not detach while closing is detached here.
      RemoveDataSet(last);
    }
  } catch (...) {
    // After a failure the database stays connected with the datasets that are left, and Close can
    // be called again.
    closing_ = false;
    throw;
  }
  closing_ = false;
  if (borrowedHandle_) {
    borrowedHandle_ = false;
  } else if (session_ != nullptr && session_->Handle() != nullptr) {
    session_->Handle()->CloseDirectory(directory_, false);
  }
  directory_ = nullptr;
  userCount_ = 0;
}

void TKORVELDatabase::AddDataSet(TKORVELDBDataSet* dataSet) { dataSets_.push_back(dataSet); }

void TKORVELDatabase::RemoveDataSet(TKORVELDBDataSet* dataSet) {
  // Keeps the order of the others and does nothing for a dataset that is not in the list, which
  // Close relies on.
  dataSets_.erase(std::remove(dataSets_.begin(), dataSets_.end(), dataSet), dataSets_.end());
}

void TKORVELDatabase::SessionRemoved() {
  // Closing needs the old session's engine handle, so it comes before the change of session.
  Close();
  session_->RemoveDatabase(this);
  // When the default session itself is going, there is nothing to fall back on and session_
  // becomes null.
  session_ = session_ == DefaultSessionComponent ? nullptr : DefaultSessionComponent;
  sessionName_.clear();
  if (session_ != nullptr) session_->AddDatabase(this);
}

// --- Names ------------------------------------------------------------------------------

void TKORVELDatabase::CheckClosed() const {
  if (Connected()) platform::DatabaseError(sesstext::kDatabaseOpen);
}

namespace {

// Release 3.24 takes '/' in database names and folders for '\'.
std::string ReleaseFolderForm(std::string value) {
  if (IsRelease324()) std::replace(value.begin(), value.end(), '/', '\\');
  return value;
}

}  // namespace

void TKORVELDatabase::SetDatabaseName(const std::string& given) {
  // The checks see the converted form: in release 3.24 "a/b" becomes "a\b" and is refused as a
  // path unless the database is temporary.
  const std::string value = ReleaseFolderForm(given);
  if (value == databaseName_) return;
  CheckClosed();
  if (!temporary_ && IsPathLikeName(value)) platform::DatabaseErrorFmt(sesstext::kDatabaseNameInvalid, {value});
  // Checked before the assignment, so a refused name leaves the old one in place.
  CheckDuplicate(value);
  databaseName_ = value;
}

void TKORVELDatabase::SetDirectory(const std::string& value) {
  CheckClosed();
  folder_ = ReleaseFolderForm(value);
}

void TKORVELDatabase::SetRemoteDatabase(const std::string& value) {
  CheckClosed();
  remoteDatabase_ = ReleaseFolderForm(value);
  // Release 3.24 cleans the name here, so RemoteDatabase() already returns it trimmed; otherwise
  // that is done only on opening.
  if (IsRelease324()) remoteDatabase_ = StripPathDelimiters(platform::TrimText(remoteDatabase_));
}

void TKORVELDatabase::SetSessionName(const std::string& value) {
  CheckClosed();
  if (value == sessionName_) return;
  sessionName_ = value;
  // A name that no session has yet is accepted and the old session kept for now. Open resolves the
  // name again.
  ResolveSession(false);
}

void TKORVELDatabase::SetKeepConnection(bool value) {
  if (value == keepConnection_) return;
  keepConnection_ = value;
  // With no users left, nothing later would release the connection, so it is closed at once.
  if (!value && userCount_ == 0) Close();
}

void TKORVELDatabase::TakeSession(TKORVELSession* session) {
  // The name is taken even when the session is already the right one.
  sessionName_ = session->SessionName();
  if (session == session_) return;
  if (session_ != nullptr) session_->RemoveDatabase(this);
  session_ = session;
  session_->AddDatabase(this);
}

void TKORVELDatabase::ResolveSession(bool activate) {
  TKORVELSession* session =
      activate ? SessionList->GetSession(sessionName_) : SessionList->FindSession(sessionName_);
  if (session == nullptr) return;
  if (session != session_) {
    if (session_ != nullptr) session_->RemoveDatabase(this);
    session_ = session;
    session_->AddDatabase(this);
  }
  // The name was unique in the old session but may be taken in the new one. On a clash the name is
  // cleared, while the new session is kept.
  try {
    CheckDuplicate(databaseName_);
  } catch (...) {
    databaseName_.clear();
    throw;
  }
  if (activate) session_->SetActive(true);
}

void TKORVELDatabase::CheckDuplicate(const std::string& name) {
  if (name.empty() || session_ == nullptr) return;
  TKORVELDatabase* other = session_->FindDatabase(name);
  // Two databases may bear the same name when both share their handles.
  if (other == nullptr || other == this || (handleShared_ && other->handleShared_)) return;
  // Only a temporary database without users may be removed; a named one or one in use makes the
  // new name fail.
  if (!other->temporary_ || other->userCount_ > 0) platform::DatabaseErrorFmt(sesstext::kDatabaseNameExists, {name});
  delete other;  // an idle temporary database gives way to a named one
}

// --- Transactions -----------------------------------------------------------------------

bool TKORVELDatabase::InTransaction() const { return directory_ != nullptr && directory_->InTransaction(); }

void TKORVELDatabase::CheckConnected() const {
  if (!Connected()) platform::DatabaseError(sesstext::kDatabaseClosed);
}

void TKORVELDatabase::StartTransaction() {
  // Has to come first, since directory_ is null while the database is closed.
  CheckConnected();
  // Transactions do not nest: a second start raises instead of joining the first.
  if (InTransaction()) platform::DatabaseErrorFmt(sesstext::kTransactionActive, {databaseName_});
  directory_->StartTransaction(false);
}

void TKORVELDatabase::Commit(bool flush) {
  CheckConnected();
  if (!InTransaction()) platform::DatabaseErrorFmt(sesstext::kNoTransaction, {databaseName_});
  directory_->Commit(true, flush, false);
}

void TKORVELDatabase::Rollback() {
  CheckConnected();
  if (!InTransaction()) platform::DatabaseErrorFmt(sesstext::kNoTransaction, {databaseName_});
  directory_->Rollback(false);
}

}  // namespace korvel
