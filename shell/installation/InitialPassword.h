#pragma once
// The first password of the super user SA when the installation's settings name none:
// 12 characters drawn evenly from the ASCII letters and digits by the operating
// system's random source. It is shown once and never written to a file.

#include <string>

namespace shell {

// Throws std::runtime_error when the random source cannot start.
std::string MakeInitialPassword();

// The notice that shows it (GBK).
std::string InitialPasswordNotice(const std::string& password);

}  // namespace shell
