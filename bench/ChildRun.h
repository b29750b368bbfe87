#pragma once
// Runs one side of a two-sided benchmark in a forked child process of its own and
// hands back what it measured. In one process the side run second would reuse the
// heap the first one freed and skip the first touch of those pages, which the first
// side paid for (some 6 to 25 microseconds a page on the virtual machines the suite
// was measured on); each in a fresh process, both sides pay for their own memory.

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <stdexcept>
#include <type_traits>

namespace bench {

// `Result` is sent through a pipe as its bytes, so it must be trivially copyable. A side
// that throws has its error raised here, in the parent.
template <class Result>
Result RunInChild(const std::function<Result()>& side) {
  static_assert(std::is_trivially_copyable_v<Result>, "a side's result crosses a pipe as bytes");
  struct Message {
    Result result;
    char error[512];
  };
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) throw std::runtime_error("pipe failed");
  std::fflush(nullptr);  // what the parent printed is not printed again by the child
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    ::close(pipeEnds[0]);
    Message message{};
    try {
      message.result = side();
    } catch (const std::exception& e) {
      std::snprintf(message.error, sizeof message.error, "%s", e.what());
    }
    std::fflush(nullptr);
    const bool written = ::write(pipeEnds[1], &message, sizeof message) == static_cast<ssize_t>(sizeof message);
    ::_exit(written ? 0 : 1);
  }
  ::close(pipeEnds[1]);
  Message message{};
  const ssize_t got = ::read(pipeEnds[0], &message, sizeof message);
  ::close(pipeEnds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (got != static_cast<ssize_t>(sizeof message)) throw std::runtime_error("a side stopped without its figures");
  if (message.error[0]) throw std::runtime_error(message.error);
  return message.result;
}

}  // namespace bench
