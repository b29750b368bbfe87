#pragma once
// TAbstractFile: one file as the process sees it, shared by every table object of
// every session that opens the same path. The process file list (TFileList) hands
// out one object per path and kind; each opener gets a handle entry of its own.
// The base class keeps what an in-memory file needs (the size, the handle entries, an
// in-process list of locked byte ranges); TPhysicalFile puts a system file underneath
// and TMemoryFile a growable memory block.
//
// Every transfer names its byte position: there is no file pointer, so handles never
// disturb each other and no caller has to hold anything across a seek and a transfer.
// Every operation runs inside the file's critical section.
//
// The public steps (create, rename, delete, read, write) pass the failing-file seam
// (FileFaultSeam.h) before they reach the storage through the protected virtual
// operations of each kind. Transfers and flushes raise the engine error naming the
// file's path; create, open, rename and delete answer with a negative engine code,
// which the process file list turns into its own answer.

#include <atomic>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/CriticalSection.h"
#include "engine/base/ReadPieces.h"
#include "engine/base/WritePieces.h"

namespace korvel {

// One byte range locked through the object: [Start, End], End = Start + Length - 1.
struct TFileLockEntry {
  int64_t Start;
  int64_t End;
  int64_t Length;
};

// Reads, writes and flushes that reached the storage (the system file, or the memory
// block), counted for tests that check how a layer above uses its file.
struct TFileTransferCounts {
  uint64_t Reads = 0;
  uint64_t Writes = 0;
  uint64_t Flushes = 0;
};

class TAbstractFile;

// One piece of a read that gathers pieces of several files: the file, the handle it is
// read through, the piece, and whether it may arrive short (at the file's end).
struct TFilePiece {
  TAbstractFile* File = nullptr;
  uint32_t HandleId = 0;
  TReadPiece Piece;
  bool AllowShort = false;
};

class TAbstractFile {
 public:
  explicit TAbstractFile(std::string_view path);
  virtual ~TAbstractFile();
  TAbstractFile(const TAbstractFile&) = delete;
  TAbstractFile& operator=(const TAbstractFile&) = delete;

  // Index of the handle's entry, -1 when it is not there or nothing is open.
  virtual int32_t FindHandle(uint32_t handleId);
  // The size; a system file asks the system each time (fstat) and raises the engine
  // code of a failure. 0 while closed.
  virtual int64_t GetSize();
  // A handle id, or a negative engine code.
  int32_t CreateNew();
  virtual int32_t Open();
  virtual void Close(uint32_t handleId);
  // 0 or a negative engine code.
  int32_t Rename(std::string_view newPath);
  int32_t Delete();
  // Reads up to `count` bytes at `position`; fewer arrive only at the end of the
  // file. Raises 9217 when the read fails (an unknown handle, a negative position).
  int32_t Read(uint32_t handleId, int64_t position, void* buffer, int32_t count);
  // Reads every piece (ReadPieces.h) as Read reads it, each a step of the failing-file
  // seam; the system file takes them as one batch. Raises 9217 when a step or a read
  // fails; no piece is read when a step fails.
  void ReadPieces(uint32_t handleId, std::span<TReadPiece> pieces);
  // The most pieces one read that gathers pieces of several files takes: the change
  // check of a table reads its three headers and a run of records.
  static constexpr size_t kMostGatheredPieces = 8;
  // Reads at most kMostGatheredPieces pieces of several files, each as Read reads it (a
  // step of the failing-file seam, then the read); where each file reads through a
  // system handle shared with other openers, all as one request, with every file's
  // section held. Raises 9217 naming the file of the piece whose step or read failed,
  // or that arrived short without AllowShort; no piece is read when a step fails.
  static void ReadPiecesOfFiles(std::span<TFilePiece> pieces);
  // Writes `count` bytes at `position`; a count of 0 ends the file at `position`.
  // Raises 9218 when fewer bytes were written.
  void Write(uint32_t handleId, int64_t position, const void* buffer, int32_t count);
  // Writes every piece (WritePieces.h) as Write writes it, in their order, each a step of
  // the failing-file seam (a piece of no bytes writes nothing and is no step); the system file takes them as one batch. Raises 9218 when a
  // step or a write fails: a step that fails leaves the pieces before it written and
  // itself and those after it not.
  void WritePieces(uint32_t handleId, std::span<const TWritePiece> pieces);
  // Raises 9218 when the flush fails.
  void Flush(uint32_t handleId);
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
  bool Temporary = false;  // deleted with its last close; never kept after a crash

 protected:
  // What each kind does with its storage. CreateStorage answers like CreateNew;
  // RenameStorage and DeleteStorage like Rename and Delete. ReadStorage and
  // WriteStorage answer the bytes transferred, -1 on failure; FlushStorage whether it
  // succeeded.
  virtual int32_t CreateStorage();
  virtual int32_t RenameStorage(std::string_view newPath);
  virtual int32_t DeleteStorage();
  virtual int32_t ReadStorage(uint32_t handleId, int64_t position, void* buffer, int32_t count);
  // Sets each piece's Arrived; false on failure. By default a ReadStorage a piece.
  virtual bool ReadStoragePieces(uint32_t handleId, std::span<TReadPiece> pieces);
  // The system handle a read that gathers pieces of several files reads `handleId`'s
  // pieces through, called inside the file's section; 0 where the file reads otherwise
  // (from memory, or from its view while it holds the system file alone).
  virtual int32_t GatherHandle(uint32_t handleId);
  virtual int32_t WriteStorage(uint32_t handleId, int64_t position, const void* buffer, int32_t count);
  // False when a piece was not written whole. By default a WriteStorage a piece.
  virtual bool WriteStoragePieces(uint32_t handleId, std::span<const TWritePiece> pieces);
  virtual bool FlushStorage(uint32_t handleId);

  // A new handle entry; ids count up from 1 and are never reused.
  uint32_t AddHandle();
  void RemoveHandle(uint32_t handleId);
  bool HasHandle(uint32_t handleId) const;
  void SetPath(std::string_view path) { path_ = std::string(path); }

  int64_t size_ = 0;
  std::vector<TFileLockEntry> locks_;

 private:
  TCriticalSection section_;
  std::string path_;
  std::vector<uint32_t> handles_;
  int32_t lastHandleId_ = 0;
  std::atomic<uint64_t> reads_{0}, writes_{0}, flushes_{0};
};

}  // namespace korvel
