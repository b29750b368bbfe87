/*
 * Wraps the system calls that change or read the installation folder, asking a seam before a step
 * so that a chosen one can be made to fail. Clean-up after a failure preserves errno, because
 * callers report the reason from it. EntryExists is a plain look and asks no seam.
 */
#include "updater/FileSteps.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files/FileFaultSeam.h"
#include "platform/files/WholeFile.h"

namespace updater {
namespace {

using platform::FileStepAllowed;
using platform::TFileStep;

// Large files are written in pieces, so that a cut write leaves a part of one.
constexpr size_t kWritePiece = 1u << 20;

}  // namespace

int CreateNewFile(const std::string& path, unsigned mode) {
  if (!FileStepAllowed(TFileStep::Create)) return -1;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) return -1;
  // open reduces the mode by the umask: with umask 077, 0755 would become 0700. fchmod sets the
  // full mode.
  if (::fchmod(fd, mode) != 0) {
    const int error = errno;
    ::close(fd);
    ::unlink(path.c_str());
    errno = error;
    return -1;
  }
  return fd;
}

bool WriteAllBytes(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // 2.5 MiB goes out as pieces of 1, 1 and 0.5 MiB, which makes three steps. Empty input takes
    // no step and succeeds.
    const std::string_view piece = bytes.substr(0, kWritePiece);
    switch (platform::FileStep(TFileStep::Write)) {
      case platform::TFileStepOutcome::Proceed:
        break;
      case platform::TFileStepOutcome::CutShort:
        // Half of the piece really reaches the file before the failure is reported, as with a
        // write cut off midway.
        platform::WriteFully(fd, piece.substr(0, piece.size() / 2));
        [[fallthrough]];
      case platform::TFileStepOutcome::Fail:
        errno = platform::FileFaultError();
        return false;
    }
    if (!platform::WriteFully(fd, piece)) return false;
    bytes.remove_prefix(piece.size());
  }
  return true;
}

bool FlushFileBytes(int fd) { return FileStepAllowed(TFileStep::Write) && ::fsync(fd) == 0; }

bool ReadFileBytes(const std::string& path, std::string& bytes) {
  if (!FileStepAllowed(TFileStep::Read)) return false;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  const bool read = platform::ReadFully(fd, bytes);
  // close may change errno, so the read's own reason is kept across it.
  const int error = errno;
  ::close(fd);
  errno = error;
  return read;
}

bool RenameToNewName(const std::string& from, const std::string& to) {
  if (!FileStepAllowed(TFileStep::Rename)) return false;
  // With this flag the kernel checks and renames in one step, so nothing can appear at the new
  // name in between.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  // Only these two errors lead to the fallback below; others, EEXIST among them, are final.
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without RENAME_NOREPLACE: the update is the folder's only writer.
  if (EntryExists(to)) {
    errno = EEXIST;
    return false;
  }
  return ::rename(from.c_str(), to.c_str()) == 0;
}

bool DeleteEntry(const std::string& path) {
  if (!FileStepAllowed(TFileStep::Delete)) return false;
  return ::unlink(path.c_str()) == 0;
}

bool EntryExists(const std::string& path) {
  struct stat st {};
  // lstat looks at the link itself, so a dangling link still counts as existing.
  return ::lstat(path.c_str(), &st) == 0;
}

void FlushFolder(const std::string& folder) { platform::FlushFolderEntries(folder); }

}  // namespace updater
