#pragma once
// TBlobBuffer: one open blob of a cursor. It holds the whole value in memory while the
// blob is open, loads it from its chain of blocks and writes it back, reusing the
// chain's blocks from its first block on and freeing or allocating at the end.

#include <cstdint>
#include <functional>
#include <vector>

namespace korvel {

class TBlobCursor;
class TBlobFile;

class TBlobBuffer {
 public:
  explicit TBlobBuffer(TBlobCursor& cursor) : cursor_(cursor) {}
  TBlobBuffer(const TBlobBuffer&) = delete;
  TBlobBuffer& operator=(const TBlobBuffer&) = delete;

  TBlobCursor& Cursor() const { return cursor_; }

  bool Modified() const { return modified_; }
  void SetModified(bool value) { modified_ = value; }
  int32_t BlobIdentifier() const { return blobIdentifier_; }
  void SetBlobIdentifier(int32_t value) { blobIdentifier_ = value; }
  int32_t RecordSlot() const { return recordSlot_; }
  void SetRecordSlot(int32_t value) { recordSlot_ = value; }
  uint16_t FieldNumber() const { return fieldNumber_; }
  void SetFieldNumber(uint16_t value) { fieldNumber_ = value; }
  int32_t FirstBlock() const { return firstBlock_; }
  void SetFirstBlock(int32_t value) { firstBlock_ = value; }
  uint8_t OpenMode() const { return openMode_; }
  void SetOpenMode(uint8_t value) { openMode_ = value; }
  bool FreeAfterPost() const { return freeAfterPost_; }
  void SetFreeAfterPost(bool value) { freeAfterPost_ = value; }
  int32_t RemoteHandle() const { return remoteHandle_; }
  void SetRemoteHandle(int32_t value) { remoteHandle_ = value; }

  // Ready to open another blob: every field as a new buffer has it and no bytes. The
  // memory of a small value is kept for the next (kKeptCapacity).
  void Reset();
  static constexpr size_t kKeptCapacity = 4096;
  // The memory the value and its loaded copy hold, used or not.
  size_t HeldBytes() const { return data_.capacity() + loadedCopy_.capacity(); }

  int32_t Size() const { return static_cast<int32_t>(data_.size()); }
  // The data takes exactly the new size, new bytes zero; modified when it changes.
  void SetSize(int32_t size);
  // Copies `count` bytes in at `offset` (both 0 or more), the value growing to their
  // end when shorter (any gap zero); modified when it grew or the count is not 0. The
  // bytes a write covers are not zeroed first.
  void Write(int32_t offset, const uint8_t* source, int32_t count);
  uint8_t* Data() { return data_.data(); }
  const uint8_t* Data() const { return data_.data(); }
  // The copy of the value as loaded, kept for fields under the full-text index.
  void KeepLoadedCopy() { loadedCopy_ = data_; }
  const uint8_t* LoadedData() const { return loadedCopy_.data(); }
  int32_t LoadedSize() const { return static_cast<int32_t>(loadedCopy_.size()); }

  int32_t OpenCount() const { return openCount_; }
  void RaiseOpenCount() { ++openCount_; }
  void LowerOpenCount() {
    if (openCount_ > 0) --openCount_;
  }

  // Reads the value from its chain (a remote cursor's value arrives with the open reply).
  void Load();
  // Reads a local cursor's stored chain from `firstBlock` on straight into `value`,
  // grown to the chain's size when smaller, counted and checked as Load reads it; the
  // chain's size. For a reader that wants the whole value without opening a buffer.
  static int32_t LoadStored(TBlobCursor& cursor, int32_t firstBlock, int32_t identifier,
                            std::vector<uint8_t>& value);
  // The same into the caller's own buffer: `room` answers where a value of the size it
  // is given goes. It only finds memory and calls nothing of the table: the chain's
  // first block is viewed across it, not pinned.
  using TValueRoom = std::function<uint8_t*(int32_t size)>;
  static int32_t LoadStored(TBlobCursor& cursor, int32_t firstBlock, int32_t identifier, const TValueRoom& room);
  // Writes a value of 1 byte or more into its chain.
  void Save();
  // Gives the chain's blocks back to the free-block list; the first block becomes 0.
  void FreeBlocks();

 private:

  TBlobCursor& cursor_;
  bool modified_ = false;
  int32_t blobIdentifier_ = 0;
  int32_t recordSlot_ = 0;
  uint16_t fieldNumber_ = 0;
  int32_t firstBlock_ = 0;
  std::vector<uint8_t> data_;
  std::vector<uint8_t> loadedCopy_;
  uint8_t openMode_ = 0;
  bool freeAfterPost_ = false;
  int32_t openCount_ = 0;
  int32_t remoteHandle_ = 0;
};

}  // namespace korvel
