/*
 * Registers session components in the order they are added, finds them by name and hands out
 * numbers for automatic session names. The list stores plain pointers, and FreeAllSessions is the
 * one place here that deletes them. Two locks divide the work: one guards the list, while the
 * component lock guards the numbers.
 */
#include "engine/sql/TKORVELSessionList.h"

#include <algorithm>
#include <string>

#include "engine/sql/SessionTexts.h"
#include "engine/sql/TKORVELSession.h"
#include "platform/dataset/DatabaseError.h"
#include "platform/text/Gbk.h"

namespace korvel {

TKORVELSessionList* SessionList = nullptr;
TKORVELSession* DefaultSessionComponent = nullptr;

TKORVELSessionList::TKORVELSessionList() {
  componentLock_ = AllocCriticalSection();
  InitCriticalSection(componentLock_);
}

TKORVELSessionList::~TKORVELSessionList() {
  DoneCriticalSection(componentLock_);
  FreeCriticalSection(componentLock_);
}

void TKORVELSessionList::AddSession(TKORVELSession* session) {
  TSectionLock guard(listLock_);
  // Holds for any addition to an empty list, so a session added after all others were removed is
  // marked as well.
  if (sessions_.empty()) session->MarkDefaultSession();
  sessions_.push_back(session);
}

void TKORVELSessionList::RemoveSession(TKORVELSession* session) {
  TSectionLock guard(listLock_);
  sessions_.erase(std::remove(sessions_.begin(), sessions_.end(), session), sessions_.end());
}

TKORVELSession* TKORVELSessionList::FindSession(std::string_view name) {
  if (name.empty()) return DefaultSessionComponent;
  TSectionLock guard(listLock_);
  for (TKORVELSession* session : sessions_) {
    if (platform::GbkSameTextIgnoreAsciiCase(session->SessionName(), name)) return session;
  }
  return nullptr;
}

TKORVELSession* TKORVELSessionList::GetSession(std::string_view name) {
  TKORVELSession* session = FindSession(name);
  if (session == nullptr) platform::DatabaseErrorFmt(sesstext::kSessionNameInvalid, {name});
  return session;
}

// Deletes from the newest to the oldest. The loop ends only because a deleted session leaves the
// list, and no list lock is held during the delete, so RemoveSession can take it.
void TKORVELSessionList::FreeAllSessions() {
  while (TKORVELSession* last = Count() > 0 ? Session(Count() - 1) : nullptr) delete last;
}

int TKORVELSessionList::Count() {
  TSectionLock guard(listLock_);
  return static_cast<int>(sessions_.size());
}

TKORVELSession* TKORVELSessionList::Session(int index) {
  TSectionLock guard(listLock_);
  // A bad index throws std::out_of_range; a negative one turns into a huge size_t and fails the
  // same way.
  return sessions_.at(static_cast<size_t>(index));
}

int TKORVELSessionList::TakeAutoSessionNumber() {
  TSectionLock guard(*componentLock_);
  // With 0 and 2 taken and 1 free, the result is 1; with 0 and 1 taken and no gap, the vector
  // grows and the result is 2.
  auto free = std::find(autoNumbers_.begin(), autoNumbers_.end(), false);
  const int number = static_cast<int>(free - autoNumbers_.begin());
  if (free == autoNumbers_.end()) autoNumbers_.push_back(true);
  else *free = true;
  return number;
}

void TKORVELSessionList::ReleaseAutoSessionNumber(int number) {
  TSectionLock guard(*componentLock_);
  // A number that was never handed out is ignored. The vector does not shrink; the slot is simply
  // free for the next taker.
  if (number >= 0 && static_cast<size_t>(number) < autoNumbers_.size()) autoNumbers_[static_cast<size_t>(number)] = false;
}

}  // namespace korvel
