// Activation and deactivation of a session component, and its automatic names.

#include <string>

#include "engine/sql/SessionTexts.h"
#include "engine/sql/TKORVELDBDataSet.h"
#include "engine/sql/TKORVELDatabase.h"
#include "engine/sql/TKORVELSession.h"
#include "engine/sql/TKORVELSessionList.h"
#include "engine/storage/TDataSession.h"
#include "platform/dataset/DatabaseError.h"
#include "platform/text/Gbk.h"

namespace korvel {

void TKORVELSession::StartStop(bool activate) {
  // EnterLock may already hold this lock on the same thread when it starts the session, so the
  // lock must allow re-entry.
  TSectionLock guard(SessionList->ComponentLock());
  if (activate) Activate();
  else Deactivate();
}

void TKORVELSession::Activate() {
  // Runs before the name check and while the session is still inactive, so the handler can set the
  // name and the remote settings.
  if (OnStartup) OnStartup(*this);
  if (sessionName_.empty()) platform::DatabaseError(sesstext::kSessionNameMissing);
  // The default session starts the engine, so it has to be active before another session is
  // created. If it already is, this does nothing.
  if (this != DefaultSessionComponent) DefaultSessionComponent->SetActive(true);
  if (this == DefaultSessionComponent) {
    InitializeEngine();
    // The default component uses the engine's own default session, the others create one.
    // Deactivate makes the same distinction when it ends them.
    engineSession_ = DefaultSession();
  } else {
    engineSession_ = CreateSession();
  }
  try {
    CopySettings();
    if (sessionType_ == stRemote) ConnectRemote();
    else engineSession_->SetRemote(false);
  } catch (...) {
    // Active() is already true at this point, so a failed start is undone in full before the error
    // goes on.
    Deactivate();
    throw;
  }
}

void TKORVELSession::CopySettings() {
  TDataSession& s = *engineSession_;
  s.SetPrivateDir(privateDir_);
  s.SetStrictChangeDetection(strictChangeDetection_);
  s.SetForceBufferFlush(forceBufferFlush_);
  s.SetLockRetryCount(lockRetryCount_);
  s.SetLockWaitTime(lockWaitTime_);
  s.SetLockProtocol(static_cast<uint8_t>(lockProtocol_));
  s.SetProgressSteps(progressSteps_);
  // The order of cacheLimits_ matters: with its initial values, entries 3 and 4 give the blob
  // buffers 32768 and 8192.
  s.RecordBufferBytes = cacheLimits_[0];
  s.RecordBufferCount = cacheLimits_[1];
  s.ThirdBufferSetting = cacheLimits_[2];
  s.BlobBufferBytes = cacheLimits_[3];
  s.BlobBufferCount = cacheLimits_[4];
}

void TKORVELSession::ConnectRemote() {
  TDataSession& s = *engineSession_;
  s.SetLANTransport(remoteType_ == rtLAN);
  s.SetRemoteHost(remoteHost_);
  s.SetRemoteAddress(remoteAddress_);
  s.SetRemotePort(remotePort_);
  s.SetRemoteService(remoteService_);
  s.SetRemoteTrace(remoteTrace_);
  s.SetRemoteLogin(remoteUser_, remotePassword_);
  s.SetRemote(true);
  // The transport, address and login values above must be in place before the connection is made.
  s.Connect();
  s.SetTraceHandler(&RemoteTraceCallback, this);
  // Installed only for the duration of Login and removed on both ways out. The trace handler stays
  // until Deactivate.
  s.SetLoginHandler(&RemoteLoginCallback, this);
  try {
    s.Login();
  } catch (...) {
    s.SetLoginHandler(nullptr, nullptr);
    throw;
  }
  s.SetLoginHandler(nullptr, nullptr);
  // Sends what CopySettings stored earlier, once the login has succeeded.
  s.SendSessionParams();
}

void TKORVELSession::Deactivate() {
  // Makes this session current before its databases are closed.
  SetDefaultSession(engineSession_);
  // Freeing a temporary database takes it out of the list, so walk by index.
  for (int i = DatabaseCount() - 1; i >= 0; --i) {
    // One deletion may remove several entries: if the list shrinks from 3 to 1 at index 2, index 1
    // is skipped and index 0 is still handled.
    if (i >= DatabaseCount()) continue;
    TKORVELDatabase* database = Database(i);
    // Other databases are only closed and remain in the list.
    if (database->Temporary()) delete database;
    else database->Close();
  }
  if (engineSession_ != nullptr && engineSession_->Remote()) {
    engineSession_->Logout();
    // Removed after Logout, so trace lines from the logout can still arrive.
    engineSession_->SetTraceHandler(nullptr, nullptr);
  }
  if (this == DefaultSessionComponent) {
    FinalizeEngine();
  } else {
    FreeSession(engineSession_);
    // The current session must not stay on the one just freed, so the default session takes over,
    // or none if there is no default component.
    SetDefaultSession(DefaultSessionComponent != nullptr ? DefaultSessionComponent->Handle() : nullptr);
  }
  engineSession_ = nullptr;
}

// --- Automatic names --------------------------------------------------------------------

void TKORVELSession::SetAutoSessionName(bool value) {
  if (value == autoSessionName_) return;
  if (value) {
    CheckInactive();
    CheckAutoSessionUnique(Owner(), true);
    // -1 means that no number is held. If taking one raises, the branch below has nothing to
    // release.
    autoSessionNumber_ = -1;
    autoSessionNumber_ = SessionList->TakeAutoSessionNumber();
    autoSessionName_ = true;
    AssignAutoSessionName();
  } else {
    // The number becomes free for others, but the session keeps its present name, which can now be
    // changed by hand.
    if (autoSessionNumber_ >= 0) SessionList->ReleaseAutoSessionNumber(autoSessionNumber_);
    autoSessionName_ = false;
  }
}

void TKORVELSession::AssignAutoSessionName() {
  // Lets SetSessionName accept the automatic name. It is cleared after an error too, or later
  // changes from outside would slip through.
  namingInProgress_ = true;
  try {
    // A session named "Main" holding number 0 becomes "Main_1".
    SetSessionName(Name() + "_" + std::to_string(autoSessionNumber_ + 1));
  } catch (...) {
    namingInProgress_ = false;
    throw;
  }
  namingInProgress_ = false;
  // The siblings hear of the name only once it has been accepted.
  PropagateSessionName();
}

void TKORVELSession::PropagateSessionName() {
  platform::TComponent* owner = Owner();
  if (owner == nullptr) return;
  for (int i = 0; i < owner->ComponentCount(); ++i) {
    platform::TComponent* component = owner->Components(i);
    if (auto* dataSet = dynamic_cast<TKORVELDBDataSet*>(component)) {
      // Names that differ only in ASCII case count as equal, so the setter is not called for them.
      if (!platform::GbkSameTextIgnoreAsciiCase(dataSet->SessionName(), sessionName_)) {
        dataSet->SetSessionName(sessionName_);
      }
    } else if (auto* database = dynamic_cast<TKORVELDatabase*>(component)) {
      if (!platform::GbkSameTextIgnoreAsciiCase(database->SessionName(), sessionName_)) {
        database->SetSessionName(sessionName_);
      }
    }
  }
}

void TKORVELSession::Notification(platform::TComponent* component, platform::TOperation operation) {
  platform::TComponent::Notification(component, operation);
  // Only components that join this session's own owner are served here. Those already present get
  // the name from PropagateSessionName.
  if (operation != platform::opInsert || !autoSessionName_ || Owner() == nullptr || component->Owner() != Owner()) {
    return;
  }
  if (auto* dataSet = dynamic_cast<TKORVELDBDataSet*>(component)) {
    dataSet->TakeSessionName(sessionName_);
  } else if (auto* database = dynamic_cast<TKORVELDatabase*>(component)) {
    database->TakeSession(this);
  }
}

void TKORVELSession::SetName(std::string name) {
  platform::TComponent::SetName(std::move(name));
  // The new name passes through SetSessionName, so an automatically named session must be inactive
  // to be renamed.
  if (autoSessionName_) AssignAutoSessionName();
}

// Looks for other sessions under the same owner. Two plain sessions may share an owner, since the
// constructor's call objects only to one with automatic names. Switching automatic names on is
// stricter: one other session of either kind is enough to raise.
void TKORVELSession::CheckAutoSessionUnique(platform::TComponent* owner, bool activating) {
  // Without an owner there are no siblings to conflict with.
  if (owner == nullptr) return;
  for (int i = 0; i < owner->ComponentCount(); ++i) {
    auto* other = dynamic_cast<TKORVELSession*>(owner->Components(i));
    if (other == nullptr || other == this) continue;
    if (activating) platform::DatabaseError(sesstext::kAutoSessionOnlyActive);
    if (other->autoSessionName_) platform::DatabaseError(sesstext::kAutoSessionExists);
  }
}

}  // namespace korvel
