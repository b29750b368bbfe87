#pragma once
// TKORVELSession: the component through which a program configures and owns one
// engine session: lock retries and wait, buffer flushing, change detection, progress
// steps, the private directory and the table passwords. Every database component
// belongs to one session; datasets reach the engine through their session's databases.
//
// Session-level calls (setters while active, passwords, opening databases) run inside
// the component lock and make the session the engine's current session first. The
// nesting count belongs to the session, so a session may enter the lock again.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dataset/TComponent.h"

namespace korvel {

class TDataCursor;
class TDataDirectory;
class TDataSession;
class TKORVELDatabase;

enum TLockProtocol { lpPessimistic, lpOptimistic };
enum TSessionType { stLocal, stRemote };
enum TRemoteType { rtLAN, rtInternet };

class TKORVELSession : public platform::TComponent {
 public:
  using TPasswordEvent = std::function<void(TKORVELSession& sender, bool& continueOpen)>;
  using TNotifyEvent = std::function<void(TKORVELSession& sender)>;
  using TTraceEvent = std::function<void(TKORVELSession& sender, const std::string& traceMessage)>;
  using TLoginEvent = std::function<void(TKORVELSession& sender, std::string& userName, std::string& password,
                                         bool& continueLogin)>;
  // The table-password dialog: true when the user confirmed after adding a password.
  using TPasswordDialog = std::function<bool(TKORVELSession& session)>;
  // The remote login prompt: shows the user name and password, true on OK with the
  // texts as typed.
  using TLoginDialog = std::function<bool(std::string& userName, std::string& password)>;

  explicit TKORVELSession(platform::TComponent* owner);
  ~TKORVELSession() override;

  // Installed by a program that links the dialogs (KORVELPw); none: the answer is False.
  static void InstallPasswordDialog(TPasswordDialog dialog);
  static void InstallLoginDialog(TLoginDialog dialog);

  std::string EngineVersion() const;
  bool Active() const { return engineSession_ != nullptr; }
  void SetActive(bool value);
  bool AutoSessionName() const { return autoSessionName_; }
  void SetAutoSessionName(bool value);
  bool ForceBufferFlush() const { return forceBufferFlush_; }
  void SetForceBufferFlush(bool value);
  bool KeepConnections() const { return keepConnections_; }
  void SetKeepConnections(bool value) { keepConnections_ = value; }
  uint8_t LockRetryCount() const { return lockRetryCount_; }
  void SetLockRetryCount(uint8_t value);
  uint16_t LockWaitTime() const { return lockWaitTime_; }
  void SetLockWaitTime(uint16_t value);
  TLockProtocol LockProtocol() const { return lockProtocol_; }
  void SetLockProtocol(TLockProtocol value);
  const std::string& PrivateDir() const { return privateDir_; }
  void SetPrivateDir(const std::string& value);
  uint16_t ProgressSteps() const { return progressSteps_; }
  void SetProgressSteps(uint16_t value);
  const std::string& SessionName() const { return sessionName_; }
  void SetSessionName(const std::string& value);
  bool StrictChangeDetection() const { return strictChangeDetection_; }
  void SetStrictChangeDetection(bool value);
  TSessionType SessionType() const { return sessionType_; }
  void SetSessionType(TSessionType value);
  TRemoteType RemoteType() const { return remoteType_; }
  void SetRemoteType(TRemoteType value);
  const std::string& RemoteHost() const { return remoteHost_; }
  void SetRemoteHost(const std::string& value);
  const std::string& RemoteAddress() const { return remoteAddress_; }
  void SetRemoteAddress(const std::string& value);
  int32_t RemotePort() const { return remotePort_; }
  void SetRemotePort(int32_t value);
  const std::string& RemoteService() const { return remoteService_; }
  void SetRemoteService(const std::string& value);
  bool RemoteTrace() const { return remoteTrace_; }
  void SetRemoteTrace(bool value);
  const std::string& RemoteUser() const { return remoteUser_; }
  void SetRemoteUser(const std::string& value);
  const std::string& RemotePassword() const { return remotePassword_; }
  void SetRemotePassword(const std::string& value);

