#pragma once
// TDataSession: the engine's unit of configuration and ownership. Every table and
// statement opened under a session obeys its options (lock retries and wait, lock
// protocol, forced flushing, strict change detection, progress steps, buffer memory);
// it knows the table passwords it may use and owns the database directories opened
// under it. The process has one default session, made by InitializeEngine.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace korvel {

class TDataDirectory;

class TDataSession {
 public:
  TDataSession();
  ~TDataSession();
  TDataSession(const TDataSession&) = delete;
  TDataSession& operator=(const TDataSession&) = delete;

  // Folders are kept in Windows form with a trailing backslash.
  const std::string& CurrentDir() const { return currentDir_; }
  std::string GetPrivateDir() const;
  void SetPrivateDir(std::string_view dir);

  uint16_t ProgressSteps() const { return progressSteps_; }
  bool ForceBufferFlush() const { return forceBufferFlush_; }
  bool StrictChangeDetection() const { return strictChangeDetection_; }
  uint8_t LockRetryCount() const { return lockRetryCount_; }
  uint16_t LockWaitTime() const { return lockWaitTime_; }
  uint8_t LockProtocol() const { return lockProtocol_; }  // 0 pessimistic, 1 optimistic
  bool Remote() const { return remote_; }
  // Changes the flag only while no connection to a server is open (none can be yet).
  void SetRemote(bool value) { remote_ = value; }

  void SetProgressSteps(uint16_t value) { progressSteps_ = value; }
  void SetForceBufferFlush(bool value) { forceBufferFlush_ = value; }
  void SetStrictChangeDetection(bool value) { strictChangeDetection_ = value; }
  void SetLockRetryCount(uint8_t value) { lockRetryCount_ = value; }
  void SetLockWaitTime(uint16_t value) { lockWaitTime_ = value; }
  void SetLockProtocol(uint8_t value) { lockProtocol_ = value; }
  // 100 div ProgressSteps; 100 when ProgressSteps is 0.
  uint16_t ProgressPercentStep() const;

  // Table passwords, compared exactly (case-sensitive).
  void AddPassword(std::string_view password);
  void RemovePassword(std::string_view password);
  void RemoveAllPasswords();
  bool HasPassword(std::string_view password) const;
  const std::vector<std::string>& Passwords() const { return passwords_; }
  // Grows with every change of the password list; the password loop of a cursor open
  // compares it to tell whether a handler added anything new.
  uint64_t PasswordListVersion() const { return passwordVersion_; }

  // Buffer memory per file.
  int32_t RecordBufferBytes = 16384;
  int32_t RecordBufferCount = 8192;
  int32_t ThirdBufferSetting = 16384;
  int32_t BlobBufferBytes = 32768;
  int32_t BlobBufferCount = 8192;

  // The database directory of that name and folder, opened or shared; its use count
  // rises by one. The database "Memory" (any case) without a folder is the in-memory
  // database; any other name without a folder lies in the current directory. Two names
  // that lead to one folder share one directory.
  TDataDirectory* OpenDirectory(std::string_view databaseName, std::string_view directory, bool serverSide);
  // Drops one use of the directory and frees it at the last. A directory the session
  // does not hold, or one whose use count is already 0, is left alone.
  void CloseDirectory(TDataDirectory* directory, bool skipServer);
  size_t DirectoryCount() const { return directories_.size(); }

 private:
  std::string currentDir_;
  std::string privateDir_;
  uint16_t progressSteps_ = 20;
  bool forceBufferFlush_ = false;
  bool strictChangeDetection_ = false;
  uint8_t lockRetryCount_ = 15;
  uint16_t lockWaitTime_ = 100;
  uint8_t lockProtocol_ = 0;
  bool remote_ = false;
  std::vector<std::string> passwords_;
  uint64_t passwordVersion_ = 0;
  std::vector<std::unique_ptr<TDataDirectory>> directories_;
};

// Remote sessions need the remote client, which this engine does not have: every
// operation that would send a request raises 11280 for the default server address.
[[noreturn]] void RaiseRemoteSessionUnavailable();

TDataSession* CreateSession();
void FreeSession(TDataSession* session);

// Engine start and finish: once per process (a second InitializeEngine does nothing);
// tests may finish and start again.
void InitializeEngine();
void FinalizeEngine();
bool EngineInitialized();
// The default session; raises 10758 when the engine is not initialised.
TDataSession* DefaultSession();
void SetDefaultSession(TDataSession* session);

}  // namespace korvel
