#pragma once
// Test helper: a child process that stands stopped while it holds something this
// process's next open or create must wait for. The engine's first lock wait lets it go
// on and waits for its end, so that the wait ends with what it held given up.

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <cstddef>

#include "engine/base/LockAttempts.h"

namespace korvel::test {

class StoppedChild {
 public:
  // Takes over the lock waits, with a small budget, until Finish.
  explicit StoppedChild(pid_t pid) : pid_(pid) {
    SetLockAttemptBudget({4, 3});
    SetLockWaitFunction([this](uint32_t) {
      ++Waits;
      Resume();
    });
  }
  StoppedChild(const StoppedChild&) = delete;
  StoppedChild& operator=(const StoppedChild&) = delete;

  // The lock waits are the engine's own again, and the child has gone on to its end.
  void Finish() {
    SetLockWaitFunction(nullptr);
    ResetLockAttemptBudget();
    Resume();
  }

  size_t Waits = 0;
  bool Ended = false;
  int Status = 0;  // the child's wait status once it ended

 private:
  void Resume() {
    if (Ended) return;
    ::kill(pid_, SIGCONT);
    Ended = ::waitpid(pid_, &Status, 0) == pid_;
  }

  pid_t pid_;
};

}  // namespace korvel::test