  TPasswordEvent OnPassword;
  TLoginEvent OnRemoteLogin;
  TTraceEvent OnRemoteTrace;
  TNotifyEvent OnStartup;

  // The component's own name; with AutoSessionName it renames the session too.
  void SetName(std::string name);

  void AddPassword(std::string_view password);
  void RemovePassword(std::string_view password);
  void RemoveAllPasswords();

  // A dataset's database: the one of that name, or a temporary one on that folder,
  // opened; its user count rises by one.
  TKORVELDatabase* OpenDatabase(const std::string& name, platform::TComponent* owner);
  void CloseDatabase(TKORVELDatabase* database);
  TKORVELDatabase* FindDatabase(std::string_view name) const;
  TKORVELDatabase* FindDatabaseFor(std::string_view name, platform::TComponent* owner) const;
  TDataDirectory* FindSharedDirectory(std::string_view name) const;
  void AddDatabase(TKORVELDatabase* database);
  void RemoveDatabase(TKORVELDatabase* database);
  int DatabaseCount() const { return static_cast<int>(databases_.size()); }
  TKORVELDatabase* Database(int index) const { return databases_.at(static_cast<size_t>(index)); }

  void EnterLock();
  void LeaveLock();
  void MakeCurrent();

  // The engine's password handler for cursors and statements, with the session as its
  // data: OnPassword (Continue preset False), else the installed dialog.
  static bool PasswordCallback(void* session, TDataCursor& cursor);
  // Asks for a table password: true when the caller should try again.
  bool AskPassword();
  // The remote client's login handler, with the session as its data: the engine's user
  // name and password go to OnRemoteLogin (Continue preset True), else to the installed
  // login prompt; they come back cut to the engine's limits.
  static bool RemoteLoginCallback(void* session, std::string& userName, size_t userNameLimit, size_t passwordLimit,
                                  std::string& password);
  // The remote client's trace handler: hands each line to OnRemoteTrace.
  static void RemoteTraceCallback(void* session, const std::string& line);

  TDataSession* Handle() const { return engineSession_; }
  bool IsDefaultSession() const { return defaultSession_; }
  void MarkDefaultSession() { defaultSession_ = true; }

 private:
  // Stores a setting; while active it changes under the lock, also in the engine.
  template <typename T, typename Apply>
  void ChangeSetting(T& stored, const T& value, Apply apply);
  void CheckInactive() const;
  void StartStop(bool activate);
  void Activate();
  void Deactivate();
  void CopySettings();
  // Hands the remote settings to the engine session, connects, logs in and sends the
  // session parameters.
  void ConnectRemote();
  void CheckAutoSessionUnique(platform::TComponent* owner, bool activating);
  // An auto-session hands its name to the datasets and databases that join its owner.
  void Notification(platform::TComponent* component, platform::TOperation operation) override;
  void AssignAutoSessionName();
  void PropagateSessionName();

  TDataSession* engineSession_ = nullptr;
  std::vector<TKORVELDatabase*> databases_;
  bool defaultSession_ = false;
  int autoSessionNumber_ = -1;
  bool namingInProgress_ = false;
  int lockCount_ = 0;

  bool autoSessionName_ = false;
  bool forceBufferFlush_ = false;
  bool keepConnections_ = true;
  uint8_t lockRetryCount_ = 15;
  uint16_t lockWaitTime_ = 100;
  TLockProtocol lockProtocol_ = lpPessimistic;
  std::string privateDir_;
  uint16_t progressSteps_ = 20;
  std::string sessionName_;
  bool strictChangeDetection_ = false;
  TSessionType sessionType_ = stLocal;
  TRemoteType remoteType_ = rtLAN;
  std::string remoteHost_;
  std::string remoteAddress_ = "127.0.0.1";
  int32_t remotePort_ = 12005;
  std::string remoteService_;
  bool remoteTrace_ = false;
  std::string remoteUser_;
  std::string remotePassword_;

  // Copied into the engine session at activation.
  int32_t cacheLimits_[5] = {16384, 8192, 16384, 32768, 8192};
};

}  // namespace korvel
