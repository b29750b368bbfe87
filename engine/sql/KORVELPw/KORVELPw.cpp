/*
 * Registers two free functions as the password and login dialogs of TKORVELSession, through static
 * calls that need no session.
 */
#include "engine/sql/KORVELPw/KORVELPw.h"

#include "engine/sql/KORVELPw/RemoteLoginDialog.h"
#include "engine/sql/KORVELPw/TKORVELPasswordDialog.h"
#include "engine/sql/TKORVELSession.h"

namespace korvel {

void InstallSessionDialogs() {
  TKORVELSession::InstallPasswordDialog(&ShowPasswordDialog);
  TKORVELSession::InstallLoginDialog(&ShowRemoteLoginDialog);
}

}  // namespace korvel
