/*
 * Carries SIGTERM out of the signal handler over a socket pair: OnTerm writes a byte to one end,
 * and a QSocketNotifier on the other reads it in the Qt event loop and calls `act`.
 */
#include "platform/qt/TermSignal.h"

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>

#include <utility>

namespace platform {

namespace {

int termPipe[2] = {-1, -1};

// Restricted to async-signal-safe calls, hence a bare write and no Qt.
void OnTerm(int) {
  const char byte = 1;
  [[maybe_unused]] ssize_t written = ::write(termPipe[1], &byte, 1);
}

}  // namespace

void OnTerminationRequest(QObject& context, std::function<void()> act) {
  if (termPipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, termPipe) != 0) return;
  auto* notifier = new QSocketNotifier(termPipe[0], QSocketNotifier::Read, &context);
  QObject::connect(notifier, &QSocketNotifier::activated, &context, [act = std::move(act)] {
    char byte;
    [[maybe_unused]] ssize_t got = ::read(termPipe[0], &byte, 1);
    act();
  });
  struct sigaction action = {};
  action.sa_handler = OnTerm;
  ::sigaction(SIGTERM, &action, nullptr);
  // Unblocked last, so that a pending SIGTERM finds the pipe, notifier and handler in place.
  sigset_t term;
  sigemptyset(&term);
  sigaddset(&term, SIGTERM);
  ::sigprocmask(SIG_UNBLOCK, &term, nullptr);
}

}  // namespace platform
