#pragma once
// TRecord: one cached record buffer of a data file. The first nine bytes of every
// record are its prefix:
//   0     u8   deleted flag (1 = deleted)
//   1..4  u32  a deleted record's next slot in the deleted-slot list (0 = end);
//              a live record's own slot number
//   5..8  u32  record identifier (also the auto-increment value and the key suffix)
// The fields follow from byte 9, each a null byte and its physical-size value bytes.
//
// A record is pinned by every fetch and unpinned by its user; it is dirty after any
// change until it is saved, and it may leave the cache only clean and unpinned.

#include <cstdint>
#include <memory>
#include <span>

#include "engine/base/ResizeBuffer.h"

namespace korvel {

class TDataFile;
class TRecordBlock;

constexpr int kRecordPrefixSize = 9;
constexpr int kRecordOffDeleted = 0;
constexpr int kRecordOffLink = 1;
constexpr int kRecordOffIdentifier = 5;

class TRecord {
 public:
  // A record with bytes of its own, made as it grows.
  explicit TRecord(TDataFile* owner) : Owner(owner) {}
  // A record whose `capacity` bytes at `bytes` belong to the block it was carved from.
  TRecord(TDataFile* owner, TRecordBlock* block, uint8_t* bytes, size_t capacity)
      : Owner(owner), Data(bytes, capacity), Block(block) {}
  TRecord(const TRecord&) = delete;
  TRecord& operator=(const TRecord&) = delete;

  // Zero-fills the data (record size bytes), draws a new record identifier into
  // bytes 5..8 when asked, writes the slot number into bytes 1..4; clean.
  void Clear(bool newIdentifier);
  // Takes the record from a read buffer, deciphering it when the table is encrypted;
  // a live record gets its slot number in bytes 1..4; clean.
  void LoadFromBuffer(const uint8_t* buffer);
  // Puts the record into a write buffer, enciphered there when the table is encrypted;
  // clean.
  void SaveToBuffer(uint8_t* buffer);

  bool Deleted() const { return Data[kRecordOffDeleted] != 0; }
  uint32_t Link() const;
  uint32_t Identifier() const;
  void SetDeleted(bool deleted);
  void SetLink(uint32_t link);
  void SetIdentifier(uint32_t identifier);
  // Takes a new slot number; a live record also rewrites bytes 1..4.
  void SetSlot(int32_t slot);
  // Copies the fields (bytes 9 onwards) from a record-sized buffer; dirty.
  void CopyFields(const uint8_t* buffer);
  // Compares a record-sized buffer with the record bytes.
  bool SameData(const uint8_t* buffer) const;
  // Marks the record changed by its user (who wrote into Data directly).
  void MarkDirty() { Dirty = true; }

  void Pin() { ++PinCount; }
  void Unpin() {
    if (PinCount > 0) --PinCount;
  }
  bool Pinned() const { return PinCount > 0; }

  // The bytes a record of `size` holds: at least the prefix, in steps of 8. Grown in
  // small steps: a cache may hold hundreds of thousands of records, and slack in each
  // record would cost more memory than the records themselves.
  static size_t CapacityFor(uint16_t size) {
    constexpr size_t kStep = 8;
    const size_t needed = size < kRecordPrefixSize ? kRecordPrefixSize : size;
    return (needed + kStep - 1) / kStep * kStep;
  }
  // Sets the record size; bytes too few for it are replaced by bytes of the record's
  // own, the old ones copied and the rest zero.
  void SetRecordSize(uint16_t size) {
    RecordSize = size;
    if (Data.size() < CapacityFor(size)) GrowBytes();
  }

  // A cache may hold hundreds of thousands of records: the members are ordered so
  // that they leave no gaps.
  TDataFile* Owner;
  int32_t Slot = 0;
  int16_t PinCount = 0;
  uint16_t RecordSize = 0;
  std::span<uint8_t> Data;  // the record bytes: at least the record size, in steps of 8
  // The block of the data file's record slab the record was carved from; nullptr for a
  // record made on its own.
  TRecordBlock* const Block = nullptr;
  bool Dirty = false;

 private:
  void GrowBytes();

  std::unique_ptr<uint8_t[]> ownBytes_;
};

// Ends a record's use: a carved record goes back to its slab, one made on its own is
// destroyed.
struct TRecordRelease {
  void operator()(TRecord* record) const;
};
using TRecordPtr = std::unique_ptr<TRecord, TRecordRelease>;

}  // namespace korvel
