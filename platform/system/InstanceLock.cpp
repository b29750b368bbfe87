#include "platform/system/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/system/RuntimeFolder.h"

namespace platform {

namespace {

// A long escaped name is cut into pieces of this many bytes; every piece but the last
// becomes a folder named piece + "+", one byte longer than any file name, so a
// folder never stands where another path's lock file would.
constexpr size_t kPieceLength = 200;

std::string EscapePath(std::string_view path) {
  std::string escaped;
  for (char c : path) {
    if (c == '%')
      escaped += "%25";
    else if (c == '/')
      escaped += "%2F";
    else
      escaped += c;
  }
  return escaped;
}

[[noreturn]] void Fail(const std::string& what) {
  throw std::system_error(errno, std::generic_category(), what);
}

// Opens (creating) the lock file at `name` below the folder `dirFd`, walking the
// folders one at a time so that no path grows beyond the system's limit.
int OpenLockFile(int dirFd, const std::string& name) {
  int current = dirFd;
  size_t start = 0;
  while (true) {
    size_t slash = name.find('/', start);
    std::string component = name.substr(start, slash - start);
    bool last = slash == std::string::npos;
    int next = -1;
    if (last)
      next = ::openat(current, component.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    else if (::mkdirat(current, component.c_str(), 0700) == 0 || errno == EEXIST)
      next = ::openat(current, component.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    int saved = errno;
    if (current != dirFd) ::close(current);
    errno = saved;
    if (next < 0 || last) return next;
    current = next;
    start = slash + 1;
  }
}

}  // namespace

std::string InstanceLock::LockFileName(std::string_view programPath) {
  std::string escaped = EscapePath(programPath);
  std::string name;
  while (escaped.size() > kPieceLength) {
    name += escaped.substr(0, kPieceLength) + "+/";
    escaped.erase(0, kPieceLength);
  }
  return name + escaped;
}

std::string InstanceLock::ExecutablePath() {
  std::string path(4096, '\0');
  ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
  if (n < 0) Fail("cannot read the executable's path");
  path.resize(static_cast<size_t>(n));
  return path;
}

InstanceLock::InstanceLock(std::string_view programPath) {
  std::string folder = RuntimeSubfolder("instances");
  int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) Fail("cannot open " + folder);
  int fd = OpenLockFile(dirFd, LockFileName(programPath));
  int saved = errno;
  ::close(dirFd);
  errno = saved;
  if (fd < 0) Fail("cannot open the instance lock of " + std::string(programPath));
  int rc;
  while ((rc = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
  }
  if (rc == 0) {
    fd_ = fd;
    return;
  }
  saved = errno;
  ::close(fd);
  errno = saved;
  if (errno != EWOULDBLOCK) Fail("cannot lock the instance lock of " + std::string(programPath));
}

InstanceLock::~InstanceLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace platform
