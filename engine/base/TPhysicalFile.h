#pragma once
// TPhysicalFile: a file on disk. Only the first opener touches the system; later
// openers get a handle entry on the same system handle, so all handles share one
// file pointer (callers bracket a seek and its transfers with the file's section).
// Locks go to the system's byte-range locks, which also exclude other processes.

#include "engine/base/TAbstractFile.h"

namespace korvel {

class TPhysicalFile : public TAbstractFile {
 public:
  explicit TPhysicalFile(std::string_view path);
  ~TPhysicalFile() override;

  int64_t GetSize() override;
  int32_t CreateNew() override;
  // Falls back to reading only when the file cannot be opened for writing (its
  // read-only attribute, another process's share mode, missing rights).
  int32_t Open() override;
  // The system handle closes with the last handle entry.
  void Close(uint32_t handleId) override;
  int32_t Rename(std::string_view newPath) override;
  int32_t Delete() override;
  int32_t Read(uint32_t handleId, void* buffer, int32_t count) override;
  int32_t Write(uint32_t handleId, const void* buffer, int32_t count) override;
  bool Flush(uint32_t handleId) override;
  int64_t Seek(uint32_t handleId, int origin, int64_t offset) override;
  bool LockRange(int64_t length, int64_t start) override;
  bool UnlockRange(int64_t length, int64_t start) override;

  // The system handle, 0 while closed.
  int32_t OSHandle() const { return handle_; }

 private:
  bool Usable(uint32_t handleId) { return handle_ > 0 && FindHandle(handleId) >= 0; }

  int32_t handle_ = 0;
};

}  // namespace korvel
