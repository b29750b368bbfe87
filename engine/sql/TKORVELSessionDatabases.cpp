// The database components of a session: finding them by name, and the temporary
// databases datasets get for names no component carries.

#include <algorithm>
#include <memory>

#include "engine/sql/TKORVELDatabase.h"
#include "engine/sql/TKORVELSession.h"
#include "platform/text/Gbk.h"

namespace korvel {

// Looks the name up first and makes a temporary database only when no component answers to it.
// Each successful call adds one user, which the caller gives back through CloseDatabase. The
// session lock is held throughout, so two callers cannot both create a database for one name.
TKORVELDatabase* TKORVELSession::OpenDatabase(const std::string& name, platform::TComponent* owner) {
  EnterLock();
  try {
    TKORVELDatabase* database = FindDatabaseFor(name, owner);
    if (database == nullptr) {
      // Held by the unique_ptr until Open succeeds, so a failed open deletes the new database
      // before the catch block leaves the lock.
      auto created = std::make_unique<TKORVELDatabase>(this);
      created->MarkTemporary();
      created->SetDatabaseName(name);
      // The name itself serves as the location: "C:\data" becomes the directory, a remote session
      // takes it as the remote database, and a local "Memory" gets no directory.
      const bool memory = platform::GbkSameTextIgnoreAsciiCase(name, "Memory");
      if (sessionType_ == stRemote) created->SetRemoteDatabase(name);
      else if (!memory) created->SetDirectory(name);
      created->SetKeepConnection(keepConnections_);
      created->Open();
      database = created.release();
    } else {
      database->Open();
    }
    // Counted only after Open has succeeded, so a failed open leaves no user behind.
    database->AddUser();
    LeaveLock();
    return database;
  } catch (...) {
    LeaveLock();
    throw;
  }
}

void TKORVELSession::CloseDatabase(TKORVELDatabase* database) {
  if (database == nullptr) return;
  database->ReleaseUser();
  if (database->UserCount() > 0 || database->KeepConnection() || database->Closing()) return;
  // A component's own database is only closed and can be opened again; a temporary one is deleted
  // unless its destructor is already running.
  if (!database->Temporary()) database->Close();
  else if (!database->Destroying()) delete database;
}

TKORVELDatabase* TKORVELSession::FindDatabase(std::string_view name) const {
  for (TKORVELDatabase* database : databases_) {
    // An unnamed component is passed over, so searching for an empty name can match only a
    // temporary database.
    if (database->DatabaseName().empty() && !database->Temporary()) continue;
    if (platform::GbkSameTextIgnoreAsciiCase(database->DatabaseName(), name)) return database;
  }
  return nullptr;
}

// A handle-sharing database with the same owner as the dataset wins over an earlier one of the
// same name elsewhere in the list.
TKORVELDatabase* TKORVELSession::FindDatabaseFor(std::string_view name, platform::TComponent* owner) const {
  if (owner != nullptr) {
    for (TKORVELDatabase* database : databases_) {
      if (database->Owner() == owner && database->HandleShared() &&
          platform::GbkSameTextIgnoreAsciiCase(database->DatabaseName(), name)) {
        return database;
      }
    }
  }
  return FindDatabase(name);
}

TDataDirectory* TKORVELSession::FindSharedDirectory(std::string_view name) const {
  for (TKORVELDatabase* database : databases_) {
    if (database->Connected() && database->HandleShared() &&
        platform::GbkSameTextIgnoreAsciiCase(database->DatabaseName(), name)) {
      return database->Handle();
    }
  }
  return nullptr;
}

void TKORVELSession::AddDatabase(TKORVELDatabase* database) { databases_.push_back(database); }

void TKORVELSession::RemoveDatabase(TKORVELDatabase* database) {
  databases_.erase(std::remove(databases_.begin(), databases_.end(), database), databases_.end());
}

}  // namespace korvel
