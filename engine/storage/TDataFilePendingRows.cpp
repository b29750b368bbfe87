// TDataFile: new records kept in memory as plain record images after the written slots,
// until they are written in one go or sorted where they are.

#include <algorithm>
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
// The most bytes written in one call, as the table sort writes its rows.
constexpr size_t kLargestPendingWrite = 1048576;

}  // namespace

bool TDataFile::CanAppendPending() const {
  if (header_.RecordSize == 0 || owner_->LockedForTransaction()) return false;
  return NextSlotToUse() == header_.NextNewSlot;
}

int32_t TDataFile::AppendPending(const uint8_t* image) {
  const int32_t slot = header_.NextNewSlot;
  if (slot > kMaxSlots || HeaderArea() + int64_t{slot} * header_.RecordSize > kMaxDataFileSize)
    Raise(KORVEL_TABLEFULL);
  const size_t recordSize = header_.RecordSize;
  if (pendingCount_ == 0) pendingFirst_ = slot;
  pendingRows_.insert(pendingRows_.end(), image, image + recordSize);
  uint8_t* row = &pendingRows_[pendingRows_.size() - recordSize];
  row[kRecordOffDeleted] = 0;
  PutU32(row + kRecordOffLink, static_cast<uint32_t>(slot));
  ++pendingCount_;
  ++header_.NextNewSlot;
  header_.HeaderDirty = 1;
  if (pendingRows_.size() >= std::max(CacheLimit() * recordSize, kLeastPendingBytes)) WritePendingRows();
  return slot;
}

const uint8_t* TDataFile::PendingRow(int32_t slot) const {
  if (pendingCount_ == 0 || slot < pendingFirst_ || slot >= pendingFirst_ + pendingCount_) return nullptr;
  return &pendingRows_[static_cast<size_t>(slot - pendingFirst_) * header_.RecordSize];
}

bool TDataFile::WritePendingRows() {
  if (pendingCount_ == 0) return false;
  const size_t recordSize = header_.RecordSize;
  const size_t perWrite = std::max<size_t>(1, kLargestPendingWrite / recordSize);
  std::vector<uint8_t> enciphered;
  for (size_t done = 0; done < static_cast<size_t>(pendingCount_);) {
    const size_t part = std::min(perWrite, static_cast<size_t>(pendingCount_) - done);
    const uint8_t* rows = &pendingRows_[done * recordSize];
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

void TDataFile::DropPendingRows() {
  std::vector<uint8_t>().swap(pendingRows_);
  pendingFirst_ = 0;
  pendingCount_ = 0;
}

}  // namespace korvel
