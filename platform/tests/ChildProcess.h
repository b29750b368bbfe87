#pragma once
// Test helpers: forked child processes that do something with files, locks or
// sockets and hold it until the test lets them go, for tests of behaviour between
// processes.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>

namespace platform {

// A forked child and a pipe each way between it and the test. The child runs
// `child(fromParent, toParent)` and exits when it returns.
class ForkedChild {
 public:
  explicit ForkedChild(const std::function<void(int fromParent, int toParent)>& child) {
    int toChild[2], toParent[2];
    if (::pipe(toChild) != 0 || ::pipe(toParent) != 0) std::abort();
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(toChild[1]);
      ::close(toParent[0]);
      child(toChild[0], toParent[1]);
      ::_exit(0);
    }
    ::close(toChild[0]);
    ::close(toParent[1]);
    toChild_ = toChild[1];
    fromChild_ = toParent[0];
  }
  ~ForkedChild() { Finish(); }
  ForkedChild(const ForkedChild&) = delete;
  ForkedChild& operator=(const ForkedChild&) = delete;

  // The child's next byte; 0 when it ended.
  char Read() {
    char c = 0;
    return ::read(fromChild_, &c, 1) == 1 ? c : 0;
  }
  bool Tell(char word) { return ::write(toChild_, &word, 1) == 1; }
  // Ends the child at once, as a killed program ends, and waits for it.
  void Kill() {
    if (pid_ > 0) ::kill(pid_, SIGKILL);
    Finish();
  }
  // Tells the child "g" (go), closes the pipes and waits for it; its exit code, -1
  // when it did not exit by itself.
  int Finish() {
    if (pid_ <= 0) return status_;
    ::signal(SIGPIPE, SIG_IGN);  // the child may have ended already
    Tell('g');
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
  int status_ = -1;
};

// A child process that runs `body` and then waits for the parent's word before it
// exits (closing every handle it holds). The child reports readiness by writing one
// byte, so the parent never has to sleep.
class ChildProcess : public ForkedChild {
 public:
  explicit ChildProcess(const std::function<bool()>& body)
      : ForkedChild([&body](int fromParent, int toParent) {
          char ok = body() ? 'y' : 'n';
          if (::write(toParent, &ok, 1) != 1) ::_exit(3);
          char go;
          if (::read(fromParent, &go, 1) != 1) ::_exit(4);
        }) {
    ready_ = Read() == 'y';
  }
  bool Ready() const { return ready_; }

 private:
  bool ready_ = false;
};

}  // namespace platform
