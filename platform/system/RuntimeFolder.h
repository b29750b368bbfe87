#pragma once
// The per-user folder for the suite's run-time objects: the single-instance locks and
// the close-request sockets of the windows. It is $XDG_RUNTIME_DIR/retiree-suite, or
// /tmp/retiree-suite-<uid> when XDG_RUNTIME_DIR is not set.

#include <string>

namespace platform {

// The folder (Linux path), created with mode 0700 when missing. Throws
// std::system_error when it cannot be made, and when what stands there is not a
// folder of this user closed to others: another user could otherwise plant locks or
// sockets in it and block or impersonate the programs.
std::string RuntimeFolder();

// A subfolder of RuntimeFolder(), created when missing.
std::string RuntimeSubfolder(const std::string& name);

}  // namespace platform
