#include "engine/storage/TableOpenGate.h"

#include <fcntl.h>
#include <unistd.h>

#include "engine/base/LockAttempts.h"
#include "engine/storage/TableLockPositions.h"
#include "platform/files/WinPath.h"

namespace korvel {

bool TTableOpenGate::Enter(const std::string& dataFileWinPath, bool alone) {
  Leave();
  // A lock held alone needs a descriptor open for writing.
  fd_ = ::open(platform::WinPathToLinux(dataFileWinPath).c_str(), (alone ? O_RDWR : O_RDONLY) | O_CLOEXEC);
  if (fd_ < 0) return false;
  struct flock gate = {};
  gate.l_type = alone ? F_WRLCK : F_RDLCK;
  gate.l_whence = SEEK_SET;
  gate.l_start = kOpenGateByte;
  gate.l_len = 1;
  if (AttemptWithinBudget([&] { return ::fcntl(fd_, F_OFD_SETLK, &gate) == 0; })) return true;
  Leave();
  return false;
}

void TTableOpenGate::Leave() {
  // Closing the descriptor gives up its lock.
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace korvel
