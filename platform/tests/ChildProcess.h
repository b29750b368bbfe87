#pragma once
// Test helper: a forked child process that does something with files and holds it
// until the test lets it go, for tests of behaviour between processes.

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>

namespace platform {

// A child process that runs `body` and then waits for the parent's word before it
// exits (closing every handle it holds). The child reports readiness by writing one
// byte, so the parent never has to sleep.
class ChildProcess {
 public:
  explicit ChildProcess(const std::function<bool()>& body) {
    int toChild[2], toParent[2];
    if (::pipe(toChild) != 0 || ::pipe(toParent) != 0) std::abort();
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(toChild[1]);
      ::close(toParent[0]);
      char ok = body() ? 'y' : 'n';
      if (::write(toParent[1], &ok, 1) != 1) ::_exit(3);
      char go;
      if (::read(toChild[0], &go, 1) != 1) ::_exit(4);
      ::_exit(0);
    }
    ::close(toChild[0]);
    ::close(toParent[1]);
    toChild_ = toChild[1];
    fromChild_ = toParent[0];
    char ok = 'n';
    ready_ = ::read(fromChild_, &ok, 1) == 1 && ok == 'y';
  }
  ~ChildProcess() { Finish(); }
  bool Ready() const { return ready_; }
  // Lets the child exit and waits for it.
  int Finish() {
    if (pid_ <= 0) return status_;
    char go = 'g';
    (void)::write(toChild_, &go, 1);
    ::close(toChild_);
    ::close(fromChild_);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = 0;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return status_;
  }

 private:
  pid_t pid_ = 0;
  int toChild_ = -1, fromChild_ = -1;
  bool ready_ = false;
  int status_ = -1;
};

}  // namespace platform
