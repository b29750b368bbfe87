// TDataFile: record slots, the deleted-slot list and the record cache with its
// read-ahead and write-back in runs.

#include <algorithm>

#include "engine/base/EngineErrors.h"
#include "engine/base/EngineRelease.h"
#include "engine/storage/TDataFile.h"
#include "engine/storage/TDataSession.h"
#include "engine/storage/TTableWriteSink.h"
#include "engine/storage/TTransactionSpill.h"

namespace korvel {
namespace {
constexpr size_t kCacheGrowth = 64;
}  // namespace

// --- Cache lists ---

const TRecord* TDataFile::CachedRecord(int32_t slot) const { return cache_.Find(slot); }

TRecord* TDataFile::FindCached(int32_t slot) { return cache_.Use(slot); }

TRecord* TDataFile::InsertCached(TRecordPtr record, bool touched) {
  TRecord* cached = cache_.Insert(std::move(record), touched);
  RecountCache();
  // The slot was cached already: the header's slot counter went back under the cache.
  if (!cached) Raise(KORVEL_FILECORRUPT);
  return cached;
}

size_t TDataFile::CacheRoom() const {
  if (cache_.Full()) return 0;
  size_t room = cache_.Capacity() - cache_.Count();
  if (budget_ != nullptr) {
    const size_t used = budget_->Used(), limit = budget_->Limit();
    room = std::min(room, used >= limit ? 0 : (limit - used) / RecordMemoryBytes());
  }
  return room;
}

bool TDataFile::GiveUpOldestClean(uint64_t usedBefore) {
  TRecord* victim = cache_.LeastRecentlyUsedClean();
  if (victim == nullptr || cache_.UsedAt(victim) >= usedBefore) return false;
  cache_.Remove(victim);  // back to the slab
  RecountCache();
  return true;
}

// --- Taking a record object for a slot ---

// The least recently used record that is clean and unpinned; when there is none, the
// dirty records are written first, except during a transaction, whose changes stay
// in the cache until it ends.
TRecord* TDataFile::FindVictim() {
  TRecord* victim = cache_.LeastRecentlyUsedClean();
  if (!victim && !owner_->LockedForTransaction()) {
    FlushRecords();
    victim = cache_.LeastRecentlyUsedClean();
  }
  return victim;
}

// --- A transaction's records beyond its cache ---

bool TDataFile::SpillRecords() {
  TTransactionSpill* spill = owner_->Spill();
  const int32_t recordSize = header_.RecordSize;
  // Counted at what the records cost in memory: several times their bytes on disk.
  if (!spill || !spill->ShouldSpill(CachedBytes())) return false;
  const std::vector<TRecordPtr> spilled =
      SpillOldest(cache_, *spill, kJournalData, recordSize, [](TRecord& record, uint8_t* image) {
        record.SaveToBuffer(image);
        record.Dirty = true;  // until the spill has the image
      });
  RecountCache();
  return !spilled.empty();
}

bool TDataFile::Spilled(int32_t slot) const {
  const TTransactionSpill* spill = owner_->Spill();
  return spill && spill->Holds(kJournalData, slot);
}

bool TDataFile::SpilledAny() const {
  const TTransactionSpill* spill = owner_->Spill();
  return spill && spill->HoldsAny(kJournalData);
}

TRecord* TDataFile::TakeBackSpilled(int32_t slot) {
  if (!Spilled(slot)) return nullptr;
  TRecordPtr record = TakeRecordObject(slot);
  std::vector<uint8_t> image(header_.RecordSize);
  owner_->Spill()->TakeBack(kJournalData, slot, image);
  record->LoadFromBuffer(image.data());
  record->Dirty = true;  // the file still holds what the transaction changed
  return InsertCached(std::move(record));
}

bool TDataFile::WriteSpilledRecords() {
  TTransactionSpill* spill = owner_->Spill();
  if (!spill || !spill->HoldsAny(kJournalData)) return false;
  spill->WriteOut(kJournalData, [this](int32_t first, std::span<const uint8_t> run) {
    WriteTableBytes(owner_->WriteSink(), *this, SlotPosition(first), run.data(), static_cast<int32_t>(run.size()));
  });
  owner_->MarkWrittenTo();
  return true;
}

TRecordPtr TDataFile::TakeRecordObject(int32_t slot) {
  TRecordPtr record;
  if (cache_.Full()) {
    if (TRecord* victim = FindVictim()) {
      record = cache_.Remove(victim);
      RecountCache();
      record->SetRecordSize(header_.RecordSize);
    } else if (!SpillRecords()) {
      cache_.SetCapacity(cache_.Capacity() + kCacheGrowth);
    }
  } else if (TableCacheSpent()) {
    // The table's caches hold their memory: a clean record of this file makes room, as
    // it would in a full cache; without one the cache grows (spilling in a transaction),
    // as nothing it holds may go unwritten.
    if (TRecord* victim = cache_.LeastRecentlyUsedClean()) {
      record = cache_.Remove(victim);
      RecountCache();
      record->SetRecordSize(header_.RecordSize);
    } else {
      SpillRecords();
    }
  }
  if (!record) record = slab_.Take(header_.RecordSize);
  record->Slot = slot;
  return record;
}

// --- Fetching ---

bool TDataFile::GetRecord(TDataFileCursor* cursor, int32_t slot, TRecord*& record, TReadDirection direction,
                          bool useCursorEstimate, bool readAhead) {
  record = nullptr;
  if (slot <= 0) Raise(KORVEL_FILECORRUPT);
  SettlePendingRows();
  if (slot == header_.NextNewSlot) {
    if (slot > kMaxSlots || HeaderArea() + int64_t{slot} * header_.RecordSize > kMaxDataFileSize)
      Raise(KORVEL_TABLEFULL);
    TRecordPtr fresh = TakeRecordObject(slot);
    fresh->Clear(false);
    record = InsertCached(std::move(fresh));
    record->Pin();
    ++header_.NextNewSlot;
    header_.HeaderDirty = 1;
    return true;
  }
  if (TRecord* hit = FindCached(slot)) {
    hit->Pin();
    record = hit;
    return true;
  }
  if (TRecord* back = TakeBackSpilled(slot)) {
    back->Pin();
    record = back;
    return true;
  }
  int32_t count = 1;
  if (readAhead) {
    count = useCursorEstimate && cursor ? cursor->ReadAheadEstimate(direction)
                                        : std::min(recordsPerRead_, header_.NextNewSlot - slot);
    // A run never reaches before slot 1 nor past the last slot, and never holds more
    // records than the cache, whose later records would only push out its earlier ones.
    int32_t room = direction == TReadDirection::Forward ? header_.NextNewSlot - slot : slot;
    room = static_cast<int32_t>(std::min<int64_t>(room, static_cast<int64_t>(cache_.Capacity())));
    if (budget_) room = static_cast<int32_t>(std::min<int64_t>(room, budget_->Limit() / RecordMemoryBytes()));
    count = std::max(1, std::min(count, room));
  }
  TReadPiece run = RunPiece(slot, count, direction);
  // A change check that reads the table's headers reads the run in the same request.
  // When it finds a change the fetch starts again from the cursor's bookmark, which may
  // want other slots, and reads them then: the run is left unused.
  if (cursor && !Session().StrictChangeDetection() && cursor->ResyncIfChangedReading(run)) return false;
  TRecord* found = ReadRecords(slot, count, direction, run);
  if (!found || found->Slot != slot) Raise(KORVEL_FILECORRUPT);
  record = found;  // pinned by ReadRecords
  return true;
}

bool TDataFile::InWindow(int32_t slot) const {
  if (windowLength_ == 0) return false;
  int64_t position = SlotPosition(slot);
  return position >= windowPosition_ && position < windowPosition_ + windowLength_;
}

TReadPiece TDataFile::RunPiece(int32_t slot, int32_t count, TReadDirection direction) {
  const int32_t recordSize = header_.RecordSize;
  if (recordSize == 0) Raise(KORVEL_HEADERCORRUPT);
  const int32_t first = direction == TReadDirection::Forward ? slot : slot - count + 1;
  const int64_t bytes = int64_t{count} * recordSize;
  ResizeBuffer(bytes, 4096, readBuffer_);
  return {SlotPosition(first), readBuffer_.data(), static_cast<int32_t>(bytes), -1};
}

TRecord* TDataFile::ReadRecords(int32_t slot, int32_t count, TReadDirection direction, TReadPiece& run) {
  const int32_t recordSize = header_.RecordSize;
  const int32_t first = direction == TReadDirection::Forward ? slot : slot - count + 1;
  const int64_t bytes = run.Count;
  windowPosition_ = run.Position;
  windowLength_ = bytes;
  struct WindowReset {
    TDataFile* file;
    ~WindowReset() { file->windowPosition_ = file->windowLength_ = 0; }
  } windowReset{this};

  if (run.Arrived < 0) run.Arrived = Read(run.Position, run.Buffer, run.Count, true);
  const int64_t arrived = run.Arrived;
  if (arrived < bytes) {
    // The file may end before the header says only while this process alone has
    // written to it since opening it; anything else is a damaged or foreign file.
    bool mayBeShort = (owner_->HeldExclusively() || owner_->LockedForTransaction()) && owner_->WrittenToSinceOpen();
    if (!mayBeShort) Raise(KORVEL_READERR);
  } else if (TTableWriteSink* sink = owner_->WriteSink(); sink && count == 1) {
    // A record read alone is mostly one about to be changed (a delete or modify finds
    // it first): the journal takes its old contents from this read.
    sink->Saw(*this, windowPosition_, std::span<const uint8_t>(readBuffer_.data(), static_cast<size_t>(bytes)));
  }
  const int32_t whole = static_cast<int32_t>(std::max<int64_t>(arrived, 0) / recordSize);
  const bool spilledAny = SpilledAny();
  TRecord* target = nullptr;
  try {
    for (int32_t i = 0; i < whole; ++i) {
      const int32_t s = first + i;
      const uint8_t* bytesOfSlot = &readBuffer_[static_cast<size_t>(i) * recordSize];
      // A record cached already stays as it is: it holds what the file does (a change
      // by another process, found when the read was locked, drops the whole cache), or
      // this process's newer bytes when dirty or held.
      TRecord* r = cache_.Find(s);
      if (!r) {
        if (spilledAny && Spilled(s)) continue;  // the file holds an older image than the spill
        // A record fresh from the file is clean: it waits untouched until it is fetched.
        TRecordPtr fresh = TakeRecordObject(s);
        fresh->LoadFromBuffer(bytesOfSlot);
        r = InsertCached(std::move(fresh), false);
      }
      // The asked-for record is pinned at once, so that the rest of a long run cannot
      // take its object for another slot.
      if (s == slot) {
        r->Pin();
        cache_.KeepTouched(r);
        target = r;
      }
    }
  } catch (...) {
    // Making room for the rest of the run failed: nobody receives the record.
    if (target) target->Unpin();
    throw;
  }
  return target;
}

void TDataFile::ReleaseRecord(TRecord* record) {
  if (!record) return;
  record->Unpin();
  if (droppedPinned_.empty() || record->Pinned()) return;
  const auto dropped = std::find_if(droppedPinned_.begin(), droppedPinned_.end(),
                                    [record](const TRecordPtr& kept) { return kept.get() == record; });
  if (dropped == droppedPinned_.end()) return;
  std::swap(*dropped, droppedPinned_.back());
  droppedPinned_.pop_back();  // back to the slab
}

// --- Slots ---

int32_t TDataFile::NextSlotToUse() const {
  if (header_.DeletedHead == 0 || owner_->KeepsRecordOrder()) return header_.NextNewSlot;
  return static_cast<int32_t>(header_.DeletedHead);
}

TRecord* TDataFile::NewSlot(TDataFileCursor* cursor) {
  TRecord* record = nullptr;
  if (!GetRecord(cursor, NextSlotToUse(), record, TReadDirection::Forward, false, false)) return nullptr;
  uint32_t head = record->Deleted() ? record->Link() : 0;
  if (head != header_.DeletedHead) {
    header_.DeletedHead = head;
    header_.HeaderDirty = 1;
  }
  return record;
}

void TDataFile::FreeSlot(TRecord* record) {
  // Freeing a slot twice would make it its own successor in the list and hand it out
  // again and again.
  if (record->Deleted()) return;
  const bool listInUse = NextSlotToUse() == static_cast<int32_t>(header_.DeletedHead) && header_.DeletedHead != 0;
  record->SetDeleted(true);
  record->SetLink(listInUse ? header_.DeletedHead : 0);
  if (header_.DeletedHead != static_cast<uint32_t>(record->Slot)) {
    header_.DeletedHead = static_cast<uint32_t>(record->Slot);
    header_.HeaderDirty = 1;
  }
}

// --- Writing back ---

void TDataFile::WriteRun(std::span<TRecord* const> run) {
  const int32_t recordSize = header_.RecordSize;
  ResizeBuffer(int64_t{recordSize} * static_cast<int64_t>(run.size()), 4096, writeBuffer_);
  for (size_t i = 0; i < run.size(); ++i) run[i]->SaveToBuffer(&writeBuffer_[i * recordSize]);
  try {
    WriteTableBytes(owner_->WriteSink(), *this, SlotPosition(run.front()->Slot), writeBuffer_.data(),
                    static_cast<int32_t>(run.size() * recordSize));
  } catch (...) {
    // What did not reach the file is still to be written.
    for (TRecord* r : run) r->Dirty = true;
    throw;
  }
  owner_->MarkWrittenTo();
}

bool TDataFile::FlushRecords() {
  const bool wrotePending = WritePendingRows();
  const bool wroteSpilled = WriteSpilledRecords() || wrotePending;
  flushList_.clear();
  // Records in the slots being read wait for the next flush.
  cache_.CollectDirty(flushList_, [this](const TRecord& r) { return !InWindow(r.Slot); });
  if (flushList_.empty()) return wroteSpilled;
  TRecordCache::WriteInRuns(flushList_, [this](std::span<TRecord* const> run) { WriteRun(run); },
                            TRecordCache::LongestRun(header_.RecordSize));
  flushList_.clear();
  GiveBackIfLarge(flushList_);
  GiveBackIfLarge(writeBuffer_);
  return true;
}

// --- Dropping and trimming ---

void TDataFile::DropCache() {
  ForgetGathered();
  if (TTransactionSpill* spill = owner_->Spill()) spill->Forget(kJournalData);
  DropPendingRows();
  sortList_.clear();
  // The records go back to the slab, except those still pinned: their holders read
  // them after the drop, and the slab would hand their bytes to the next slot read.
  cache_.TakeAllInPlace([this](TRecordPtr record) {
    if (record->Pinned()) droppedPinned_.push_back(std::move(record));
  });
  RecountCache();
}

bool TDataFile::EvictRecord() {
  TRecord* victim = FindVictim();
  if (!victim) return false;
  cache_.Remove(victim);  // back to the slab
  RecountCache();
  return true;
}

void TDataFile::TrimCache() {
  const size_t limit = CacheLimit();
  while (cache_.Count() > limit && EvictRecord()) {
  }
  cache_.SetCapacity(IsRelease324() ? std::max(cache_.Count(), limit) : cache_.Count());
}

}  // namespace korvel
