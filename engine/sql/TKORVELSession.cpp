/*
 * Lets a program configure an engine session, and passes the engine's questions about passwords
 * and logins back to it. While the session is inactive, setters only store values, which
 * activation later copies into the engine. Once it is active, the tuning settings change under the
 * component lock and go straight to the engine, while the session type, the remote connection
 * settings and the name are refused. Taking the lock also makes the session current, starting it
 * if needed, so code inside the lock can use engineSession_. The static callbacks receive the
 * session as an untyped pointer and turn to its event handlers first, then to dialogs shared by
 * the whole program.
 */
#include "engine/sql/TKORVELSession.h"

#include <string>
#include <utility>

#include "engine/base/EngineRelease.h"
#include "engine/sql/SessionTexts.h"
#include "engine/sql/TKORVELDatabase.h"
#include "engine/sql/TKORVELSessionList.h"
#include "engine/storage/TDataSession.h"
#include "platform/dataset/DatabaseError.h"
#include "platform/text/Gbk.h"

namespace korvel {
namespace {

// One dialog serves all sessions. The static is built on the first call, so a dialog can be
// installed even during the program's static initialization. It is empty until then.
TKORVELSession::TPasswordDialog& InstalledPasswordDialog() {
  static TKORVELSession::TPasswordDialog dialog;
  return dialog;
}

TKORVELSession::TLoginDialog& InstalledLoginDialog() {
  static TKORVELSession::TLoginDialog dialog;
  return dialog;
}

// The text cut to at most `limit` bytes without splitting a two-byte GBK character,
// so that the engine never gets a lone lead byte at the end.
std::string CutToWholeCharacters(const std::string& text, size_t limit) {
  // With a limit of 3 and two two-byte characters, the first ends at 2 and the second would end at
  // 4, so the result has 2 bytes. Walking from the start is needed because a byte alone does not
  // tell whether it begins a character.
  size_t end = 0;
  while (end < text.size()) {
    const size_t width =
        platform::IsGbkLeadPairAt(text, end) ? 2 : 1;
    if (end + width > limit) break;
    end += width;
  }
  return text.substr(0, end);
}

// Holds the component lock of a session for a scope.
class TSessionLockScope {
 public:
  // If EnterLock raises, the destructor does not run; EnterLock has already released the lock
  // itself.
  explicit TSessionLockScope(TKORVELSession& session) : session_(session) { session_.EnterLock(); }
  ~TSessionLockScope() { session_.LeaveLock(); }
  // A copy would leave the lock a second time.
  TSessionLockScope(const TSessionLockScope&) = delete;
  TSessionLockScope& operator=(const TSessionLockScope&) = delete;

