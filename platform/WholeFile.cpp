/*
 * Reads and writes whole files through raw descriptors, reporting failure as false. A replacement
 * is written to a new file in the same folder, flushed, and renamed over the target, so a failure
 * before the rename leaves the old contents in place. Creating, writing and renaming each first
 * ask the fault seam, which can refuse the step or cut a write short.
 */
#include "platform/WholeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

#include "platform/FileFaultSeam.h"
#include "platform/WinPath.h"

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
  // Half of the bytes are written before the failure is reported, and errno is set last because
  // the write may change it.
  if (step == TFileStepOutcome::CutShort) WriteFully(fd, bytes.substr(0, bytes.size() / 2));
  errno = FileFaultError();
  return false;
}

// A new file beside `target` that no one else uses; -1 when the folder refuses it.
int CreateSideFile(const std::string& target, mode_t mode, std::string& sidePath) {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    sidePath = target + ".new-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    const int fd = ::open(sidePath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    // Only a name already taken is worth another try; other errors, such as a folder without write
    // permission, are returned at once.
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
  // Made before close and destroyed after it, so the caller sees the errno of the read.
  SavedErrno saved;
  ::close(fd);
  return read;
}

bool ReplaceWholeFile(std::string_view winPath, std::string_view bytes) {
  const std::string target = WinPathToLinux(winPath);
  mode_t mode = 0666;  // a new file: what the process's umask allows
  struct stat old {};
  const bool replacing = ::stat(target.c_str(), &old) == 0;
  if (replacing) {
    if (S_ISDIR(old.st_mode)) {
      errno = EISDIR;
      return false;
    }
    // A rename needs write permission on the folder, not on the file, so without this test a
    // read-only file would be replaced.
    if ((old.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
      errno = EACCES;
      return false;
    }
    mode = old.st_mode & 07777;
  }
  if (!FileStepAllowed(TFileStep::Create)) return false;
  std::string sidePath;
  const int fd = CreateSideFile(target, mode, sidePath);
  if (fd < 0) return false;
  // The umask does not narrow the mode of the file being replaced.
  const bool written = (!replacing || ::fchmod(fd, mode) == 0) && WriteStep(fd, bytes) && ::fsync(fd) == 0;
  if (!written) {
    SavedErrno saved;
    ::close(fd);
    ::unlink(sidePath.c_str());
    return false;
  }
  // The rename comes last, after the flush above, so the target's name moves only to contents
  // already flushed.
  if (::close(fd) != 0 || !FileStepAllowed(TFileStep::Rename) || ::rename(sidePath.c_str(), target.c_str()) != 0) {
    SavedErrno saved;
    ::unlink(sidePath.c_str());
    return false;
  }
  // The new file is already in place, so the result of this flush does not change the answer.
  FlushFolderOfFile(target);
  return true;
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
  // Collected apart so that a read failing halfway leaves the caller's string as it was.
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
  // O_EXCL refuses an existing file, so the unlink below is reached only for a file made by this
  // call.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const bool written = WriteStep(fd, bytes);
  if (::close(fd) == 0 && written) return true;
  SavedErrno saved;
  ::unlink(path.c_str());
  return false;
}

}  // namespace platform
