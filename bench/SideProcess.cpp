/*
 * Forks a child to run one side and carries its report back as text through a pipe. The report's
 * Sink writes to that pipe while the side runs, and the tail lines follow at the end. The parent
 * reads to end of file, reaps the child and parses what arrived.
 */
#include "bench/SideProcess.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <string>
#include <system_error>

namespace bench {

namespace {

// A pipe may take only part of the text, so the loop goes on from the bytes already written; an
// interrupted call is repeated.
void WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t written = ::write(fd, text.data() + done, text.size() - done);
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      return;
    }
    done += static_cast<size_t>(written);
  }
}

std::string ReadAll(int fd) {
  std::string text;
  char chunk[4096];
  for (;;) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got <= 0) {
      return text;
    }
    text.append(chunk, static_cast<size_t>(got));
  }
}

[[noreturn]] void RunChild(int fd, const std::function<void(TSideReport&)>& side) {
  TSideReport report;
  report.Sink = [fd](const std::string& line) { WriteAll(fd, line); };
  report.BaseKb = ResidentKb("VmRSS");
  try {
    // An exception has to stop here: beyond this function the child would carry on in its own copy
    // of the caller's code.
    side(report);
  } catch (const std::exception& error) {
    report.Failure = error.what();
  } catch (...) {
    report.Failure = "unknown exception";
  }
  report.PeakKb = ResidentKb("VmHWM");
  WriteAll(fd, report.TailLines());
  ::close(fd);
  ::_exit(0);
}

}  // namespace

TSideReport RunSideInChild(const std::function<void(TSideReport&)>& side) {
  int fds[2];
  if (::pipe(fds) != 0) {
    throw std::system_error(errno, std::generic_category(), "pipe");
  }
  const pid_t child = ::fork();
  if (child < 0) {
    throw std::system_error(errno, std::generic_category(), "fork");
  }
  if (child == 0) {
    ::close(fds[0]);
    RunChild(fds[1], side);
  }
  ::close(fds[1]);
  // Read before waiting, because a child blocked on a full pipe would never exit. End of file
  // comes only when no write end is open, hence the parent's own is closed first.
  const std::string text = ReadAll(fds[0]);
  ::close(fds[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  TSideReport report = TSideReport::Parse(text);
  // A killed child could not report its own failure, so it is taken from the wait status; the
  // lines parsed before stay.
  if (WIFSIGNALED(status)) {
    report.Failure = std::string("killed by signal ") + std::to_string(WTERMSIG(status)) + " (" +
                     ::strsignal(WTERMSIG(status)) + ")";
  }
  return report;
}

}  // namespace bench
