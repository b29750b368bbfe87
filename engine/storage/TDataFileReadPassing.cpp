// TDataFile: a record, or a run of records, read for a walk or a copy that passes over
// them, without cache objects.

#include <algorithm>
#include <cstring>

#include "engine/base/ByteImage.h"
#include "engine/storage/TDataFile.h"
#include "engine/storage/TDataSession.h"
#include "engine/storage/TRecord.h"

namespace korvel {

const uint8_t* TDataFile::ReadPassingImage(TDataFileCursor* cursor, int32_t slot, TReadDirection direction,
                                           bool& resynced) {
  resynced = false;
  const int32_t recordSize = header_.RecordSize;
  if (cursor == nullptr || recordSize == 0 || slot <= 0 || slot >= header_.NextNewSlot || pendingCount_ != 0) {
    return nullptr;
  }
  // A transaction's records stay in the cache (or its spill) until it ends; a cache
  // with room keeps what it reads, as before.
  if (owner_->LockedForTransaction() || Spilled(slot)) return nullptr;
  if (!cache_.Full() && !TableCacheSpent()) return nullptr;
  if (cache_.Find(slot) != nullptr) return nullptr;
  // A run of slots is read as one, into the cache.
  if (cursor->ReadAheadEstimate(direction) > 1) return nullptr;
  if (!Session().StrictChangeDetection() && cursor->ResyncIfChanged()) {
    resynced = true;
    return nullptr;
  }
  ResizeBuffer(recordSize, 4096, readBuffer_);
  uint8_t* image = readBuffer_.data();
  // A short read is damage or this process's own unwritten growth: the cache's read
  // tells which.
  if (Read(SlotPosition(slot), image, recordSize, true) < recordSize) return nullptr;
  SettleReadImage(image, slot);
  return image;
}

TDataFile::TPassingRun TDataFile::ReadPassingRun(TDataFileCursor* cursor, int32_t slot, int32_t count,
                                                 bool& resynced) {
  resynced = false;
  if (cursor == nullptr || header_.RecordSize == 0 || slot <= 0 || pendingCount_ != 0) return {};
  count = std::min({count, recordsPerRead_, header_.NextNewSlot - slot});
  // A walk that reads its slots a batch at a time goes on with the run it passed
  // before: the rest of it passes too, however short.
  const bool goesOn = slot > passingRunFirst_ && slot <= passingRunEnd_;
  if (count < (goesOn ? 1 : LeastPassingRun()) || header_.NextNewSlot - 1 <= recordsPerRead_) return {};
  ResizeBuffer(count * header_.RecordSize, 4096, passingRun_);
  if (!ReadRunImages(cursor, slot, count, passingRun_.data(), false, resynced)) return {};
  passingRunFirst_ = slot;
  passingRunEnd_ = slot + count;
  return {passingRun_.data(), count};
}

bool TDataFile::ReadSlotImages(TDataFileCursor* cursor, int32_t firstSlot, int32_t count, uint8_t* images) {
  if (cursor == nullptr || header_.RecordSize == 0 || count <= 0 || firstSlot <= 0 ||
      int64_t{firstSlot} + count > header_.NextNewSlot || pendingCount_ != 0) {
    return false;
  }
  bool resynced = false;
  return ReadRunImages(cursor, firstSlot, count, images, true, resynced);
}

bool TDataFile::ReadRunImages(TDataFileCursor* cursor, int32_t slot, int32_t count, uint8_t* images,
                              bool takeCached, bool& resynced) {
  resynced = false;
  // A transaction's records stay in the cache (or its spill) until it ends.
  if (owner_->LockedForTransaction() || SpilledAny()) return false;
  if (!Session().StrictChangeDetection() && cursor->ResyncIfChanged()) {
    resynced = true;
    return false;
  }
  const size_t recordSize = static_cast<size_t>(header_.RecordSize);
  const int64_t bytes = int64_t{count} * header_.RecordSize;
  // A short read is damage or this process's own unwritten growth: the cache's read
  // tells which.
  if (Read(SlotPosition(slot), images, static_cast<int32_t>(bytes), true) < bytes) return false;
  const bool cachedAny = takeCached && cache_.Count() != 0;
  for (int32_t i = 0; i < count; ++i) {
    uint8_t* image = images + static_cast<size_t>(i) * recordSize;
    // A cached record holds what the file does, or this process's newer bytes.
    if (const TRecord* cached = cachedAny ? cache_.Find(slot + i) : nullptr) {
      std::memcpy(image, cached->Data.data(), recordSize);
    } else {
      SettleReadImage(image, slot + i);
    }
  }
  return true;
}

void TDataFile::SettleReadImage(uint8_t* image, int32_t slot) const {
  // As TRecord::LoadFromBuffer leaves a cached record's bytes.
  if (Encrypted()) DecipherRecord(image);
  if (image[kRecordOffDeleted] == 0) PutU32(&image[kRecordOffLink], static_cast<uint32_t>(slot));
}

}  // namespace korvel
