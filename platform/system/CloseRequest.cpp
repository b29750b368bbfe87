#include "platform/system/CloseRequest.h"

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
#include <cstdlib>
#include <mutex>
#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/system/InstanceLock.h"
#include "platform/system/RuntimeFolder.h"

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

std::string HashText(std::string_view text) {
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(Fnv1a(text)));
  return hex;
}

std::mutex& ScopeMutex() {
  static std::mutex m;
  return m;
}
std::string& InstallationSetting() {
  static std::string folder;
  return folder;
}

// The folder of the windows this process reaches: one per installation folder and
// display, so that a program of one installation never finds (nor closes) a window
// of another installation, nor one shown on another display.
std::string WindowsFolder() {
  std::string installation = CloseRequestInstallation();
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  std::string scope = installation;
  scope.append(1, '\0').append(display ? display : "").append(1, '\0').append(wayland ? wayland : "");
  return RuntimeSubfolder("windows-" + HashText(scope));
}

// The socket and lock files' common path. Class and caption are hashed so that any
// caption fits a socket address; the request itself carries both names and the
// receiver checks them, so two names with one hash never reach the wrong window.
std::string WindowBasePath(std::string_view windowClass, std::string_view caption) {
  return WindowsFolder() + "/" + HashText(windowClass) + "-" + HashText(caption);
}

// The sockets that may belong to a window of that class and caption, where an empty
// name stands for any: one path when both are given, else every socket whose file
// name carries the given one's hash (in name order, so a search is repeatable).
std::vector<std::string> CandidateSockets(std::string_view windowClass, std::string_view caption) {
  if (!windowClass.empty() && !caption.empty()) return {WindowBasePath(windowClass, caption) + ".sock"};
  const std::string folder = WindowsFolder();
  const std::string prefix = windowClass.empty() ? std::string() : HashText(windowClass) + "-";
  const std::string suffix = caption.empty() ? std::string() : "-" + HashText(caption);
  std::vector<std::string> paths;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (entry.path().extension() != ".sock") continue;
    const std::string stem = entry.path().stem().string();
    if (stem.size() != 33) continue;
    if (!prefix.empty() && stem.compare(0, prefix.size(), prefix) != 0) continue;
    if (!suffix.empty() && stem.compare(stem.size() - suffix.size(), suffix.size(), suffix) != 0) continue;
    paths.push_back(entry.path().string());
  }
  std::sort(paths.begin(), paths.end());
  return paths;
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

// A connection to the socket at `path`, or -1 when no window listens there.
int Connect(const std::string& path) {
  sockaddr_un address;
  if (!FillAddress(path, address)) return -1;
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

// Whether a request for (class, caption), either of which may be empty for any,
// names the window (ownClass, ownCaption).
bool RequestNames(const std::string& request, const std::string& ownClass, const std::string& ownCaption) {
  const size_t tagLength = sizeof kRequestTag - 1;
  if (request.compare(0, tagLength, kRequestTag) != 0) return false;
  const size_t classEnd = request.find('\0', tagLength);
  if (classEnd == std::string::npos) return false;
  const size_t captionEnd = request.find('\0', classEnd + 1);
  if (captionEnd == std::string::npos || captionEnd + 1 != request.size()) return false;
  const std::string_view asked(request);
  const std::string_view askedClass = asked.substr(tagLength, classEnd - tagLength);
  const std::string_view askedCaption = asked.substr(classEnd + 1, captionEnd - classEnd - 1);
  if (askedClass.empty() && askedCaption.empty()) return false;
  return (askedClass.empty() || askedClass == ownClass) && (askedCaption.empty() || askedCaption == ownCaption);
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

namespace {

// One request to the window listening at `path`.
CloseResult SendCloseRequestTo(const std::string& path, std::string_view windowClass, std::string_view caption) {
  int fd = Connect(path);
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

}  // namespace

void SetCloseRequestInstallation(std::string linuxFolder) {
  std::lock_guard<std::mutex> guard(ScopeMutex());
  InstallationSetting() = std::move(linuxFolder);
}

std::string CloseRequestInstallation() {
  {
    std::lock_guard<std::mutex> guard(ScopeMutex());
    if (!InstallationSetting().empty()) return std::filesystem::weakly_canonical(InstallationSetting()).string();
  }
  return std::filesystem::path(InstanceLock::ExecutablePath()).parent_path().string();
}

CloseResult SendCloseRequest(std::string_view windowClass, std::string_view caption) {
  if (windowClass.empty() && caption.empty()) return CloseResult::NoWindow;
  for (const std::string& path : CandidateSockets(windowClass, caption)) {
    const CloseResult result = SendCloseRequestTo(path, windowClass, caption);
    if (result != CloseResult::NoWindow) return result;
  }
  return CloseResult::NoWindow;
}

bool WindowExists(std::string_view windowClass, std::string_view caption) {
  if (windowClass.empty() && caption.empty()) return false;
  for (const std::string& path : CandidateSockets(windowClass, caption)) {
    int fd = Connect(path);
    if (fd < 0) continue;
    ::close(fd);
    return true;
  }
  return false;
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
  if (!RequestNames(request, windowClass_, caption_)) {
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
