// TDataFile: a record, or a run of records, read for a walk or a copy that passes over
// them, without cache objects.

#include <algorithm>
#include <cstring>

#include "engine/base/ByteImage.h"
#include "engine/storage/TDataFile.h"
#include "engine/storage/TDataSession.h"
#include "engine/storage/TRecord.h"

namespace korvel {

bool TDataFile::MayReadPassing(TDataFileCursor* cursor, int32_t slot, TReadDirection direction,
                               int32_t wanted) const {
  if (cursor == nullptr || header_.RecordSize == 0 || slot <= 0 || slot >= header_.NextNewSlot || pendingCount_ != 0) {
    return false;
  }
  // A transaction's records stay in the cache (or its spill) until it ends; a cache
  // with room for what the walk reads now keeps it, as before. One with room for less
  // (room another cache of the table just gave up) would take the first few records
  // one read each and then pass the rest anyway.
  if (owner_->LockedForTransaction() || Spilled(slot)) return false;
  if (CacheRoom() >= static_cast<size_t>(std::max(wanted, 1))) return false;
  if (cache_.Find(slot) != nullptr) return false;
  // A run of slots is read as one, into the cache.
  return cursor->ReadAheadEstimate(direction) <= 1;
}

const uint8_t* TDataFile::ReadPassingImage(TDataFileCursor* cursor, int32_t slot, TReadDirection direction,
                                           bool& resynced) {
  resynced = false;
  if (!MayReadPassing(cursor, slot, direction)) return nullptr;
  if (!Session().StrictChangeDetection() && cursor->ResyncIfChanged()) {
    resynced = true;
    return nullptr;
  }
  const int32_t recordSize = header_.RecordSize;
  ResizeBuffer(recordSize, 4096, readBuffer_);
  uint8_t* image = readBuffer_.data();
  // A short read is damage or this process's own unwritten growth: the cache's read
  // tells which.
  if (Read(SlotPosition(slot), image, recordSize, true) < recordSize) return nullptr;
  SettleReadImage(image, slot);
  return image;
}

const uint8_t* TDataFile::ReadGatheredImage(TDataFileCursor* cursor, std::span<const int32_t> coming,
                                            TReadDirection direction, bool& resynced, int place) {
  resynced = false;
  if (coming.empty()) return nullptr;
  const int32_t slot = coming.front();
  int index = place >= 0 ? place : GatheredPlace(slot);
  // A slot gathered before needs no read of its own, whatever lies beside it.
  if (index < 0 ? !MayReadPassing(cursor, slot, direction, static_cast<int32_t>(coming.size()))
                : cursor == nullptr || pendingCount_ != 0 || owner_->LockedForTransaction() ||
                      cache_.Find(slot) != nullptr) {
    return nullptr;
  }
  if (!Session().StrictChangeDetection() && cursor->ResyncIfChanged()) {
    ForgetGathered();
    resynced = true;
    return nullptr;
  }
  if (index < 0) {
    if (!ReadGatheredSlots(coming)) return nullptr;
    index = 0;
  }
  gathered_.Next = static_cast<size_t>(index) + 1;
  return gathered_.Images.data() + gathered_.Offsets[static_cast<size_t>(index)];
}

int TDataFile::GatheredPlace(int32_t slot) {
  TGathered& g = gathered_;
  if (g.Slots.empty()) return -1;
  if (g.File != File || g.Writes != File->TransferCounts().Writes || g.RecordSize != header_.RecordSize) {
    ForgetGathered();
    return -1;
  }
  if (g.Next < g.Slots.size() && g.Slots[g.Next] == slot) return static_cast<int>(g.Next);
  const auto at = std::find(g.Slots.begin(), g.Slots.end(), slot);
  return at == g.Slots.end() ? -1 : static_cast<int>(at - g.Slots.begin());
}

namespace {
// Slots whose images lie at most this many bytes apart are read as one piece: a gap
// costs its bytes' copy, far less than a read of its own.
constexpr int64_t kGatherGapBytes = 512;

// A slot with its place in the walk's order, in one number that sorts by the slot.
uint64_t SlotInWalk(int32_t slot, size_t place) { return uint64_t{static_cast<uint32_t>(slot)} << 32 | place; }
int32_t SlotOf(uint64_t entry) { return static_cast<int32_t>(entry >> 32); }
size_t PlaceOf(uint64_t entry) { return static_cast<size_t>(entry & 0xFFFFFFFFu); }
}  // namespace

bool TDataFile::ReadGatheredSlots(std::span<const int32_t> slots) {
  TGathered& g = gathered_;
  ForgetGathered();
  const int32_t recordSize = header_.RecordSize;
  const bool spilledAny = SpilledAny();
  for (size_t i = 0; i < slots.size(); ++i) {
    const int32_t slot = slots[i];
    if (slot <= 0 || slot >= header_.NextNewSlot) break;
    // A record the cache or the spill holds is newer than the file's image.
    if (i > 0 && (cache_.Find(slot) != nullptr || (spilledAny && Spilled(slot)))) continue;
    g.Slots.push_back(slot);
  }
  // By position, a run of close slots one piece, read into one stretch of Images; each
  // slot's offset there is set as its piece is laid out. A slot named twice (only a
  // damaged index names one so) is read once, and both find it.
  std::vector<uint64_t>& order = g.Order;
  order.resize(g.Slots.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = SlotInWalk(g.Slots[i], i);
  std::sort(order.begin(), order.end());
  g.Offsets.resize(g.Slots.size());
  std::vector<TReadPiece>& pieces = g.Pieces;
  pieces.clear();
  size_t bytes = 0;
  for (size_t i = 0; i < order.size();) {
    const int32_t first = SlotOf(order[i]);
    size_t last = i;
    while (last + 1 < order.size() &&
           int64_t{SlotOf(order[last + 1]) - SlotOf(order[last]) - 1} * recordSize <= kGatherGapBytes) {
      ++last;
    }
    for (size_t j = i; j <= last; ++j) {
      g.Offsets[PlaceOf(order[j])] = bytes + static_cast<size_t>(SlotOf(order[j]) - first) * static_cast<size_t>(recordSize);
    }
    const int32_t count = (SlotOf(order[last]) - first + 1) * recordSize;
    pieces.push_back({SlotPosition(first), nullptr, count, 0});
    bytes += static_cast<size_t>(count);
    i = last + 1;
  }
  ResizeBuffer(static_cast<int64_t>(bytes), 4096, g.Images);
  size_t at = 0;
  for (TReadPiece& piece : pieces) {
    piece.Buffer = g.Images.data() + at;
    at += static_cast<size_t>(piece.Count);
  }
  ReadPieces(pieces);
  for (const TReadPiece& piece : pieces) {
    // A short read is damage or this process's own unwritten growth: the cache's read
    // tells which.
    if (piece.Arrived < piece.Count) {
      ForgetGathered();
      return false;
    }
  }
  // Each image settled once (a slot named twice too), in position order.
  for (size_t j = 0; j < order.size(); ++j) {
    const int32_t slot = SlotOf(order[j]);
    if (j > 0 && SlotOf(order[j - 1]) == slot) continue;
    SettleReadImage(g.Images.data() + g.Offsets[PlaceOf(order[j])], slot);
  }
  g.File = File;
  g.Writes = File->TransferCounts().Writes;
  g.RecordSize = recordSize;
  g.Next = 0;
  return true;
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
