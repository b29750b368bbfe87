#include "platform/files/WholeFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <vector>

#include "platform/files/FileFaultSeam.h"
#include "platform/files/WinPath.h"

namespace platform {
namespace {

// Keeps errno of the failure across the clean-up calls that follow it.
class SavedErrno {
 public:
  SavedErrno() : value_(errno) {}
  ~SavedErrno() { errno = value_; }

 private:
  int value_;
};

// The bytes of a whole file as one write step of the failing-file seam.
bool WriteStep(int fd, std::string_view bytes) {
  const TFileStepOutcome step = FileStep(TFileStep::Write);
  if (step == TFileStepOutcome::Proceed) return WriteFully(fd, bytes);
  if (step == TFileStepOutcome::CutShort) WriteFully(fd, bytes.substr(0, bytes.size() / 2));
  errno = FileFaultError();
  return false;
}

// The side files of a target are named <target>.new-<pid>-<n>, by the process that
// writes them, so that one whose writer is gone can be told from a live writer's.
std::string SideFilePrefix(const std::string& target) { return target + ".new-"; }

// The writer's process id that a side file's name carries after `prefix`; 0 for
// another name.
pid_t WriterOf(const std::string& name, const std::string& prefix) {
  if (!name.starts_with(prefix)) return 0;
  const size_t dash = name.find('-', prefix.size());
  if (dash == std::string::npos || dash == prefix.size() || dash + 1 == name.size()) return 0;
  const std::string pid = name.substr(prefix.size(), dash - prefix.size());
  const std::string count = name.substr(dash + 1);
  if (pid.size() > 9 || pid.find_first_not_of("0123456789") != std::string::npos ||
      count.find_first_not_of("0123456789") != std::string::npos)
    return 0;
  return static_cast<pid_t>(std::stol(pid));
}

// Removes the side files of `target` that a writer killed before its rename left: those
// whose process no longer exists. A live writer's file, and this process's, stay.
void RemoveDeadSideFiles(const std::string& target) {
  SavedErrno saved;
  const size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
  const std::string prefix = SideFilePrefix(slash == std::string::npos ? target : target.substr(slash + 1));
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  std::vector<std::string> dead;
  while (const dirent* entry = ::readdir(dir)) {
    const pid_t writer = WriterOf(entry->d_name, prefix);
    if (writer > 0 && writer != ::getpid() && ::kill(writer, 0) != 0 && errno == ESRCH)
      dead.push_back(folder + "/" + entry->d_name);
  }
  ::closedir(dir);
  for (const std::string& path : dead) ::unlink(path.c_str());
}

// A new file beside `target` that no one else uses; -1 when the folder refuses it.
int CreateSideFile(const std::string& target, mode_t mode, std::string& sidePath) {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    sidePath = SideFilePrefix(target) + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    const int fd = ::open(sidePath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// The folder's own entry is flushed so that the rename survives a power cut.
void FlushFolderOfFile(const std::string& path) {
  const size_t slash = path.rfind('/');
  FlushFolderEntries(slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash)));
}

}  // namespace

bool ReadWholeFile(std::string_view winPath, std::string& bytes) {
  const std::string path = WinPathToLinux(winPath);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool read = ReadFully(fd, bytes);
  SavedErrno saved;
  ::close(fd);
  return read;
}

bool ReplaceWholeFileFrom(std::string_view winPath, const std::function<bool(const WholeFileSink& write)>& produce) {
  const std::string target = WinPathToLinux(winPath);
  mode_t mode = 0666;  // a new file: what the process's umask allows
  struct stat old {};
  const bool replacing = ::stat(target.c_str(), &old) == 0;
  if (replacing) {
    if (S_ISDIR(old.st_mode)) {
      errno = EISDIR;
      return false;
    }
    if ((old.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
      errno = EACCES;
      return false;
    }
    mode = old.st_mode & 07777;
  }
  RemoveDeadSideFiles(target);
  if (!FileStepAllowed(TFileStep::Create)) return false;
  std::string sidePath;
  const int fd = CreateSideFile(target, mode, sidePath);
  if (fd < 0) return false;
  // The umask does not narrow the mode of the file being replaced.
  const WholeFileSink sink = [fd](std::string_view piece) { return WriteStep(fd, piece); };
  bool written = false;
  try {
    written = (!replacing || ::fchmod(fd, mode) == 0) && produce(sink) && ::fsync(fd) == 0;
  } catch (...) {
    ::close(fd);
    ::unlink(sidePath.c_str());
    throw;
  }
  if (!written) {
    SavedErrno saved;
    ::close(fd);
    ::unlink(sidePath.c_str());
    return false;
  }
  if (::close(fd) != 0 || !FileStepAllowed(TFileStep::Rename) || ::rename(sidePath.c_str(), target.c_str()) != 0) {
    SavedErrno saved;
    ::unlink(sidePath.c_str());
    return false;
  }
  FlushFolderOfFile(target);
  return true;
}

bool ReplaceWholeFile(std::string_view winPath, std::string_view bytes) {
  return ReplaceWholeFileFrom(winPath, [bytes](const WholeFileSink& write) { return write(bytes); });
}

bool WriteFully(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

bool ReadFully(int fd, std::string& bytes) {
  std::string contents;
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) break;
    contents.append(buffer, static_cast<size_t>(got));
  }
  bytes = std::move(contents);
  return true;
}

bool FlushFolderEntries(const std::string& linuxFolder) {
  const int fd = ::open(linuxFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool flushed = ::fsync(fd) == 0;
  return ::close(fd) == 0 && flushed;
}

bool CreateWholeFile(std::string_view winPath, std::string_view bytes) {
  const std::string path = WinPathToLinux(winPath);
  if (!FileStepAllowed(TFileStep::Create)) return false;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const bool written = WriteStep(fd, bytes);
  if (::close(fd) == 0 && written) return true;
  SavedErrno saved;
  ::unlink(path.c_str());
  return false;
}

}  // namespace platform
