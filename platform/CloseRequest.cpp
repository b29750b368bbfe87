#include "platform/CloseRequest.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "platform/RuntimeFolder.h"

namespace platform {

namespace {

constexpr char kRequestTag[] = "CLOSE\n";
constexpr char kHandled = 'H';
constexpr char kNotThisWindow = 'N';
// How long a receiver waits for a connected sender to finish its request, so that a
// stuck sender cannot hold the window's thread.
constexpr int kRequestWaitMs = 2000;
constexpr size_t kMaxRequest = 4096;

uint64_t Fnv1a(std::string_view text) {
  uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : text) hash = (hash ^ c) * 1099511628211ull;
  return hash;
}

// The socket and lock files' common path. Class and caption are hashed so that any
// caption fits a socket address; the request itself carries both names and the
// receiver checks them, so two names with one hash never reach the wrong window.
std::string WindowBasePath(std::string_view windowClass, std::string_view caption) {
  char name[40];
  std::snprintf(name, sizeof name, "%016llx-%016llx",
                static_cast<unsigned long long>(Fnv1a(windowClass)),
                static_cast<unsigned long long>(Fnv1a(caption)));
  return RuntimeSubfolder("windows") + "/" + name;
}

std::string Request(std::string_view windowClass, std::string_view caption) {
  std::string request = kRequestTag;
  request.append(windowClass).push_back('\0');
  request.append(caption).push_back('\0');
  return request;
}

bool FillAddress(const std::string& path, sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.data(), path.size());
  return true;
}

// A connection to the window's socket, or -1 when no window listens there.
int Connect(std::string_view windowClass, std::string_view caption) {
  sockaddr_un address;
  if (!FillAddress(WindowBasePath(windowClass, caption) + ".sock", address)) return -1;
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  int rc;
  while ((rc = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address)) != 0 &&
         errno == EINTR) {
  }
  if (rc != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool SendAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Reads the sender's request up to its end of stream; false when it does not come.
bool ReadRequest(int fd, std::string& request) {
  char buffer[512];
  while (request.size() <= kMaxRequest) {
    pollfd waiting{fd, POLLIN, 0};
    int ready = ::poll(&waiting, 1, kRequestWaitMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    request.append(buffer, static_cast<size_t>(n));
  }
  return false;
}

[[noreturn]] void Fail(const std::string& what) {
  throw std::system_error(errno, std::generic_category(), what);
}

}  // namespace

CloseResult SendCloseRequest(std::string_view windowClass, std::string_view caption) {
  int fd = Connect(windowClass, caption);
  if (fd < 0) return CloseResult::NoWindow;
  CloseResult result = CloseResult::ReceiverEnded;
  if (SendAll(fd, Request(windowClass, caption)) && ::shutdown(fd, SHUT_WR) == 0) {
    char answer = 0;
    ssize_t n;
    while ((n = ::read(fd, &answer, 1)) < 0 && errno == EINTR) {
    }
    if (n == 1) result = answer == kHandled ? CloseResult::Handled : CloseResult::NoWindow;
  }
  ::close(fd);
  return result;
}

bool WindowExists(std::string_view windowClass, std::string_view caption) {
  int fd = Connect(windowClass, caption);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

CloseRequestListener::CloseRequestListener(std::string windowClass, std::string caption,
                                           std::function<void()> onClose)
    : windowClass_(std::move(windowClass)), caption_(std::move(caption)), onClose_(std::move(onClose)) {
  std::string base = WindowBasePath(windowClass_, caption_);
  lockFd_ = ::open((base + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lockFd_ < 0) Fail("cannot open " + base + ".lock");
  if (::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
    int saved = errno;
    ::close(lockFd_);
    lockFd_ = -1;
    errno = saved;
    if (errno == EWOULDBLOCK) return;  // a live window of this name listens
    Fail("cannot lock " + base + ".lock");
  }
  // Holding the lock, any socket file there is a dead window's.
  socketPath_ = base + ".sock";
  ::unlink(socketPath_.c_str());
  sockaddr_un address;
  if (!FillAddress(socketPath_, address)) {
    errno = ENAMETOOLONG;
    Fail("socket path too long: " + socketPath_);
  }
  socketFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (socketFd_ < 0 || ::bind(socketFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(socketFd_, 8) != 0) {
    int saved = errno;
    if (socketFd_ >= 0) ::close(socketFd_);
    socketFd_ = -1;
    ::close(lockFd_);
    lockFd_ = -1;
    errno = saved;
    Fail("cannot listen on " + socketPath_);
  }
}

CloseRequestListener::~CloseRequestListener() {
  if (socketFd_ >= 0) {
    ::unlink(socketPath_.c_str());  // while the lock still says the name is ours
    ::close(socketFd_);
  }
  if (lockFd_ >= 0) ::close(lockFd_);
}

// One request per call: the handler may destroy this listener (its window closed),
// and a further waiting request keeps the descriptor readable for the next call.
void CloseRequestListener::HandlePending() {
  if (socketFd_ < 0) return;
  int connection;
  while ((connection = ::accept4(socketFd_, nullptr, nullptr, SOCK_CLOEXEC)) < 0 && errno == EINTR) {
  }
  if (connection >= 0) Handle(connection);
}

void CloseRequestListener::Handle(int connection) {
  std::string request;
  // A sender that only looked whether the window exists sends nothing.
  if (!ReadRequest(connection, request) || request.empty()) {
    ::close(connection);
    return;
  }
  if (request != Request(windowClass_, caption_)) {
    SendAll(connection, std::string_view(&kNotThisWindow, 1));
    ::close(connection);
    return;
  }
  std::function<void()> onClose = onClose_;  // outlives this listener if the handler ends it
  onClose();
  SendAll(connection, std::string_view(&kHandled, 1));
  ::close(connection);
}

}  // namespace platform
