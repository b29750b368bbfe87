#pragma once
// Single instance: a program holds a lock named after its executable's full path for
// the life of its process, so a second start of the same executable finds it taken,
// while a copy of the program at another path has a lock of its own.
//
// The lock is a file in RuntimeFolder()/instances held with flock. The kernel drops
// the lock when the holding process ends in any way, so the file left behind by a
// killed program blocks nothing. The descriptor is closed on exec, so the programs a
// holder starts never keep its lock alive after it ends.

#include <string>
#include <string_view>

namespace platform {

class InstanceLock {
 public:
  // Tries to take the lock of `programPath`. Throws std::system_error when the lock
  // file cannot be made (not when another process holds it: see Held()).
  explicit InstanceLock(std::string_view programPath);
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // False when another instance holds the lock.
  bool Held() const { return fd_ >= 0; }

  // The running executable's full path.
  static std::string ExecutablePath();
  // The lock file's path below the instances folder. The path is escaped ("%" and "/"
  // as %25 and %2F), so distinct program paths never give the same name; a name too
  // long for one file name is split into folders.
  static std::string LockFileName(std::string_view programPath);

 private:
  int fd_ = -1;
};

}  // namespace platform
