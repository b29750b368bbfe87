#pragma once
// TPhysicalFile: a file on disk. Only the first opener touches the system; later
// openers get a handle entry on the same system handle. Transfers are positioned
// reads and writes of the system file; while the system handle holds the file alone
// (created, or opened exclusively), reads copy from a read-only view of it instead
// (TFileReadView.h), which this class keeps told of every write and cut. Such a file
// also keeps its size itself: every change of it passes through this object, so the
// system is asked once after the open instead of at every question.
// Locks go to the system's byte-range locks, which also exclude other processes.

#include "engine/base/TAbstractFile.h"
#include "engine/base/TFileReadView.h"

namespace korvel {

class TPhysicalFile : public TAbstractFile {
 public:
  explicit TPhysicalFile(std::string_view path);
  ~TPhysicalFile() override;

  int64_t GetSize() override;
  // Falls back to reading only when the file cannot be opened for writing (its
  // read-only attribute, another process's share mode, missing rights).
  int32_t Open() override;
  // The system handle closes with the last handle entry.
  void Close(uint32_t handleId) override;
  bool LockRange(int64_t length, int64_t start) override;
  bool UnlockRange(int64_t length, int64_t start) override;

  // The system handle, 0 while closed.
  int32_t OSHandle() const { return handle_; }

 protected:
  int32_t CreateStorage() override;
  int32_t RenameStorage(std::string_view newPath) override;
  int32_t DeleteStorage() override;
  int32_t ReadStorage(uint32_t handleId, int64_t position, void* buffer, int32_t count) override;
  // The pieces the view holds are copied from it, the rest read as one batch.
  bool ReadStoragePieces(uint32_t handleId, std::span<TReadPiece> pieces) override;
  int32_t GatherHandle(uint32_t handleId) override;
  // A count of 0 sets the file's size to `position`.
  int32_t WriteStorage(uint32_t handleId, int64_t position, const void* buffer, int32_t count) override;
  bool WriteStoragePieces(uint32_t handleId, std::span<const TWritePiece> pieces) override;
  bool FlushStorage(uint32_t handleId) override;

 private:
  bool Usable(uint32_t handleId) const { return handle_ > 0 && HasHandle(handleId); }

  int32_t handle_ = 0;
  // The system handle shares the file with nobody: no other process can cut it.
  bool alone_ = false;
  // While alone: the file's size, -1 until the system was asked (or after a transfer
  // whose outcome leaves it uncertain).
  int64_t sizeAlone_ = -1;
  // What a write or a cut that this process made leaves of the size known and of the
  // read view.
  void Wrote(int64_t position, int32_t written);
  TFileReadView view_;
};

}  // namespace korvel
