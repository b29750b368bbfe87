/*
 * Sets up and tears down the global session list and default session; a null SessionList marks the
 * layer as not started, so a repeated call of either function does nothing.
 */
#include "engine/sql/KORVELTb.h"

#include "engine/sql/TKORVELSession.h"
#include "engine/sql/TKORVELSessionList.h"

namespace korvel {

void InitializeKORVELTb() {
  if (SessionList != nullptr) return;
  SessionList = new TKORVELSessionList();
  DefaultSessionComponent = new TKORVELSession(nullptr);
  DefaultSessionComponent->SetSessionName("Default");
}

void FinalizeKORVELTb() {
  if (SessionList == nullptr) return;
  SessionList->FreeAllSessions();
  delete SessionList;
  SessionList = nullptr;
  DefaultSessionComponent = nullptr;
}

}  // namespace korvel
