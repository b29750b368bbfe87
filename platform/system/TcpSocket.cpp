/*
 * Keeps one TCP connection in a descriptor that is -1 while there is none. Connecting closes the
 * previous connection, tries the first IPv4 address found in non-blocking mode, and stores the
 * descriptor once blocking mode is back. Sending and receiving then work on that blocking
 * descriptor and retry when a signal interrupts them.
 */
#include "platform/system/TcpSocket.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace platform {
namespace {

// Waits for `events` on the descriptor, retrying after signals: >0 ready, 0 timed out,
// -1 failed.
int PollFor(int fd, short events, int timeoutMs) {
  pollfd entry{fd, events, 0};
  for (;;) {
    int ready = ::poll(&entry, 1, timeoutMs);
    if (ready >= 0 || errno != EINTR) return ready;
  }
}

bool SetBlocking(int fd, bool blocking) {
  int flags = ::fcntl(fd, F_GETFL, 0);
  if (flags < 0) return false;
  flags = blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK);
  return ::fcntl(fd, F_SETFL, flags) == 0;
}

}  // namespace

TcpSocket::~TcpSocket() { Close(); }

void TcpSocket::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool TcpSocket::Connect(const std::string& host, const std::string& service, int timeoutMs) {
  Close();
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0 || found == nullptr) {
    // The resolver reports its own codes, not errno values, so a failed lookup is recorded as one
    // fixed system error.
    lastError_ = EHOSTUNREACH;
    return false;
  }
  int fd = ::socket(found->ai_family, found->ai_socktype | SOCK_CLOEXEC, found->ai_protocol);
  bool connected = false;
  if (fd >= 0 && SetBlocking(fd, false)) {
    // A non-blocking connect bounded by poll, so an unreachable host cannot hold the
    // caller longer than the time-out.
    if (::connect(fd, found->ai_addr, found->ai_addrlen) == 0) {
      connected = true;
    } else if (errno == EINPROGRESS && PollFor(fd, POLLOUT, timeoutMs) > 0) {
      // Being writable just means the attempt has ended; SO_ERROR tells how, and is copied to
      // errno to be recorded below.
      int error = 0;
      socklen_t size = sizeof error;
      if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0) errno = error;
      connected = error == 0;
    } else if (errno == EINPROGRESS) {
      // When poll times out, errno still holds EINPROGRESS from connect. A failed poll has set its
      // own error, which is kept.
      errno = ETIMEDOUT;
    }
  }
  // Recorded before the cleanup calls, which may change errno.
  lastError_ = connected ? 0 : errno;
  ::freeaddrinfo(found);
  if (connected && SetBlocking(fd, true)) {
    fd_ = fd;
    return true;
  }
  if (fd >= 0) ::close(fd);
  return false;
}

size_t TcpSocket::Send(const uint8_t* data, size_t length, size_t maxPiece) {
  size_t sent = 0;
  while (fd_ >= 0 && sent < length) {
    // With 10 bytes and a maxPiece of 4, the pieces are 4, 4 and 2. If send takes less than a
    // piece, the next one starts after the bytes really taken.
    size_t piece = length - sent < maxPiece ? length - sent : maxPiece;
    ssize_t written = ::send(fd_, data + sent, piece, MSG_NOSIGNAL);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      lastError_ = errno;
      break;
    }
    sent += static_cast<size_t>(written);
  }
  return sent;
}

TcpSocket::WaitResult TcpSocket::WaitReadable(int timeoutMs) {
  if (fd_ < 0) return WaitResult::Failed;
  int ready = PollFor(fd_, POLLIN, timeoutMs);
  if (ready > 0) return WaitResult::Readable;
  if (ready == 0) return WaitResult::TimedOut;
  lastError_ = errno;
  return WaitResult::Failed;
}

// Blocks while nothing has arrived, so a caller that needs a time-out calls WaitReadable first.
long TcpSocket::Receive(uint8_t* data, size_t length) {
  if (fd_ < 0) return -1;
  for (;;) {
    ssize_t got = ::recv(fd_, data, length, 0);
    if (got >= 0) return static_cast<long>(got);
    if (errno == EINTR) continue;
    lastError_ = errno;
    return -1;
  }
}

}  // namespace platform
