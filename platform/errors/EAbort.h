#pragma once
// EAbort: the silent exception. It unwinds the current operation like any error, but
// the application's exception handler never shows it.

#include <stdexcept>

namespace platform {

class EAbort : public std::runtime_error {
 public:
  EAbort() : std::runtime_error("Operation aborted") {}
};

// Abandons the current operation silently.
[[noreturn]] inline void Abort() { throw EAbort(); }

}  // namespace platform