 private:
  TKORVELSession& session_;
};

}  // namespace

TKORVELSession::TKORVELSession(platform::TComponent* owner) : platform::TComponent(owner) {
  // The owner is checked before this session counts as one of its sessions.
  CheckAutoSessionUnique(owner, false);
  // Comes last because the destructor does not run when the check raises, and the list would keep
  // a pointer to a dead session.
  SessionList->AddSession(this);
}

TKORVELSession::~TKORVELSession() {
  MarkDestroying();
  // Stopping deletes the temporary databases and closes the others, so the ones still listed below
  // are already closed.
  SetActive(false);
  SessionList->RemoveSession(this);
  // Databases of other owners fall back to the default session.
  while (!databases_.empty()) databases_.back()->SessionRemoved();
}

// Replaces an earlier dialog; an empty function takes it away.
void TKORVELSession::InstallPasswordDialog(TPasswordDialog dialog) { InstalledPasswordDialog() = std::move(dialog); }

void TKORVELSession::InstallLoginDialog(TLoginDialog dialog) { InstalledLoginDialog() = std::move(dialog); }

std::string TKORVELSession::EngineVersion() const { return IsRelease324() ? "3.24" : "3.12"; }

void TKORVELSession::SetActive(bool value) {
  // Asking for the present state does nothing, so starting or stopping twice is allowed.
  if (value != Active()) StartStop(value);
}

// Common path of the tuning setters. An inactive session just remembers the value for its next
// activation; an active one stores it and calls apply on the engine session, both inside the lock.
template <typename T, typename Apply>
void TKORVELSession::ChangeSetting(T& stored, const T& value, Apply apply) {
  if (!Active()) {
    stored = value;
    return;
  }
  TSessionLockScope lock(*this);
  // An unchanged value does not reach the engine.
  if (stored == value) return;
  stored = value;
  apply(*engineSession_);
}

void TKORVELSession::SetForceBufferFlush(bool value) {
  ChangeSetting(forceBufferFlush_, value, [value](TDataSession& s) { s.SetForceBufferFlush(value); });
}

void TKORVELSession::SetLockRetryCount(uint8_t value) {
  ChangeSetting(lockRetryCount_, value, [value](TDataSession& s) { s.SetLockRetryCount(value); });
}

void TKORVELSession::SetLockWaitTime(uint16_t value) {
  ChangeSetting(lockWaitTime_, value, [value](TDataSession& s) { s.SetLockWaitTime(value); });
}

void TKORVELSession::SetLockProtocol(TLockProtocol value) {
  ChangeSetting(lockProtocol_, value, [value](TDataSession& s) { s.SetLockProtocol(static_cast<uint8_t>(value)); });
}

void TKORVELSession::SetStrictChangeDetection(bool value) {
  ChangeSetting(strictChangeDetection_, value, [value](TDataSession& s) { s.SetStrictChangeDetection(value); });
}

void TKORVELSession::SetProgressSteps(uint16_t value) {
  // A larger value is ignored without an error and the old one stays; 100 itself is accepted.
  if (value > 100) return;
  ChangeSetting(progressSteps_, value, [value](TDataSession& s) { s.SetProgressSteps(value); });
}

void TKORVELSession::SetPrivateDir(const std::string& value) {
  // Capturing by reference is enough because apply runs before ChangeSetting returns.
  ChangeSetting(privateDir_, value, [&value](TDataSession& s) { s.SetPrivateDir(value); });
}

void TKORVELSession::SetRemoteTrace(bool value) {
  // At activation this value reaches the engine through ConnectRemote, not CopySettings, so only
  // for remote sessions.
  ChangeSetting(remoteTrace_, value, [value](TDataSession& s) { s.SetRemoteTrace(value); });
}

// Guards the values that are read only while the session starts. Changing them later would leave
// the component at odds with its running connection.
void TKORVELSession::CheckInactive() const {
  if (Active()) platform::DatabaseError(sesstext::kSessionActive);
}

void TKORVELSession::SetSessionType(TSessionType value) {
  CheckInactive();
  sessionType_ = value;
}

void TKORVELSession::SetRemoteType(TRemoteType value) {
  CheckInactive();
  remoteType_ = value;
}

void TKORVELSession::SetRemoteHost(const std::string& value) {
  CheckInactive();
  remoteHost_ = value;
}

void TKORVELSession::SetRemoteAddress(const std::string& value) {
  CheckInactive();
  remoteAddress_ = value;
}

void TKORVELSession::SetRemotePort(int32_t value) {
  CheckInactive();
  remotePort_ = value;
}

void TKORVELSession::SetRemoteService(const std::string& value) {
  CheckInactive();
  remoteService_ = value;
}

void TKORVELSession::SetRemoteUser(const std::string& value) {
  CheckInactive();
  remoteUser_ = value;
}

void TKORVELSession::SetRemotePassword(const std::string& value) {
  CheckInactive();
  remotePassword_ = value;
}

void TKORVELSession::SetSessionName(const std::string& value) {
  // While names are automatic, only AssignAutoSessionName may change them; it sets
  // namingInProgress_ around its call.
  if (autoSessionName_ && !namingInProgress_) platform::DatabaseError(sesstext::kAutoSessionActive);
  CheckInactive();
  if (!value.empty()) {
    TKORVELSession* other = SessionList->FindSession(value);
    // Setting the session's own name again passes. An empty name skips this search, but Activate
    // refuses to start with it.
    if (other != nullptr && other != this) platform::DatabaseErrorFmt(sesstext::kSessionNameExists, {value});
  }
  sessionName_ = value;
}

// --- Passwords --------------------------------------------------------------------------

void TKORVELSession::AddPassword(std::string_view password) {
  // Entering the lock starts an inactive session, so engineSession_ is set on the next line.
  TSessionLockScope lock(*this);
  engineSession_->AddPassword(password);
}

void TKORVELSession::RemovePassword(std::string_view password) {
  TSessionLockScope lock(*this);
  engineSession_->RemovePassword(password);
}

void TKORVELSession::RemoveAllPasswords() {
  TSessionLockScope lock(*this);
  engineSession_->RemoveAllPasswords();
}

bool TKORVELSession::PasswordCallback(void* session, TDataCursor&) {
  // The cast is unchecked: the pointer registered with this callback must be a TKORVELSession.
  return static_cast<TKORVELSession*>(session)->AskPassword();
}

bool TKORVELSession::AskPassword() {
  // A handler has the final word: when it leaves the flag alone the answer is false, and the
  // dialog is not tried.
  if (OnPassword) {
    bool continueOpen = false;
    OnPassword(*this, continueOpen);
    return continueOpen;
  }
  const TPasswordDialog& dialog = InstalledPasswordDialog();
  return dialog ? dialog(*this) : false;
}

bool TKORVELSession::RemoteLoginCallback(void* session, std::string& userName, size_t userNameLimit,
                                         size_t passwordLimit, std::string& password) {
  auto& self = *static_cast<TKORVELSession*>(session);
  // The handler edits full-length copies. The engine's strings change only in handBack, which cuts
  // each to its own limit.
  std::string name = userName;
  std::string secret = password;
  // What the handler left goes back to the engine, also when it raised.
  auto handBack = [&] {
    userName = CutToWholeCharacters(name, userNameLimit);
    password = CutToWholeCharacters(secret, passwordLimit);
  };
  bool continueLogin = true;
  try {
    if (self.OnRemoteLogin) {
      self.OnRemoteLogin(self, name, secret, continueLogin);
    } else {
      const TLoginDialog& dialog = InstalledLoginDialog();
      continueLogin = dialog ? dialog(name, secret) : false;
    }
  } catch (...) {
    handBack();
    throw;
  }
  handBack();
  return continueLogin;
}

void TKORVELSession::RemoteTraceCallback(void* session, const std::string& line) {
  auto& self = *static_cast<TKORVELSession*>(session);
  // Without a handler the line is dropped.
  if (self.OnRemoteTrace) self.OnRemoteTrace(self, line);
}

// --- Component lock ---------------------------------------------------------------------

void TKORVELSession::EnterLock() {
  // A session already inside the lock only counts up and is not made current again.
  if (lockCount_ > 0) {
    ++lockCount_;
    return;
  }
  SessionList->ComponentLock().lock();
  // Set before MakeCurrent so that LeaveLock in the catch block counts back to 0 and unlocks.
  lockCount_ = 1;
  try {
    MakeCurrent();
  } catch (...) {
    LeaveLock();
    throw;
  }
}

void TKORVELSession::LeaveLock() {
  // Each EnterLock needs its own LeaveLock: a nested pair goes from 1 to 2 and back to 1, and the
  // lock is held until the outer one leaves.
  if (--lockCount_ == 0) SessionList->ComponentLock().unlock();
}

void TKORVELSession::MakeCurrent() {
  // After a normal return engineSession_ is set, because a failed start raises.
  if (engineSession_ != nullptr) SetDefaultSession(engineSession_);
  else StartStop(true);
}

}  // namespace korvel
