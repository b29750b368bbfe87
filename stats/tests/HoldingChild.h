#pragma once
// Test helper: a child process that holds a file open as the engine holds its tables
// (a shared lock), from its construction until its end.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace stats::fixtures {

// Holds the file at `linuxPath` (Linux form) until the helper goes.
class HoldingChild {
 public:
  explicit HoldingChild(const std::string& linuxPath) {
    int ready[2];
    if (::pipe(ready) != 0 || ::pipe(release_) != 0) std::abort();
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(release_[1]);
      const int fd = ::open(linuxPath.c_str(), O_RDWR);
      if (fd < 0 || ::flock(fd, LOCK_SH) != 0) ::_exit(2);
      char c = 'h';
      if (::write(ready[1], &c, 1) != 1) ::_exit(3);
      (void)::read(release_[0], &c, 1);
      ::_exit(0);
    }
    ::close(ready[1]);  // a child that could not hold the file ends the wait
    char c;
    held_ = ::read(ready[0], &c, 1) == 1;
    ::close(ready[0]);
  }
  ~HoldingChild() {
    ::close(release_[1]);
    ::close(release_[0]);
    ::waitpid(pid_, nullptr, 0);
  }
  bool Held() const { return held_; }

 private:
  pid_t pid_ = -1;
  int release_[2];
  bool held_ = false;
};

}  // namespace stats::fixtures
