#pragma once
// TKORVELSessionList: every live session component of the process, in creation order,
// the numbers taken by automatic session names, and the component lock: the one
// critical section through which session-level calls into the engine are serialised.

#include <string_view>
#include <vector>

#include "engine/base/CriticalSection.h"

namespace korvel {

class TKORVELSession;

class TKORVELSessionList {
 public:
  TKORVELSessionList();
  ~TKORVELSessionList();
  TKORVELSessionList(const TKORVELSessionList&) = delete;
  TKORVELSessionList& operator=(const TKORVELSessionList&) = delete;

  // The first session added becomes the default session.
  void AddSession(TKORVELSession* session);
  void RemoveSession(TKORVELSession* session);
  // Empty name: the default session; otherwise the first session of that name
  // (ignoring case), or nullptr.
  TKORVELSession* FindSession(std::string_view name);
  // FindSession, refusing a name that names no session.
  TKORVELSession* GetSession(std::string_view name);
  void FreeAllSessions();
  int Count();
  TKORVELSession* Session(int index);

  // The lowest free automatic-name number, now taken; and giving one back.
  int TakeAutoSessionNumber();
  void ReleaseAutoSessionNumber(int number);

  TCriticalSection& ComponentLock() { return *componentLock_; }

 private:
  // Guards the list itself (the component lock guards the numbers).
  TCriticalSection listLock_;
  std::vector<TKORVELSession*> sessions_;
  std::vector<bool> autoNumbers_;
  TCriticalSection* componentLock_ = nullptr;
};

extern TKORVELSessionList* SessionList;
extern TKORVELSession* DefaultSessionComponent;

}  // namespace korvel
