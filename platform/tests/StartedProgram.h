#pragma once
// Test helper: a program started as its own process with its standard output and
// error read by the test, line by line, each wait bounded.

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace platform::tests {

class StartedProgram {
 public:
  StartedProgram(const std::string& path, std::vector<std::string> arguments) {
    int out[2], err[2];
    if (::pipe(out) != 0 || ::pipe(err) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, err[0]);
    std::vector<std::string> argv{path};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> pointers;
    for (std::string& a : argv) pointers.push_back(a.data());
    pointers.push_back(nullptr);
    if (::posix_spawn(&pid_, path.c_str(), &actions, nullptr, pointers.data(), environ) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    out_ = out[0];
    err_ = err[0];
  }
  ~StartedProgram() {
    Kill();
    ::close(out_);
    ::close(err_);
  }
  StartedProgram(const StartedProgram&) = delete;
  StartedProgram& operator=(const StartedProgram&) = delete;

  // The next line of standard output; nothing when the program ended or said nothing
  // within the time.
  std::optional<std::string> ReadLine(std::chrono::seconds within = std::chrono::seconds(30)) {
    const auto until = std::chrono::steady_clock::now() + within;
    while (true) {
      if (const size_t end = outText_.find('\n'); end != std::string::npos) {
        std::string line = outText_.substr(0, end);
        outText_.erase(0, end + 1);
        return line;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !ReadSome(out_, outText_, static_cast<int>(left.count()))) return std::nullopt;
    }
  }
  // Waits (bounded) for the program's end: its exit code, -1 when it was killed or
  // did not end in time.
  int Wait(std::chrono::seconds within = std::chrono::seconds(30)) {
    const auto until = std::chrono::steady_clock::now() + within;
    while (!Reaped(WNOHANG) && std::chrono::steady_clock::now() < until) ::usleep(10000);
    return pid_ > 0 ? -1 : code_;
  }
  // Whether the program still runs; once it has ended, its exit code is kept for Wait.
  bool Running() { return !Reaped(WNOHANG); }
  void Signal(int signal) {
    if (pid_ > 0) ::kill(pid_, signal);
  }
  void Kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    Reaped(0);
  }
  // Everything the program wrote to standard error so far (after its end: all).
  std::string Errors() {
    while (ReadSome(err_, errText_, 0)) {
    }
    return errText_;
  }

 private:
  // Collects the ended program (waiting as `options` say) and keeps its exit code; true
  // once it has been collected. A program is collected once, so its number is never
  // signalled after another process may have taken it.
  bool Reaped(int options) {
    if (pid_ <= 0) return true;
    int status = 0;
    if (::waitpid(pid_, &status, options) != pid_) return false;
    pid_ = 0;
    code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return true;
  }

  static bool ReadSome(int fd, std::string& into, int timeoutMs) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0) return false;
    char buffer[4096];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) return false;
    into.append(buffer, static_cast<size_t>(n));
    return true;
  }

  pid_t pid_ = 0;
  int out_ = -1, err_ = -1;
  int code_ = -1;
  std::string outText_, errText_;
};

}  // namespace platform::tests
