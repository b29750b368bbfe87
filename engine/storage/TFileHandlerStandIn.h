/*
 * Wraps one descriptor whose file position is shared by Seek, Read and Write. No method takes the
 * lock itself, so a thread sharing the handler brackets a seek and the transfer after it with
 * EnterAccess and LeaveAccess. A failed open, read, write, truncation or sync is raised as a table
 * error carrying Path.
 */
#pragma once
// Temporary stand-in for the file layer's TFileHandler, removed when the file layer
// is merged. Just enough of it for the blob file: one POSIX descriptor per handler.

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <mutex>
#include <string>

#include "engine/base/EngineErrors.h"

namespace korvel {

class TFileHandler {
 public:
  virtual ~TFileHandler() { TFileHandler::Close(); }

  virtual void Open() {
    if (Opened) return;
    fd_ = ::open(Path.c_str(), O_RDWR);
    if (fd_ < 0) RaiseTableError(KORVEL_OSENOENT, Path);
    Opened = true;
  }
  // Resetting the descriptor makes a second call harmless, which the destructor relies on after an
  // explicit Close.
  virtual void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    Opened = false;
  }
  virtual void CreateNew() {
    fd_ = ::open(Path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    if (fd_ < 0) RaiseTableError(KORVEL_OSEACCES, Path);
    Opened = true;
  }
  virtual int32_t Read(void* buffer, int32_t count, bool allowShort) {
    ssize_t n = fd_ < 0 ? -1 : ::read(fd_, buffer, static_cast<size_t>(count));
    if (n < 0 || (n < count && !allowShort)) RaiseTableError(KORVEL_READERR, Path);
    return n;
  }
  virtual void Write(const void* buffer, int32_t count) {
    ++writeCount_;
    if (fd_ < 0) RaiseTableError(KORVEL_WRITEERR, Path);
    // A zero count sets the file's length to the current position: after Seek(0, 512) it leaves
    // 512 bytes.
    if (count == 0) {
      if (::ftruncate(fd_, ::lseek(fd_, 0, SEEK_CUR)) != 0) RaiseTableError(KORVEL_WRITEERR, Path);
      return;
    }
    if (::write(fd_, buffer, static_cast<size_t>(count)) != count) RaiseTableError(KORVEL_WRITEERR, Path);
  }
  void Flush() {
    if (fd_ >= 0 && ::fsync(fd_) != 0) RaiseTableError(KORVEL_WRITEERR, Path);
  }
  int64_t Seek(int origin, int64_t offset) {
    return fd_ < 0 ? 0 : ::lseek(fd_, offset, origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : SEEK_END);
  }
  void EnterAccess() { access_.lock(); }
  void LeaveAccess() { access_.unlock(); }

  std::string Path;
  bool Opened = false;
  bool Temporary = false;
  static inline int64_t writeCount_ = 0;

 private:
  int fd_ = -1;
  // Recursive, so a thread already inside may enter again; it must leave as often as it entered.
  std::recursive_mutex access_;
};

}  // namespace korvel
