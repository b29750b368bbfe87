#pragma once
// TAbstractFile: one file as the process sees it, shared by every table object of
// every session that opens the same path. The process file list (TFileList) hands
// out one object per path and kind; each opener gets a handle entry of its own.
// The base class keeps what an in-memory file needs (the size, positions per
// handle, an in-process list of locked byte ranges); TPhysicalFile puts a system
// file underneath and TMemoryFile a growable memory block.
//
// Every operation runs inside the file's critical section. Callers hold it too
// (TFileHandler::EnterAccess) across a seek and the transfers that follow, because
// a physical file has one file pointer for all its handles.

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/CriticalSection.h"

namespace korvel {

// One byte range locked through the object: [Start, End], End = Start + Length - 1.
struct TFileLockEntry {
  int64_t Start;
  int64_t End;
  int64_t Length;
};

struct TFileHandleEntry {
  uint32_t HandleId;
  int64_t Position;
};

// Reads, writes and seeks that reached the storage (the system file, or the memory
// block), counted for tests that check how a layer above uses its file.
struct TFileTransferCounts {
  uint64_t Reads = 0;
  uint64_t Writes = 0;
  uint64_t Seeks = 0;
};

class TAbstractFile {
 public:
  explicit TAbstractFile(std::string_view path);
  virtual ~TAbstractFile();
  TAbstractFile(const TAbstractFile&) = delete;
  TAbstractFile& operator=(const TAbstractFile&) = delete;

  // Index of the handle's entry, -1 when it is not there or nothing is open.
  virtual int32_t FindHandle(uint32_t handleId);
  virtual int64_t GetSize();
  // A handle id, or a negative engine code.
  virtual int32_t CreateNew();
  virtual int32_t Open();
  virtual void Close(uint32_t handleId);
  // 0 or a negative engine code.
  virtual int32_t Rename(std::string_view newPath);
  virtual int32_t Delete();
  // Bytes transferred, -1 when the transfer failed. A write of 0 bytes ends the file
  // at the handle's position.
  virtual int32_t Read(uint32_t handleId, void* buffer, int32_t count);
  virtual int32_t Write(uint32_t handleId, const void* buffer, int32_t count);
  virtual bool Flush(uint32_t handleId);
  // origin: 0 from the start, 1 from the current position, 2 from the end. The new
  // position, -1 for an unknown handle or a failed seek.
  virtual int64_t Seek(uint32_t handleId, int origin, int64_t offset);
  virtual bool LockRange(int64_t length, int64_t start);
  virtual bool UnlockRange(int64_t length, int64_t start);

  TCriticalSection& Section() { return section_; }
  const std::string& Path() const { return path_; }
  int16_t OpenCount() const { return static_cast<int16_t>(handles_.size()); }
  const std::vector<TFileLockEntry>& Locks() const { return locks_; }

  TFileTransferCounts TransferCounts() const;
  void ResetTransferCounts();

  bool Exclusive = false;          // opened for this process alone
  bool ReadOnly = false;           // the system file was opened for reading only
  bool ReadOnlyAttribute = false;  // the file carries the read-only attribute
  bool Temporary = false;

 protected:
  // A new handle entry at position 0; ids count up from 1 and are never reused.
  uint32_t AddHandle();
  void RemoveHandle(uint32_t handleId);
  TFileHandleEntry* HandleEntry(uint32_t handleId);
  void SetPath(std::string_view path) { path_ = std::string(path); }
  void CountRead() { reads_.fetch_add(1, std::memory_order_relaxed); }
  void CountWrite() { writes_.fetch_add(1, std::memory_order_relaxed); }
  void CountSeek() { seeks_.fetch_add(1, std::memory_order_relaxed); }

  int64_t size_ = 0;
  std::vector<TFileLockEntry> locks_;

 private:
  TCriticalSection section_;
  std::string path_;
  std::vector<TFileHandleEntry> handles_;
  int32_t lastHandleId_ = 0;
  std::atomic<uint64_t> reads_{0}, writes_{0}, seeks_{0};
};

}  // namespace korvel
