#pragma once
// TKORVELDatabase: names one engine database, a folder (or the in-memory database
// "Memory"), for the datasets of one session. It holds the connection to the engine
// database, counts the datasets that use it, closes them when it closes, and runs the
// database's transaction.
//
// A temporary database is made by its session for a dataset whose database name is a
// folder; it is freed when its session deactivates, when it is no longer used without
// KeepConnection, or when a component of the same name is named.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dataset/TComponent.h"

namespace korvel {

class TDataDirectory;
class TKORVELDBDataSet;
class TKORVELSession;

class TKORVELDatabase : public platform::TComponent {
 public:
  using TNotifyEvent = std::function<void(TKORVELDatabase& sender)>;

  // The owner's session when the owner is a session component, else "Default".
  explicit TKORVELDatabase(platform::TComponent* owner);
  ~TKORVELDatabase() override;

  std::string EngineVersion() const;
  bool Connected() const { return directory_ != nullptr; }
  void SetConnected(bool value);
  const std::string& DatabaseName() const { return databaseName_; }
  void SetDatabaseName(const std::string& value);
  const std::string& Directory() const { return folder_; }
  void SetDirectory(const std::string& value);
  const std::string& RemoteDatabase() const { return remoteDatabase_; }
  void SetRemoteDatabase(const std::string& value);
  bool HandleShared() const { return handleShared_; }
  void SetHandleShared(bool value) { handleShared_ = value; }
  bool KeepConnection() const { return keepConnection_; }
  void SetKeepConnection(bool value);
  const std::string& SessionName() const { return sessionName_; }
  void SetSessionName(const std::string& value);
  TNotifyEvent BeforeConnect;

  void Open();
  void Close();
  virtual void StartTransaction();
  virtual void Commit(bool flush);
  virtual void Rollback();

  TKORVELSession* Session() const { return session_; }
  TDataDirectory* Handle() const { return directory_; }
  bool Temporary() const { return temporary_; }
  int UserCount() const { return userCount_; }
  // True while Close closes the attached datasets.
  bool Closing() const { return closing_; }
  bool InTransaction() const;

  // The datasets attached to this database, in attach order; closing the database
  // closes them, the last attached first.
  void AddDataSet(TKORVELDBDataSet* dataSet);
  void RemoveDataSet(TKORVELDBDataSet* dataSet);
  int DataSetCount() const { return static_cast<int>(dataSets_.size()); }

  // Used by the session component.
  void MarkTemporary() { temporary_ = true; }
  void AddUser() { ++userCount_; }
  void ReleaseUser() {
    if (userCount_ > 0) --userCount_;
  }
  // The session is going away: close and fall back to the default session.
  void SessionRemoved();
  // Takes the session as its own, with its name: an auto-session does so for the
  // databases that join its owner.
  void TakeSession(TKORVELSession* session);
  // Takes the session SessionName names as its own; with `activate` a name that
  // names no session is refused and the session is started.
  void ResolveSession(bool activate);

 private:
  void CheckClosed() const;
  void CheckConnected() const;
  void CheckDuplicate(const std::string& name);
  void OpenEngineDatabase();

  TKORVELSession* session_ = nullptr;
  std::vector<TKORVELDBDataSet*> dataSets_;
  bool temporary_ = false;
  bool closing_ = false;
  bool borrowedHandle_ = false;
  int userCount_ = 0;
  TDataDirectory* directory_ = nullptr;

  std::string databaseName_;
  std::string folder_;
  std::string remoteDatabase_;
  bool handleShared_ = false;
  bool keepConnection_ = true;
  std::string sessionName_;
};

// A database name is path-like when a ':' or '\' stands outside a double-byte
// character (a GBK lead byte takes the byte after it along).
bool IsPathLikeName(std::string_view name);

}  // namespace korvel
