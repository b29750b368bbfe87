// TDataFile: a record read for a walk that passes over it, without a cache object.

#include <algorithm>

#include "engine/base/ByteImage.h"
#include "engine/base/TFileReadView.h"
#include "engine/storage/TDataFile.h"
#include "engine/storage/TDataSession.h"
#include "engine/storage/TRecord.h"

namespace korvel {

namespace {
// The most records read together: a walk's next entries within its leaf and range.
constexpr int32_t kPassingBatch = 64;
}  // namespace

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
  if (!TakePassingImage(cursor, slot, image) && !ReadPassingBatch(cursor, slot, direction, image) &&
      Read(SlotPosition(slot), image, recordSize, true) < recordSize) {
    return nullptr;
  }
  // As TRecord::LoadFromBuffer leaves a cached record's bytes.
  if (Encrypted()) DecipherRecord(image);
  if (image[kRecordOffDeleted] == 0) PutU32(&image[kRecordOffLink], static_cast<uint32_t>(slot));
  return image;
}

// The slot's image from the batch read for this cursor, while the file has not been
// written since; the batch is given up at a slot it does not hold further on (the
// walk went elsewhere).
bool TDataFile::TakePassingImage(const TDataFileCursor* cursor, int32_t slot, uint8_t* image) {
  TPassingBatch& batch = passing_;
  if (batch.Next >= batch.Slots.size()) return false;
  const auto found = std::find(batch.Slots.begin() + static_cast<std::ptrdiff_t>(batch.Next), batch.Slots.end(), slot);
  if (batch.Cursor != cursor || found == batch.Slots.end() || File == nullptr ||
      File->WriteGeneration() != batch.Generation) {
    batch.Slots.clear();
    batch.Next = 0;
    return false;
  }
  const size_t at = static_cast<size_t>(found - batch.Slots.begin());
  batch.Next = at + 1;
  const uint32_t recordSize = static_cast<uint32_t>(header_.RecordSize);
  if (batch.Reads[at].Result < static_cast<int64_t>(recordSize)) return false;
  std::copy_n(static_cast<const uint8_t*>(batch.Reads[at].Buffer), recordSize, image);
  return true;
}

// A walk over records that lie apart in the file (key order over records stored as
// they came) reads the slot and the ones the cursor visits next in one system call.
// Only for a table held alone, whose file nobody else can change between the read
// and the step that takes the image, and whose file is too large for its read view.
bool TDataFile::ReadPassingBatch(TDataFileCursor* cursor, int32_t slot, TReadDirection direction,
                                 uint8_t* image) {
  TPassingBatch& batch = passing_;
  batch.Slots.clear();
  batch.Next = 0;
  if (File == nullptr || !owner_->HeldExclusively() ||
      SlotPosition(header_.NextNewSlot) <= TFileReadView::kLargestView) {
    return false;
  }
  int32_t upcoming[kPassingBatch];
  const int32_t known = cursor->UpcomingSlots(direction, upcoming, kPassingBatch - 1);
  batch.Slots.push_back(slot);
  for (int32_t i = 0; i < known; ++i) {
    const int32_t next = upcoming[i];
    if (next > 0 && next < header_.NextNewSlot && cache_.Find(next) == nullptr && !Spilled(next)) {
      batch.Slots.push_back(next);
    }
  }
  if (batch.Slots.size() < 2) {
    batch.Slots.clear();
    return false;
  }
  const uint32_t recordSize = static_cast<uint32_t>(header_.RecordSize);
  ResizeBuffer(batch.Slots.size() * recordSize, 4096, batch.Images);
  batch.Reads.resize(batch.Slots.size());
  for (size_t i = 0; i < batch.Slots.size(); ++i) {
    batch.Reads[i] = {SlotPosition(batch.Slots[i]), batch.Images.data() + i * recordSize, recordSize, 0};
  }
  batch.Generation = File->WriteGeneration();
  batch.Cursor = cursor;
  if (!ReadScattered(batch.Reads.data(), static_cast<int32_t>(batch.Reads.size()))) {
    batch.Slots.clear();
    return false;
  }
  batch.Next = 0;
  return TakePassingImage(cursor, slot, image);
}

}  // namespace korvel
