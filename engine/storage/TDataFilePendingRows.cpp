// TDataFile: new records kept in memory as plain record images after the written slots,
// until they are written in one go or sorted where they are.

#include <algorithm>
#include <bit>
#include <cstring>

#include "engine/base/ByteImage.h"
#include "engine/base/EngineErrors.h"
#include "engine/storage/TDataFile.h"
#include "engine/storage/TTableWriteSink.h"

namespace korvel {
namespace {

// Kept records never use less than this much memory before they are written, even
// under a smaller cache: as much as one run of the table sort.
constexpr size_t kLeastPendingBytes = 1048576;
// The records are kept in blocks of at most this size (one record at least): growing never
// copies them, and the few blocks of a small result come from memory the process has
// used before (TRowBlocks).
constexpr size_t kPendingBlockBytes = 65536;
// At most this many kept records become cached records at a read: more are written in
// one go, cheaper than a record object each.
constexpr int32_t kCachedPendingRows = 256;

}  // namespace

// Without deleted slots to reuse, the next slot is a new one.
bool TDataFile::CanAppendPending() const {
  if (header_.RecordSize == 0 || owner_->LockedForTransaction()) return false;
  return header_.DeletedHead == 0 || NextSlotToUse() == header_.NextNewSlot;
}

TDataFile::TPendingAppend TDataFile::AppendPending(const uint8_t* image) {
  uint8_t* row = RowToFill();
  std::memcpy(row, image, header_.RecordSize);
  return KeepFilledRow();
}

// The memory is the same until a row is kept in it: a row whose making failed leaves
// it to the next.
uint8_t* TDataFile::RowToFill() {
  const int32_t slot = header_.NextNewSlot;
  if (slot > kMaxSlots || HeaderArea() + int64_t{slot} * header_.RecordSize > kMaxDataFileSize)
    Raise(KORVEL_TABLEFULL);
  if (pendingCount_ == 0) {
    pendingFirst_ = slot;
    // A block left by a row whose making failed is given back: the blocks start anew.
    pendingBlocks_.Clear();
    // Whole powers of two of records a block: the place of a record is found by shifts.
    const size_t fit = std::max<size_t>(1, kPendingBlockBytes / header_.RecordSize);
    pendingRowShift_ = static_cast<uint32_t>(std::bit_width(fit) - 1);
    pendingRowsPerBlock_ = size_t{1} << pendingRowShift_;
    pendingBlocks_.SetBlockBytes(pendingRowsPerBlock_ * header_.RecordSize);
  }
  // Room is made when a block is taken, before the record is: a write that fails takes
  // nothing, and the kept records' blocks never pass the cache's bytes.
  if (static_cast<size_t>(pendingCount_) == pendingBlocks_.Count() * pendingRowsPerBlock_) TakePendingBlock(slot);
  return PendingRowAt(static_cast<size_t>(pendingCount_));
}

TDataFile::TPendingAppend TDataFile::KeepFilledRow(bool newIdentifier) {
  const int32_t slot = header_.NextNewSlot;
  uint8_t* row = PendingRowAt(static_cast<size_t>(pendingCount_));
  row[kRecordOffDeleted] = 0;
  PutU32(row + kRecordOffLink, static_cast<uint32_t>(slot));
  if (newIdentifier) PutU32(row + kRecordOffIdentifier, NextRecordId());
  ++pendingCount_;
  ++header_.NextNewSlot;
  header_.HeaderDirty = 1;
  return {slot, row};
}

// A new block for the kept records from `slot` on; those kept so far are written first
// when the block would take them past the cache's bytes.
void TDataFile::TakePendingBlock(int32_t slot) {
  const size_t recordSize = header_.RecordSize;
  const size_t blockBytes = pendingBlocks_.BlockBytes();
  const size_t limit = std::max(CacheLimit() * recordSize, kLeastPendingBytes);
  if (pendingCount_ > 0 && static_cast<size_t>(pendingCount_) * recordSize + blockBytes > limit) {
    WritePendingRows();
    pendingFirst_ = slot;
  }
  pendingBlocks_.Take(limit);
}

// One write per block.
bool TDataFile::WritePendingRows() {
  if (pendingCount_ == 0) return false;
  const size_t recordSize = header_.RecordSize;
  std::vector<uint8_t> enciphered;
  for (size_t done = 0; done < static_cast<size_t>(pendingCount_);) {
    const size_t part = std::min(pendingRowsPerBlock_, static_cast<size_t>(pendingCount_) - done);
    const uint8_t* rows = PendingRowAt(done);
    // The kept images stay plain: a write that fails leaves them to be written again.
    if (Encrypted()) {
      enciphered.assign(rows, rows + part * recordSize);
      for (size_t i = 0; i < part; ++i) EncipherRecord(&enciphered[i * recordSize]);
      rows = enciphered.data();
    }
    WriteTableBytes(owner_->WriteSink(), *this, SlotPosition(pendingFirst_ + static_cast<int32_t>(done)), rows,
                    static_cast<int32_t>(part * recordSize));
    done += part;
  }
  owner_->MarkWrittenTo();
  DropPendingRows();
  return true;
}

// A read that only copies a record takes a kept image as it lies; a fetch (of a record
// to change or hold) settles them first: a few kept records, as a small result has,
// that fit in the room the cache has left become cached records, dirty as appended
// records are, without being written and read.
void TDataFile::SettlePendingRows() {
  if (pendingCount_ == 0) return;
  if (pendingCount_ > kCachedPendingRows || cache_.Count() + static_cast<size_t>(pendingCount_) > cache_.Capacity()) {
    WritePendingRows();
    return;
  }
  for (int32_t i = 0; i < pendingCount_; ++i) {
    TRecordPtr record = TakeRecordObject(pendingFirst_ + i);
    std::memcpy(record->Data.data(), PendingRowAt(static_cast<size_t>(i)), header_.RecordSize);
    record->Dirty = true;
    InsertCached(std::move(record));
  }
  DropPendingRows();
}

void TDataFile::DropPendingRows() {
  pendingBlocks_.Clear();
  pendingFirst_ = 0;
  pendingCount_ = 0;
}

}  // namespace korvel
