#pragma once
// Test helper: SIGTERM held back (blocked) in the calling thread while it lives, so
// that a program started meanwhile inherits the block and a SIGTERM the test sends
// arrives once the program's window can take it (platform/qt/TermSignal.h).

#include <signal.h>

namespace platform::tests {

class TermHeldBack {
 public:
  TermHeldBack() {
    sigset_t term;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    ::pthread_sigmask(SIG_BLOCK, &term, &previous_);
  }
  ~TermHeldBack() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  TermHeldBack(const TermHeldBack&) = delete;
  TermHeldBack& operator=(const TermHeldBack&) = delete;

 private:
  sigset_t previous_;
};

}  // namespace platform::tests
