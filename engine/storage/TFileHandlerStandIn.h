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
    if (opened_) return;
    fd_ = ::open(path_.c_str(), O_RDWR);
    if (fd_ < 0) RaiseTableError(KORVEL_OSENOENT, path_);
    opened_ = true;
  }
  virtual void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    opened_ = false;
  }
  virtual void CreateNew() {
    fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    if (fd_ < 0) RaiseTableError(KORVEL_OSEACCES, path_);
    opened_ = true;
  }
  int64_t Read(void* buffer, int64_t count, bool allowShort) {
    ssize_t n = fd_ < 0 ? -1 : ::read(fd_, buffer, static_cast<size_t>(count));
    if (n < 0 || (n < count && !allowShort)) RaiseTableError(KORVEL_READERR, path_);
    return n;
  }
  void Write(const void* buffer, int64_t count) {
    ++writeCount_;
    if (fd_ < 0) RaiseTableError(KORVEL_WRITEERR, path_);
    if (count == 0) {
      if (::ftruncate(fd_, ::lseek(fd_, 0, SEEK_CUR)) != 0) RaiseTableError(KORVEL_WRITEERR, path_);
      return;
    }
    if (::write(fd_, buffer, static_cast<size_t>(count)) != count) RaiseTableError(KORVEL_WRITEERR, path_);
  }
  void Flush() {
    if (fd_ >= 0 && ::fsync(fd_) != 0) RaiseTableError(KORVEL_WRITEERR, path_);
  }
  int64_t Seek(int origin, int64_t offset) {
    return fd_ < 0 ? 0 : ::lseek(fd_, offset, origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : SEEK_END);
  }
  void EnterAccess() { access_.lock(); }
  void LeaveAccess() { access_.unlock(); }

  bool Opened() const { return opened_; }
  const std::string& Path() const { return path_; }
  void SetPath(const std::string& path) { path_ = path; }
  bool Temporary() const { return temporary_; }
  void SetTemporary(bool value) { temporary_ = value; }

  static inline int64_t writeCount_ = 0;

 private:
  std::string path_;
  int fd_ = -1;
  bool opened_ = false;
  bool temporary_ = false;
  std::recursive_mutex access_;
};

}  // namespace korvel
