#pragma once
// The remote login prompt: asks for the user name and password with which a remote
// session logs in to its server, when the session's program supplies no login itself.

#include <string>

namespace korvel {

// Shows the prompt modally with the given texts (GBK) filled in; on OK they become the
// typed ones and the answer is true, on Cancel they stay and the answer is false.
// Needs the application object.
bool ShowRemoteLoginDialog(std::string& userName, std::string& password);

}  // namespace korvel
