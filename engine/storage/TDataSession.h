#pragma once
// TDataSession: the engine's unit of configuration and ownership. Every table and
// statement opened under a session obeys its options (lock retries and wait, lock
// protocol, forced flushing, strict change detection, progress steps, buffer memory);
// it knows the table passwords it may use and owns the database directories opened
// under it. The process has one default session, made by InitializeEngine.
//
// A remote session works on no files: it sends each operation as one request to an
// engine server and reads the result from the reply (framing in RemoteFrame.h). The
// connection, login, retry and trace belong to TDataSessionRemote.cpp.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/storage/RemoteFrame.h"

namespace platform {
class TcpSocket;
}

namespace korvel {

class TDataDirectory;

// Asks for the login data: fills user name and password (each cut to its limit) and
// answers whether to go on.
using TRemoteLoginHandler = bool (*)(void* owner, std::string& userName, size_t userNameLimit,
                                     size_t passwordLimit, std::string& password);
// Receives one trace line of the remote client.
using TRemoteTraceHandler = void (*)(void* owner, const std::string& line);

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
  // Changes the flag only while no connection to a server is open.
  void SetRemote(bool value);

  // A remote session that is logged in also sends the changed options to its server.
  void SetProgressSteps(uint16_t value);
  void SetForceBufferFlush(bool value);
  void SetStrictChangeDetection(bool value);
  void SetLockRetryCount(uint8_t value);
  void SetLockWaitTime(uint16_t value);
  // A remote session whose server is older than 30400 keeps its protocol (release
  // 3.12); release 3.24 stores the value and tells only newer servers.
  void SetLockProtocol(uint8_t value);
  // 100 div ProgressSteps; 100 when ProgressSteps is 0.
  uint16_t ProgressPercentStep() const;

  // Table passwords, compared exactly (case-sensitive). A remote session hands the
  // changes to its server instead; HasPassword reads the local list only.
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

  // --- Remote client: settings (changed only while disconnected) ---
  bool LANTransport() const { return lan_; }
  void SetLANTransport(bool value);
  const std::string& RemoteHost() const { return remoteHost_; }
  void SetRemoteHost(std::string_view value);
  const std::string& RemoteAddress() const { return remoteAddress_; }
  void SetRemoteAddress(std::string_view value);
  int32_t RemotePort() const { return remotePort_; }
  void SetRemotePort(int32_t value);
  const std::string& RemoteService() const { return remoteService_; }
  void SetRemoteService(std::string_view value);
  const std::string& RemoteUser() const { return remoteUser_; }
  // Login data; the password is kept only until a rejected login or the session's end,
  // and its bytes are overwritten when it goes.
  void SetRemoteLogin(std::string_view user, std::string_view password);
  bool HasRemotePassword() const { return !remotePassword_.empty(); }
  bool RemoteTrace() const { return trace_; }
  void SetRemoteTrace(bool value) { trace_ = value; }
  // Seconds: the connect time-out and the slice of each wait for a reply.
  int32_t RemoteTimeout() const { return timeoutMs_ / 1000; }
  void SetRemoteTimeout(int32_t seconds) { timeoutMs_ = seconds * 1000; }
  // The same in milliseconds, for callers that need waits shorter than a second.
  void SetRemoteTimeoutMilliseconds(int32_t value) { timeoutMs_ = value; }
  void SetLoginHandler(TRemoteLoginHandler handler, void* owner);
  void SetTraceHandler(TRemoteTraceHandler handler, void* owner);

  // --- Remote client: state ---
  bool Connected() const { return connected_; }
  bool LoggedIn() const { return loggedIn_; }
  uint32_t SessionId() const { return sessionId_; }
  int64_t ServerVersion() const { return serverVersion_; }
  // The host when set, else the address.
  std::string GetServerName() const;

  // --- Remote client: connection ---
  void Connect();
  void Reconnect();
  void EnsureConnected();
  void Disconnect();
  void Login();
  void Logout();
  void SendSessionParams();

  // --- Remote client: one request ---
  // Every request: BeginRequest (connects when needed), the fields, FinishRequest,
  // Exchange, CheckReply, then the reply's fields.
  void BeginRequest(uint16_t code);
  TRemoteFrame& Request() { return request_; }
  // Set after BeginRequest for a request whose repeat would change nothing although
  // its code may (a record read without lock).
  void SetRequestRepeatable(bool value) { requestRepeatable_ = value; }
  void FinishRequest();
  void SendRequest();
  void ReceiveReply();
  // Sends and receives; when the connection failed, reconnects and sends once more a
  // request that changes nothing on the server or did not reach it whole.
  void Exchange();
  // The same for a request during which the server may call back: each reply with
  // result 11284 is handed to `serveCallback`, which reads it and may send an answer
  // (SendCallbackAnswer); then the next reply is received. A callback that fails
  // closes the connection, since the server may still await its answer.
  void Exchange(const std::function<void()>& serveCallback);
  // Starts an answer to the callback being served (REQUEST_CALLBACKRESPONSE); its
  // fields follow, then SendCallbackAnswer sends it without awaiting a reply.
  void BeginCallbackAnswer();
  void SendCallbackAnswer();
  // The answer of most callbacks: one byte, 1 for yes.
  void AnswerCallback(bool yes);
  uint16_t GetReplyCode() const { return reply_.Code(); }
  TRemoteFrame& Reply() { return reply_; }
  // Raises the reply's result with its six context texts when it is not 0.
  void CheckReply();
  // FinishRequest, Exchange and CheckReply.
  void RunRequest();
  void Trace(const std::string& line);

 private:
  TDataDirectory* OpenRemoteDirectory(std::string_view databaseName, bool serverSide);
  void OpenConnection(bool reconnecting);
  void ExchangeConnectParams(bool reconnecting);
  bool AskLoginData();
  void WipeLoginData();
  [[noreturn]] void RaiseConnectionLost();
  [[noreturn]] void RaiseReplyError();
  void ReceiveServingCallbacks(const std::function<void()>& serveCallback);
  // Receives the reply of a request that serves no callbacks: a callback in its place
  // closes the connection (the server may await an answer) and raises 11285.
  void ReceiveReplyServingNone();
  void ReadExactly(uint8_t* to, size_t length, bool endlessFirstWait);
  bool Compressing() const { return !lan_ && !connecting_; }
  void SendParamsIfLoggedIn();
  void SendPasswordRequest(uint16_t code, std::string_view password);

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

  bool lan_ = true;
  bool connected_ = false;
  bool loggedIn_ = false;
  bool connecting_ = false;
  std::string remoteHost_;
  std::string remoteAddress_ = "127.0.0.1";
  int32_t remotePort_ = 12005;
  std::string remoteService_;
  std::string remoteUser_;
  std::string remotePassword_;
  bool trace_ = false;
  int32_t timeoutMs_ = 300 * 1000;
  uint32_t sessionId_ = 0;
  int64_t serverVersion_ = 0;
  TRemoteFrame request_;
  TRemoteFrame reply_;
  bool requestRepeatable_ = false;
  std::unique_ptr<platform::TcpSocket> socket_;
  TRemoteLoginHandler loginHandler_ = nullptr;
  void* loginOwner_ = nullptr;
  TRemoteTraceHandler traceHandler_ = nullptr;
  void* traceOwner_ = nullptr;
};

// What the remote client cannot do yet raises 11280 for the session's server.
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
