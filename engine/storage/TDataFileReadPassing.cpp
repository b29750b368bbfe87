// TDataFile: a record, or a run of records, read for a walk that passes over them,
// without cache objects.

#include <algorithm>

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
  // As TRecord::LoadFromBuffer leaves a cached record's bytes.
  if (Encrypted()) DecipherRecord(image);
  if (image[kRecordOffDeleted] == 0) PutU32(&image[kRecordOffLink], static_cast<uint32_t>(slot));
  return image;
}

TDataFile::TPassingRun TDataFile::ReadPassingRun(TDataFileCursor* cursor, int32_t slot, int32_t count,
                                                 bool& resynced) {
  resynced = false;
  const int32_t recordSize = header_.RecordSize;
  if (cursor == nullptr || recordSize == 0 || slot <= 0 || pendingCount_ != 0) return {};
  count = std::min({count, recordsPerRead_, header_.NextNewSlot - slot});
  // A walk that reads its slots a batch at a time goes on with the run it passed
  // before: the rest of it passes too, however short.
  const bool goesOn = slot > passingRunFirst_ && slot <= passingRunEnd_;
  if (count < (goesOn ? 1 : LeastPassingRun()) || header_.NextNewSlot - 1 <= recordsPerRead_) return {};
  if (owner_->LockedForTransaction() || SpilledAny()) return {};
  if (!Session().StrictChangeDetection() && cursor->ResyncIfChanged()) {
    resynced = true;
    return {};
  }
  const int32_t bytes = count * recordSize;
  ResizeBuffer(bytes, 4096, passingRun_);
  // A short read is damage or this process's own unwritten growth: the cache's read
  // tells which.
  if (Read(SlotPosition(slot), passingRun_.data(), bytes, true) < bytes) return {};
  for (int32_t i = 0; i < count; ++i) {
    // As TRecord::LoadFromBuffer leaves a cached record's bytes.
    uint8_t* image = &passingRun_[static_cast<size_t>(i) * recordSize];
    if (Encrypted()) DecipherRecord(image);
    if (image[kRecordOffDeleted] == 0) PutU32(&image[kRecordOffLink], static_cast<uint32_t>(slot + i));
  }
  passingRunFirst_ = slot;
  passingRunEnd_ = slot + count;
  return {passingRun_.data(), count};
}

}  // namespace korvel
