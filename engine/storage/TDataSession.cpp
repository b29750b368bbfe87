/*
 * Holds a session's settings, passwords and open directories, and starts and stops the engine
 * around a default session. A session works either locally, on its own lists, or remotely, where
 * password and directory calls become requests: BeginRequest, the arguments written to request_,
 * RunRequest, then any answer read from reply_. Directories are shared by use count, so each open
 * needs its own close. InitializeEngine must run before DefaultSession can answer, and one
 * recursive lock guards the engine's global state; the session methods here take no lock
 * themselves.
 */
#include "engine/storage/TDataSession.h"

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "engine/base/EngineErrors.h"
#include "engine/base/EngineRelease.h"
#include "engine/base/TFileList.h"
#include "engine/base/TLanguageCharMapsList.h"
#include "engine/base/TRecordsBitmapStack.h"
#include "engine/expr/TExpTokenStack.h"
#include "engine/storage/RemoteRequestCodes.h"
#include "engine/storage/TDataDirectory.h"
#include "platform/files/WinPath.h"
#include "platform/system/TcpSocket.h"
#include "platform/text/Gbk.h"

namespace korvel {
namespace {

// If the working directory can't be read, the root backslash stands in, so the session still
// starts with a usable path form.
std::string ProcessCurrentDir() {
  char buffer[4096];
  if (::getcwd(buffer, sizeof buffer) == nullptr) return "\\";
  return platform::IncludeTrailingBackslash(platform::LinuxPathToWin(buffer));
}

// An empty TMPDIR counts as unset, and both give /tmp.
std::string SystemTempDir() {
  const char* tmp = std::getenv("TMPDIR");
  std::string dir = (tmp && *tmp) ? tmp : "/tmp";
  return platform::IncludeTrailingBackslash(platform::LinuxPathToWin(dir));
}

// The mutex is built on first use, so it doesn't depend on the order in which globals are
// initialized. Being recursive, it may be taken again by the thread that holds it.
std::recursive_mutex& EngineLock() {
  static std::recursive_mutex m;
  return m;
}
bool g_initialized = false;
TDataSession* g_defaultSession = nullptr;
// Kept apart from g_defaultSession because SetDefaultSession may point that one at a caller's
// session, while FinalizeEngine deletes just the session the engine made.
TDataSession* g_ownedDefaultSession = nullptr;

}  // namespace

TDataSession::TDataSession()
    : currentDir_(platform::IncludeTrailingBackslash(platform::TrimText(ProcessCurrentDir()))),
      privateDir_(SystemTempDir()) {}

// The directories are destroyed in the body, newest first, while the session's other members still
// exist: each directory was constructed with a reference to this session.
TDataSession::~TDataSession() {
  if (remote_) {
    Disconnect();
    request_.Free();
    reply_.Free();
  } else {
    passwords_.clear();
  }
  WipeLoginData();
  // Freed without closing them at a server: the connection is gone already.
  while (!directories_.empty()) directories_.pop_back();
}

// Like the other connection settings below, this is silently ignored while connected; disconnect
// before changing it.
void TDataSession::SetRemote(bool value) {
  if (!connected_) remote_ = value;
}

void TDataSession::SetLANTransport(bool value) {
  if (!connected_) lan_ = value;
}

void TDataSession::SetRemoteHost(std::string_view value) {
  if (!connected_) remoteHost_ = value;
}

void TDataSession::SetRemoteAddress(std::string_view value) {
  if (!connected_) remoteAddress_ = value;
}

void TDataSession::SetRemotePort(int32_t value) {
  if (!connected_) remotePort_ = value;
}

void TDataSession::SetRemoteService(std::string_view value) {
  if (!connected_) remoteService_ = value;
}

// Each option setter: nothing when unchanged, else store and tell a logged-in server.
template <typename T>
static bool ChangeOption(T& stored, T value) {
  if (stored == value) return false;
  stored = value;
  return true;
}

void TDataSession::SetProgressSteps(uint16_t value) {
  if (ChangeOption(progressSteps_, value)) SendParamsIfLoggedIn();
}

void TDataSession::SetForceBufferFlush(bool value) {
  if (ChangeOption(forceBufferFlush_, value)) SendParamsIfLoggedIn();
}

void TDataSession::SetStrictChangeDetection(bool value) {
  if (ChangeOption(strictChangeDetection_, value)) SendParamsIfLoggedIn();
}

void TDataSession::SetLockRetryCount(uint8_t value) {
  if (ChangeOption(lockRetryCount_, value)) SendParamsIfLoggedIn();
}

void TDataSession::SetLockWaitTime(uint16_t value) {
  if (ChangeOption(lockWaitTime_, value)) SendParamsIfLoggedIn();
}

void TDataSession::SetLockProtocol(uint8_t value) {
  // A version of 0 doesn't count as old. With server version 30300 the protocol is either refused
  // or, when IsRelease324 holds, stored here without being sent to the server.
  const bool oldServer = remote_ && serverVersion_ > 0 && serverVersion_ < 30400;
  if (oldServer && !IsRelease324()) return;
  if (ChangeOption(lockProtocol_, value) && !oldServer) SendParamsIfLoggedIn();
}

// The fallback is chosen at each call, so with no private directory set the result follows
// currentDir_.
std::string TDataSession::GetPrivateDir() const { return privateDir_.empty() ? currentDir_ : privateDir_; }

void TDataSession::SetPrivateDir(std::string_view dir) {
  if (dir.empty()) {
    privateDir_.clear();
    return;
  }
  std::string value = platform::IncludeTrailingBackslash(platform::TrimText(dir));
  if (value != privateDir_) privateDir_ = value;
}

uint16_t TDataSession::ProgressPercentStep() const {
  // Zero steps gives 100 and avoids dividing by zero. The division drops the remainder: 20 steps
  // give 5 percent, 30 steps give 3.
  return progressSteps_ == 0 ? 100 : static_cast<uint16_t>(100 / progressSteps_);
}

void TDataSession::SendPasswordRequest(uint16_t code, std::string_view password) {
  BeginRequest(code);
  // Removing all passwords is the one request that carries no text.
  if (code != REQUEST_DELALLPASSWORDS) request_.WriteText(password);
  RunRequest();
}

void TDataSession::AddPassword(std::string_view password) {
  // A remote session hands the password to the server and leaves the local list and its version as
  // they are.
  if (remote_) return SendPasswordRequest(REQUEST_ADDPASSWORD, password);
  if (password.empty() || HasPassword(password)) return;
  passwords_.emplace_back(password.substr(0, std::min<size_t>(password.size(), 255)));
  // The version rises only when the list really changed; an empty or already listed password
  // returns before this point.
  ++passwordVersion_;
}

void TDataSession::RemovePassword(std::string_view password) {
  if (remote_) return SendPasswordRequest(REQUEST_DELPASSWORD, password);
  auto it = std::find(passwords_.begin(), passwords_.end(), password);
  if (it == passwords_.end()) return;
  passwords_.erase(it);
  ++passwordVersion_;
}

void TDataSession::RemoveAllPasswords() {
  if (remote_) return SendPasswordRequest(REQUEST_DELALLPASSWORDS, {});
  if (passwords_.empty()) return;
  passwords_.clear();
  ++passwordVersion_;
}

// Compares byte for byte, case included, and looks at the local list only.
bool TDataSession::HasPassword(std::string_view password) const {
  return std::find(passwords_.begin(), passwords_.end(), password) != passwords_.end();
}

// An empty directory means the current one, except for the database name "Memory", which keeps an
// empty folder. Local directories are matched by folder, ignoring ASCII case: opening the same
// folder twice returns the same object with a use count of 2, still under the first caller's
// database name.
TDataDirectory* TDataSession::OpenDirectory(std::string_view databaseName, std::string_view directory,
                                            bool serverSide) {
  if (remote_) return OpenRemoteDirectory(databaseName, serverSide);
  const std::string_view trimmedDirectory = platform::TrimText(directory);
  std::string folder;
  if (!trimmedDirectory.empty()) {
    folder = platform::IncludeTrailingBackslash(trimmedDirectory);
  } else if (!platform::GbkSameTextIgnoreAsciiCase(platform::TrimText(databaseName), "Memory")) {
    folder = currentDir_;
  }
  for (auto& open : directories_) {
    if (platform::GbkSameTextIgnoreAsciiCase(platform::TrimText(open->Folder()), folder)) {
      open->SetUseCount(static_cast<uint16_t>(open->UseCount() + 1));
      return open.get();
    }
  }
  directories_.push_back(std::make_unique<TDataDirectory>(*this, databaseName, folder));
  directories_.back()->SetUseCount(1);
  return directories_.back().get();
}

// Remote directories have an empty folder, so the database name identifies them here. With
// serverSide set no request is sent and the handle stays 0.
TDataDirectory* TDataSession::OpenRemoteDirectory(std::string_view databaseName, bool serverSide) {
  for (auto& open : directories_) {
    if (platform::GbkSameTextIgnoreAsciiCase(platform::TrimText(open->DatabaseName()),
                                             platform::TrimText(databaseName))) {
      open->SetUseCount(static_cast<uint16_t>(open->UseCount() + 1));
      return open.get();
    }
  }
  uint32_t handle = 0;
  if (!serverSide) {
    BeginRequest(REQUEST_OPENDATADIR);
    request_.WriteText(databaseName);
    // The request runs before the directory is added, so if it throws the list is unchanged.
    RunRequest();
    handle = reply_.ReadNumber<uint32_t>();
  }
  directories_.push_back(std::make_unique<TDataDirectory>(*this, databaseName, ""));
  directories_.back()->SetServerHandle(handle);
  directories_.back()->SetUseCount(1);
  return directories_.back().get();
}

void TDataSession::CloseDirectory(TDataDirectory* directory, bool skipServer) {
  auto it = std::find_if(directories_.begin(), directories_.end(),
                         [directory](const auto& open) { return open.get() == directory; });
  // The pointer is looked up in the list before it is dereferenced, so null or a directory already
  // closed and freed is ignored.
  if (directory == nullptr || it == directories_.end() || directory->UseCount() == 0) return;
  directory->SetUseCount(static_cast<uint16_t>(directory->UseCount() - 1));
  if (directory->UseCount() > 0) return;
  if (remote_ && !skipServer) {
    try {
      BeginRequest(REQUEST_CLOSEDATADIR);
      request_.WriteNumber<uint32_t>(directory->ServerHandle());
      RunRequest();
    } catch (...) {
      // The server drops the handle with the session; the directory goes all the same.
    }
  }
  // This destroys the directory, and pointers handed out for it are invalid from here on.
  directories_.erase(it);
}

void RaiseRemoteSessionUnavailable() {
  RaiseErrorWithContext(KORVEL_REMOTECONNECT, ErrorContext{.server = "127.0.0.1"});
}

TDataSession* CreateSession() { return new TDataSession(); }

// The caller owns what CreateSession returned and frees it here; null is harmless. The engine's
// own default session is freed by FinalizeEngine instead.
void FreeSession(TDataSession* session) { delete session; }

// Caches and results come and go in pieces of megabytes. Where freed heap memory went
// straight back to the system, the next cache would fault it in again 4 KB at a time,
// which on some machines costs more than the work it serves: so the heap keeps up to
// 64 MB of freed memory for the process's next allocations, and serves pieces up to
// 32 MB itself instead of mapping each anew.
static void KeepFreedHeapMemory() {
  // Setting either value also stops glibc from adjusting its thresholds as the process runs. On
  // 64-bit systems 32 MB is the highest mmap threshold it accepts.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
}

// Further calls do nothing, and they aren't counted: one FinalizeEngine ends the engine however
// many calls came before.
void InitializeEngine() {
  std::lock_guard<std::recursive_mutex> guard(EngineLock());
  if (g_initialized) return;
  KeepFreedHeapMemory();
  InitializeExpTokenStack();
  CreateRecordsBitmapStack();
  CreateLanguageCharMapsList();
  InitializeFileList();
  g_ownedDefaultSession = new TDataSession();
  g_defaultSession = g_ownedDefaultSession;
  // Set last, so a start that throws leaves the engine marked as not initialized.
  g_initialized = true;
}

void FinalizeEngine() {
  std::lock_guard<std::recursive_mutex> guard(EngineLock());
  if (!g_initialized) return;
  // Teardown runs in the reverse of the start order, so the session goes while the shared lists
  // still exist.
  delete g_ownedDefaultSession;
  g_ownedDefaultSession = nullptr;
  g_defaultSession = nullptr;
  FinalizeFileList();
  FreeLanguageCharMapsList();
  FreeRecordsBitmapStack();
  FinalizeExpTokenStack();
  g_initialized = false;
}

bool EngineInitialized() {
  std::lock_guard<std::recursive_mutex> guard(EngineLock());
  return g_initialized;
}

TDataSession* DefaultSession() {
  std::lock_guard<std::recursive_mutex> guard(EngineLock());
  // Both conditions are needed: SetDefaultSession may have stored null in a running engine, or a
  // session before the engine was started.
  if (!g_initialized || g_defaultSession == nullptr) {
    RaiseErrorWithContext(KORVEL_NOTINITIALIZED, "", "", "", "", "", "", "");
  }
  return g_defaultSession;
}

// Ownership stays with the caller, who must keep the session alive while it is the default. The
// session replaced isn't freed.
void SetDefaultSession(TDataSession* session) {
  std::lock_guard<std::recursive_mutex> guard(EngineLock());
  g_defaultSession = session;
}

}  // namespace korvel
