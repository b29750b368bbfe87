/*
 * Carries out the file operations on one POSIX descriptor, with fd_ at -1 while nothing is open.
 * Seek, Read, Write and GetSize share the kernel's file position, so a seek and its transfer
 * belong under one hold of the access lock. Failed opens and transfers raise a table error with
 * the path.
 */
#include "engine/storage/FileHandlerStandIn.h"

#include <fcntl.h>
#include <unistd.h>

#include "engine/base/EngineErrors.h"

namespace korvel {

TFileHandler::~TFileHandler() { Close(); }

void TFileHandler::Open() {
  if (Opened) return;
  fd_ = ::open(Path.c_str(), O_RDWR);
  if (fd_ < 0) RaiseTableError(KORVEL_OSENOENT, Path);
  Opened = true;
}

void TFileHandler::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  Opened = false;
}

void TFileHandler::CreateNew() {
  fd_ = ::open(Path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
  if (fd_ < 0) RaiseTableError(KORVEL_OSEACCES, Path);
  Opened = true;
}

int32_t TFileHandler::Read(void* buffer, int32_t count, bool allowShort) {
  if (fd_ < 0) RaiseTableError(KORVEL_READERR, Path);
  ssize_t n = ::read(fd_, buffer, count);
  if (n < 0 || (n < count && !allowShort)) RaiseTableError(KORVEL_READERR, Path);
  return static_cast<int32_t>(n);
}

void TFileHandler::Write(const void* buffer, int32_t count) {
  if (fd_ < 0) RaiseTableError(KORVEL_WRITEERR, Path);
  // A write of no bytes sets the file's length to the current position: after a seek to 4096 the
  // file is 4096 bytes long.
  if (count == 0) {
    if (::ftruncate(fd_, ::lseek(fd_, 0, SEEK_CUR)) != 0) RaiseTableError(KORVEL_WRITEERR, Path);
    return;
  }
  if (::write(fd_, buffer, count) != count) RaiseTableError(KORVEL_WRITEERR, Path);
}

void TFileHandler::Flush() {
  if (fd_ >= 0 && ::fsync(fd_) != 0) RaiseTableError(KORVEL_WRITEERR, Path);
}

int64_t TFileHandler::Seek(int origin, int64_t offset) {
  if (fd_ < 0) return 0;
  return ::lseek(fd_, offset, origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : SEEK_END);
}

int64_t TFileHandler::GetSize() {
  if (fd_ < 0) return 0;
  // The position is put back afterwards, so asking for the size does not shift the next transfer.
  off_t here = ::lseek(fd_, 0, SEEK_CUR);
  off_t size = ::lseek(fd_, 0, SEEK_END);
  ::lseek(fd_, here, SEEK_SET);
  return size;
}

}  // namespace korvel
