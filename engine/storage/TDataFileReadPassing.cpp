// TDataFile: a record read for a walk that passes over it, without a cache object.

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

}  // namespace korvel
