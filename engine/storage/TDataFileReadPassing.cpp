// TDataFile: records read for a walk or a copy that passes over them, without cache
// objects.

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
  // As TRecord::LoadFromBuffer leaves a cached record's bytes.
  if (Encrypted()) DecipherRecord(image);
  if (image[kRecordOffDeleted] == 0) PutU32(&image[kRecordOffLink], static_cast<uint32_t>(slot));
  return image;
}

bool TDataFile::ReadSlotImages(TDataFileCursor* cursor, int32_t firstSlot, int32_t count, uint8_t* images) {
  const int32_t recordSize = header_.RecordSize;
  if (cursor == nullptr || recordSize == 0 || count <= 0 || firstSlot <= 0 ||
      int64_t{firstSlot} + count > header_.NextNewSlot || pendingCount_ != 0) {
    return false;
  }
  if (owner_->LockedForTransaction() || SpilledAny()) return false;
  if (!Session().StrictChangeDetection() && cursor->ResyncIfChanged()) return false;
  const int64_t bytes = int64_t{count} * recordSize;
  // A short read is damage or this process's own unwritten growth: the cache's read
  // tells which.
  if (Read(SlotPosition(firstSlot), images, static_cast<int32_t>(bytes), true) < bytes) return false;
  const bool cachedAny = cache_.Count() != 0;
  for (int32_t i = 0; i < count; ++i) {
    uint8_t* image = images + static_cast<size_t>(i) * static_cast<size_t>(recordSize);
    const int32_t slot = firstSlot + i;
    // A cached record holds what the file does, or this process's newer bytes.
    if (const TRecord* cached = cachedAny ? cache_.Find(slot) : nullptr) {
      std::memcpy(image, cached->Data.data(), static_cast<size_t>(recordSize));
      continue;
    }
    // As TRecord::LoadFromBuffer leaves a cached record's bytes.
    if (Encrypted()) DecipherRecord(image);
    if (image[kRecordOffDeleted] == 0) PutU32(&image[kRecordOffLink], static_cast<uint32_t>(slot));
  }
  return true;
}

}  // namespace korvel
