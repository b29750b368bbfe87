/*
 * The functions take Windows-form paths and convert them at the system call, and a rename or link
 * counts as done only once the folder's entries are flushed too.
 */
#include "platform/files/FileSwap.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files/FileFaultSeam.h"
#include "platform/files/FolderTree.h"
#include "platform/files/WholeFile.h"
#include "platform/files/WinPath.h"

namespace platform {

bool HeldByAnotherOpen(const std::string& winPath) {
  const int fd = ::open(WinPathToLinux(winPath).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  // Only a probe: closing the descriptor drops the lock again, so the answer can be outdated when
  // the caller acts on it.
  const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
  ::close(fd);
  return held;
}

bool FlushFolderOf(const std::string& winPath) {
  return FlushFolderEntries(WinPathToLinux(ExtractFileDir(winPath)));
}

bool RenameOver(const std::string& from, const std::string& to) {
  if (!ForceFolders(ExtractFileDir(to)) || !FileStepAllowed(TFileStep::Rename)) return false;
  return ::rename(WinPathToLinux(from).c_str(), WinPathToLinux(to).c_str()) == 0 && FlushFolderOf(to);
}

bool KeepAside(const std::string& file, const std::string& aside) {
  const std::string asidePath = WinPathToLinux(aside);
  // link refuses a name that is taken, so an earlier aside goes first; ENOENT just means there was
  // none.
  if (::unlink(asidePath.c_str()) != 0 && errno != ENOENT) return false;
  if (!FileStepAllowed(TFileStep::Create)) return false;
  return ::link(WinPathToLinux(file).c_str(), asidePath.c_str()) == 0 && FlushFolderOf(aside);
}

}  // namespace platform
