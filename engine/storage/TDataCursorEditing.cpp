// Appending, modifying, cancelling and deleting records, with the upkeep of every
// index, the deleted-slot index, the record count, the record locks and the blobs.
//
// A failed append, modify or delete takes back the index keys it had put in or taken
// out before the error is raised, so that no key is left pointing at a slot without
// its record and no live record is missing from an index: the keys are recorded as
// they change (TKeyUndo) and the slot is taken from (or given back to) the data file
// only after every step that can fail on the indexes' or the blobs' account.

#include <cstring>
#include <utility>
#include <vector>

#include "engine/base/ByteImage.h"
#include "engine/base/EngineErrors.h"
#include "engine/storage/TDataCursor.h"
#include "engine/storage/TDataDirectory.h"
#include "engine/storage/TDataFile.h"
#include "engine/storage/TDataSession.h"
#include "engine/storage/TDataTable.h"
#include "engine/storage/TIndexFile.h"
#include "engine/storage/TIndexHandle.h"
#include "engine/storage/TKeyUndo.h"

namespace korvel {

namespace {

uint32_t RecordId(const uint8_t* record) { return GetU32(record + kRecordOffIdentifier); }

// The identifier that follows `last` (after 2147483647 comes 1).
uint32_t FollowingId(uint32_t last) { return last >= kLastIdentifier ? 1 : last + 1; }

// An index key as the undo keeps it: its bytes, the key length.
std::span<const uint8_t> KeyBytes(const TIndexHandle& index, const uint8_t* key) {
  return {key, static_cast<size_t>(index.Order().Descriptor.KeyLength)};
}

// A copy of a record that a delete changes on its way out of the table: on the stack
// for a record of the usual size, so that a delete takes no memory for it.
class TRecordCopy {
 public:
  TRecordCopy(const uint8_t* record, size_t size) {
    if (size > sizeof(local_)) heap_.resize(size);
    data_ = heap_.empty() ? local_ : heap_.data();
    std::memcpy(data_, record, size);
  }
  TRecordCopy(const TRecordCopy&) = delete;
  TRecordCopy& operator=(const TRecordCopy&) = delete;
  uint8_t* data() { return data_; }

 private:
  uint8_t local_[512];
  std::vector<uint8_t> heap_;
  uint8_t* data_;
};

// The deleted-slot key of a record, made on the stack.
struct TDeletedKey {
  explicit TDeletedKey(const uint8_t* record) { TCursorIndex::BuildDeletedKey(record, bytes); }
  uint8_t bytes[kDeletedIndexKeyLength];
};

// Room in an edit's undo for a change of every index in `indexes` and of the
// deleted-slot index, taken once.
template <typename Undo, typename Indexes>
void ReserveUndo(Undo& undo, const Indexes& indexes) {
  size_t keyBytes = 2 * kDeletedIndexKeyLength;
  for (const TIndexHandle* index : indexes) keyBytes += static_cast<size_t>(index->Order().Descriptor.KeyLength);
  undo.Reserve(static_cast<size_t>(indexes.count) + 1, keyBytes);
}

}  // namespace

bool TDataCursor::SkipsUniqueChecks() const { return statementResult_ && !statementSource_; }

TRecord* TDataCursor::FetchRecord(int32_t slot) {
  TRecord* record = nullptr;
  // Under the write lock nothing else changes the table: the fetch does not resynchronise.
  while (!DataFile().GetRecord(nullptr, slot, record, TReadDirection::Forward, false, false)) {
  }
  return record;
}

// The handles of the indexes that every record is in: the keyed ones (the primary
// index unless it keeps record order) and the secondary ones.
TDataCursor::TRecordIndexList TDataCursor::RecordIndexes() const {
  TRecordIndexList indexes;
  for (int i = PrimaryIndexIsRecordOrder() ? 1 : 0; i <= GetSecondaryIndexCount(); ++i) {
    indexes.handles[static_cast<size_t>(indexes.count++)] = &Handle(static_cast<uint8_t>(i));
  }
  return indexes;
}

// The unique checks of an append (`current` nullptr) or a modify: a key of a unique
// index that another record holds already gives 9729 with the index's name.
void TDataCursor::CheckUniqueKeys(const uint8_t* buffer, const uint8_t* current) {
  if (SkipsUniqueChecks()) return;
  uint8_t key[kKeyBufferSize], old[kKeyBufferSize];
  for (TIndexHandle* index : RecordIndexes()) {
    const TCursorIndex& order = index->Order();
    order.BuildKey(buffer, key);
    if (current != nullptr) {
      order.BuildKey(current, old);
      if (order.CompareKeys(key, old) == 0) continue;
    }
    const TIndexKeyRun* deferred = DeferredKeysOf(*index);
    const bool repeated = deferred != nullptr ? index->RefusesRepeatedKeys() && deferred->HoldsEqual(key)
                                              : index->IsDuplicate(files_, key);
    if (repeated) RaiseIndex(KORVEL_KEYVIOL, index->Name());
  }
  if (!suppressAutoInc_) return;
  if (current != nullptr && RecordId(current) == RecordId(buffer)) return;
  TIndexHandle& deletedSlots = Handle(kDeletedIndex);
  const TIndexKeyRun* deferred = DeferredKeysOf(deletedSlots);
  if (deferred == nullptr) InsertDeferredDeletedKeys();
  const TDeletedKey identifier(buffer);
  const bool held = deferred != nullptr ? deferred->HoldsEqual(identifier.bytes)
                                        : deletedSlots.KeyExists(files_, identifier.bytes);
  if (held) RaiseIndex(KORVEL_KEYVIOL, deletedSlots.Name());
}

void TDataCursor::InsertRecordKeys(const uint8_t* buffer, int32_t slot, TKeyUndo& undo) {
  uint8_t key[kKeyBufferSize];
  for (TIndexHandle* index : RecordIndexes()) {
    if (DeferredKeysOf(*index) != nullptr) continue;
    index->Order().BuildKey(buffer, key);
    index->InsertKey(files_, key, slot);
    undo.Note(index, KeyBytes(*index, key), {}, slot);
  }
}

// The usual append checks one unique index, the first: its insertion finds a key it
// holds already on the descent that puts the new one in, and refuses it before
// anything has changed, so no second descent is made for the check. Any other check
// (a second unique index, the deleted-slot index's, gathered keys) would come after
// that key went in; such an append checks every key first, as a modify does.
void TDataCursor::InsertAppendedKeys(const uint8_t* buffer, int32_t slot, TKeyUndo& undo) {
  const TRecordIndexList indexes = RecordIndexes();
  ReserveUndo(undo, indexes);
  bool checkedInInsertion = !SkipsUniqueChecks() && !suppressAutoInc_ && deferredIndexKeys_.empty();
  for (int i = 1; i < indexes.count && checkedInInsertion; ++i) {
    checkedInInsertion = !indexes.handles[static_cast<size_t>(i)]->RefusesRepeatedKeys();
  }
  if (!checkedInInsertion) {
    CheckUniqueKeys(buffer, nullptr);
    InsertRecordKeys(buffer, slot, undo);
    return;
  }
  uint8_t key[kKeyBufferSize];
  for (TIndexHandle* index : indexes) {
    index->Order().BuildKey(buffer, key);
    if (!index->RefusesRepeatedKeys()) {
      index->InsertKey(files_, key, slot);
    } else if (!index->InsertKeyUnlessHeld(files_, key, slot)) {
      RaiseIndex(KORVEL_KEYVIOL, index->Name());
    }
    undo.Note(index, KeyBytes(*index, key), {}, slot);
  }
}

void TDataCursor::ReplaceRecordKeys(const uint8_t* oldRecord, const uint8_t* newRecord, int32_t slot,
                                    TKeyUndo& undo, bool& changed) {
  std::vector<uint8_t> oldKey(kKeyBufferSize, 0), newKey(kKeyBufferSize, 0);
  for (TIndexHandle* index : RecordIndexes()) {
    const TCursorIndex& order = index->Order();
    order.BuildKey(oldRecord, oldKey.data());
    order.BuildKey(newRecord, newKey.data());
    if (order.CompareKeys(oldKey.data(), newKey.data()) == 0) continue;
    index->ReplaceKey(files_, oldKey.data(), newKey.data(), slot);
    undo.Note(index, KeyBytes(*index, newKey.data()), KeyBytes(*index, oldKey.data()), slot);
    changed = true;
  }
  if (!suppressAutoInc_ || RecordId(oldRecord) == RecordId(newRecord)) return;
  ReplaceDeletedKey(TDeletedKey(oldRecord).bytes, TDeletedKey(newRecord).bytes, slot, undo);
  changed = true;
}

// The record's entry in the deleted-slot index goes from `before` to `after`.
void TDataCursor::ReplaceDeletedKey(const uint8_t* before, const uint8_t* after, int32_t slot, TKeyUndo& undo) {
  InsertDeferredDeletedKeys();
  TIndexHandle& deletedSlots = Handle(kDeletedIndex);
  deletedSlots.ReplaceKey(files_, before, after, slot);
  undo.Note(&deletedSlots, KeyBytes(deletedSlots, after), KeyBytes(deletedSlots, before), slot);
}

// Takes the recorded changes back, the last first. A failure here cannot be reported
// better than the one that caused the undo, which the caller raises.
void TDataCursor::UndoKeys(TKeyUndo& undo) {
  for (auto change = undo.changes.rbegin(); change != undo.changes.rend(); ++change) {
    const std::span<const uint8_t> added = undo.Added(*change);
    const std::span<const uint8_t> removed = undo.Removed(*change);
    // Several keys added in one change go out the last first, each on its own.
    const size_t keyLength = change->addedCount > 1 ? added.size() / change->addedCount : 0;
    for (size_t key = change->addedCount; keyLength > 0 && key-- > 1;) {
      try {
        change->index->DeleteKey(files_, added.data() + key * keyLength);
      } catch (...) {
      }
    }
    try {
      if (!added.empty()) change->index->DeleteKey(files_, added.data());
      if (!removed.empty()) change->index->InsertKey(files_, removed.data(), change->slot);
    } catch (...) {
    }
  }
  undo.Clear();
}

// Takes the record's keys out of every index but `skipIndex` and marks it deleted in
// the deleted-slot index.
//
// Each index's change is made as a descent that holds nothing of the table's caches
// unpinned (the record taken out is pinned by the caller, the key bytes are copies):
// a page it reads in while the caches hold their budget takes the room of older pages
// of the other indexes and older records (TIndexFile::TDescentRoom). Otherwise every
// index kept the share it held when the budget filled: after the appends and the
// look-ups before them, the deleted-slot index held 15 pages at 200,000 records and
// read both of its leaves, and the pages above them, from the file on every delete.
//
// Inside a transaction the keys of every index but the one the cursor reads by (which
// its next move or search reads again at once) are kept to go out later, sorted
// (TIndexHandle::DeferKeyRemoval), and the record's deleted-slot key is gathered to go
// in: a bulk delete then takes each leaf's keys out in one visit instead of a descent
// per key and index.
void TDataCursor::DeleteRecordKeys(const uint8_t* record, int32_t slot, int skipIndex, TKeyUndo& undo) {
  const TRecordIndexList indexes = RecordIndexes();
  ReserveUndo(undo, indexes);
  const bool deferring = table_->InTransaction();
  const TIndexHandle* readBy = active_;
  uint8_t key[kKeyBufferSize] = {};
  for (TIndexHandle* index : indexes) {
    if (index->Number() == skipIndex) continue;
    index->Order().BuildKey(record, key);
    if (deferring && index != readBy) {
      index->DeferKeyRemoval(files_, key, slot);
    } else {
      TIndexFile::TDescentRoom room(index->File(), index->Number());
      index->DeleteExistingKey(files_, key);
    }
    undo.Note(index, {}, KeyBytes(*index, key), slot);
  }
  // The deleted-slot key of the record marked deleted: its deleted byte leads the key.
  static_assert(kRecordOffDeleted == 0);
  const TDeletedKey live(record);
  TDeletedKey deleted = live;
  deleted.bytes[0] = 1;
  // Keys still owed go in first, outside the room: they are read from the records.
  InsertDeferredDeletedKeys();
  TIndexHandle& deletedSlots = Handle(kDeletedIndex);
  if (deferring && &deletedSlots != readBy) {
    deletedSlots.DeferKeyRemoval(files_, live.bytes, slot);
    deletedSlots.GatherKey(files_, deleted.bytes, slot);
    undo.Note(&deletedSlots, KeyBytes(deletedSlots, deleted.bytes), KeyBytes(deletedSlots, live.bytes), slot);
    return;
  }
  TIndexFile::TDescentRoom room(deletedSlots.File(), deletedSlots.Number());
  ReplaceDeletedKey(live.bytes, deleted.bytes, slot, undo);
}

// Writes the record's changed blobs and puts their chains into the record's fields.
bool TDataCursor::PostBlobs(uint8_t* record) {
  if (DataFile().BlobFieldCount() == 0) return false;
  RenumberModifiedBlobs(record, true);
  const bool written = WriteModifiedBlobs();
  WriteBlobHandles(record, true);
  FreeAllBlobs(false, false);
  return written;
}

// The view takes the written record in (its bits in the range, live and filter
// bitmaps follow the record); with `reposition` the cursor moves onto it.
void TDataCursor::PlaceAfterWrite(int32_t slot, bool reposition) {
  ComputeRangeBounds();
  if (bitmapNavigation_) IncludeRecordInBitmaps(slot, record_.data());
  if (!reposition) return;
  if (IsRecordOrder()) {
    GotoPhysicalRecordNo(slot);
  } else {
    std::vector<uint8_t> key(kKeyBufferSize, 0);
    if (Active().Number == kDeletedIndex) {
      TCursorIndex::BuildDeletedKey(record_.data(), key.data());
    } else {
      Active().BuildKey(record_.data(), key.data());
    }
    GotoKey(key.data(), true, false);
  }
  ReadCurrent(1);
}

void TDataCursor::AppendRecord(uint8_t* buffer, bool reposition) {
  // A result filling in memory, as every row of a statement's result appends, is asked
  // for first; such a cursor is never remote.
  if (appendsPending_ && !reposition && !readOnly_ && !suppressAutoInc_ && DataFile().CanAppendPending()) {
    return AppendPendingRecord(buffer);
  }
  if (IsRemote()) return RemoteAppendRecord(buffer, reposition);
  if (readOnly_) Raise(KORVEL_OSEACCES);
  ValidateRecord(buffer);
  // Read once: most tables have no text index and their appends skip its upkeep.
  const bool textIndexed = HasTextIndex();
  if (textIndexed) LoadTextIndexParams();
  BeginWrite();
  const int32_t editLock = lockedRecord_;
  int32_t slot = 0;
  TEditUndo edit(spareUndo_);
  TKeyUndo& undo = edit.Undo();
  try {
    slot = DataFile().NextSlotToUse();
    LockRecord(slot);
    if (!suppressAutoInc_) PutU32(buffer + kRecordOffIdentifier, FollowingId(DataFile().LastAutoInc()));
    std::vector<uint8_t> work(buffer, buffer + recordBufferSize_);
    work[kRecordOffDeleted] = 0;
    PutU32(&work[kRecordOffLink], static_cast<uint32_t>(slot));

    InsertAppendedKeys(work.data(), slot, undo);
    const bool newSlot = slot == DataFile().NextNewSlot();
    uint8_t oldDeletedKey[kDeletedIndexKeyLength] = {};
    if (!newSlot) {
      TRecord* old = FetchRecord(slot);
      TCursorIndex::BuildDeletedKey(old->Data.data(), oldDeletedKey);
      DataFile().ReleaseRecord(old);
    }
    uint8_t key[kDeletedIndexKeyLength];
    TCursorIndex::BuildDeletedKey(work.data(), key);
    if (newSlot && deferDeletedKeys_) {
      OweDeletedKeysFrom(slot);
    } else if (newSlot) {
      // The keys still owed come before this one, which a bulk pass could not put after.
      InsertDeferredDeletedKeys();
      TIndexHandle& deletedSlots = Handle(kDeletedIndex);
      if (DeferredKeysOf(deletedSlots) == nullptr) {
        deletedSlots.InsertKey(files_, key, slot);
        undo.Note(&deletedSlots, KeyBytes(deletedSlots, key), {}, slot);
      }
    } else {
      ReplaceDeletedKey(oldDeletedKey, key, slot, undo);
    }
    if (textIndexed) AddTextIndexEntries(work.data(), slot, &undo);
    const bool blobWritten = PostBlobs(work.data());

    // Nothing below fails on the indexes' account: the slot is taken now.
    TRecord* record = DataFile().NewSlot(nullptr);
    record->Clear(!suppressAutoInc_);
    if (suppressAutoInc_ && RecordId(work.data()) > DataFile().LastAutoInc()) {
      DataFile().SetLastAutoInc(RecordId(work.data()));
    }
    record->CopyFields(work.data());
    record->SetIdentifier(RecordId(work.data()));
    std::memcpy(work.data(), record->Data.data(), physicalRecordSize_);
    DataFile().ReleaseRecord(record);
    IncRecordCount();
    undo.Clear();
    KeepDeferredIndexKeys(work.data(), slot);
    std::memcpy(record_.data(), work.data(), physicalRecordSize_);

    FlushBuffers({.DataChanged = true, .IndexChanged = true, .BlobChanged = blobWritten});
    PlaceAfterWrite(slot, reposition);
  } catch (...) {
    UndoKeys(undo);
    EndRecordWrite(slot, editLock, false);
    throw;
  }
  EndRecordWrite(slot, editLock, true);
}

void TDataCursor::ModifyRecord(uint8_t* buffer, bool releaseLock, bool reposition) {
  if (IsRemote()) return RemoteModifyRecord(buffer, releaseLock, reposition);
  if (readOnly_) Raise(KORVEL_OSEACCES);
  ValidateRecord(buffer);
  const bool optimistic = directory_.Session().LockProtocol() == 1;
  const std::vector<uint8_t> kept(record_.begin(), record_.begin() + physicalRecordSize_);
  PrepareTextIndex();
  BeginWrite();
  bool lockedHere = false;
  int32_t slot = 0;
  TEditUndo edit(spareUndo_);
  TKeyUndo& undo = edit.Undo();
  try {
    slot = GetPhysicalRecordNo();
    if (slot == 0) Raise(KORVEL_NOCURRREC);
    ReadCurrent(1);
    if (optimistic && !exclusive_) {
      if (modifyFailed_ || std::memcmp(record_.data(), kept.data(), physicalRecordSize_) != 0) {
        modifyFailed_ = true;
        Raise(KORVEL_KEYORRECDELETED);
      }
      LockRecord(slot);
      lockedHere = true;
    }
    const std::vector<uint8_t> current(record_.begin(), record_.begin() + physicalRecordSize_);
    std::vector<uint8_t> work(buffer, buffer + recordBufferSize_);
    std::memcpy(work.data(), current.data(), kRecordOffIdentifier);
    if (!suppressAutoInc_) PutU32(&work[kRecordOffIdentifier], RecordId(current.data()));

    CheckUniqueKeys(work.data(), current.data());
    bool indexChanged = false;
    ReplaceRecordKeys(current.data(), work.data(), slot, undo, indexChanged);
    if (UpdateTextIndexEntries(work.data(), current.data(), slot, &undo)) indexChanged = true;
    const bool blobWritten = PostBlobs(work.data());
    // A supplied identifier raises the table's counter only once the modify cannot fail
    // on the indexes' or the blobs' account.
    if (suppressAutoInc_ && RecordId(work.data()) > DataFile().LastAutoInc()) {
      DataFile().SetLastAutoInc(RecordId(work.data()));
    }

    TRecord* record = FetchRecord(slot);
    record->CopyFields(work.data());
    record->SetIdentifier(RecordId(work.data()));
    std::memcpy(record_.data(), record->Data.data(), physicalRecordSize_);
    DataFile().ReleaseRecord(record);
    undo.Clear();

    FlushBuffers({.DataChanged = true, .IndexChanged = indexChanged, .BlobChanged = blobWritten});
    if (!optimistic && releaseLock && lockedRecord_ == slot) UnlockRecord(slot);
    if (lockedHere) UnlockRecord(slot);
    lockedHere = false;
    PlaceAfterWrite(slot, reposition);
  } catch (...) {
    UndoKeys(undo);
    try {
      if (lockedHere) UnlockRecord(slot);
    } catch (...) {
    }
    EndWrite();
    throw;
  }
  EndWrite();
}

void TDataCursor::CancelRecord() {
  if (IsRemote()) {
    RemoteCancelRecord();
  } else {
    CancelRecordLocally();
  }
}

void TDataCursor::CancelRecordLocally() {
  if (directory_.Session().LockProtocol() == 1) {
    modifyFailed_ = false;
  } else if (lockedRecord_ != 0) {
    UnlockRecord(lockedRecord_);
  }
}

// Takes the record of `slot` out of the table, all or nothing: out of every index but
// `skipIndex`, its blobs emptied (their blocks freed), its slot back in the
// deleted-slot list with the emptied field bytes, the record count down by one, and
// the blobs of the record that the cursor has open freed with it. A failure puts back
// every key taken out and frees the blobs opened for the delete, and leaves the
// record, its blobs (the open ones too) and the count as they were. Returns whether a
// blob was written.
bool TDataCursor::TakeOutRecord(const uint8_t* record, int32_t slot, int skipIndex) {
  TRecordCopy current(record, static_cast<size_t>(physicalRecordSize_));
  TRecord* object = FetchRecord(slot);
  const std::vector<int32_t> setAside = SetAsideBlobChanges(slot);
  TEditUndo edit(spareUndo_);
  TKeyUndo& undo = edit.Undo();
  bool blobWritten = false;
  try {
    DeleteRecordKeys(current.data(), slot, skipIndex, undo);
    RemoveTextIndexEntries(current.data(), slot, &undo);
    if (DataFile().BlobFieldCount() > 0) {
      ClearRecordBlobs(current.data());
      blobWritten = PostBlobs(current.data());
    }
  } catch (...) {
    UndoKeys(undo);
    FreeBlobsOpenedOn(current.data());
    RestoreBlobChanges(setAside);
    DataFile().ReleaseRecord(object);
    throw;
  }
  // Nothing below fails: the record leaves the table now.
  DataFile().FreeSlot(object);
  object->CopyFields(current.data());
  DataFile().ReleaseRecord(object);
  DecRecordCount();
  FreeOpenBlobsOfRecord(slot);
  return blobWritten;
}

void TDataCursor::DeleteRecord(const uint8_t* callersCopy, bool reposition) {
  if (IsRemote()) return RemoteDeleteRecord(callersCopy, reposition);
  if (readOnly_) Raise(KORVEL_OSEACCES);
  PrepareTextIndex();
  BeginWrite();
  const int32_t editLock = lockedRecord_;
  int32_t slot = 0;
  try {
    slot = GetPhysicalRecordNo();
    if (slot == 0) Raise(KORVEL_NOCURRREC);
    ReadCurrent(1);
    if (!TakesNoLocks() && table_->RecordHeldByACursor(slot)) {
      if (lockedRecord_ != slot) Raise(KORVEL_RECLOCKFAILED);
      if (DataFile().BlobFieldCount() > 0) FreeAllBlobs(true);
    } else {
      if (!exclusive_ && callersCopy != nullptr &&
          std::memcmp(record_.data(), callersCopy, physicalRecordSize_) != 0) {
        Raise(KORVEL_KEYORRECDELETED);
      }
      LockRecord(slot);
    }
    const bool blobWritten = TakeOutRecord(record_.data(), slot, -1);
    FlushBuffers({.DataChanged = true, .IndexChanged = true, .BlobChanged = blobWritten});
    ComputeRangeBounds();
    if (bitmapNavigation_) ExcludeRecordFromBitmaps(slot);
    if (reposition) ResyncPosition();
  } catch (...) {
    EndRecordWrite(slot, editLock, false);
    throw;
  }
  EndRecordWrite(slot, editLock, true);
}

void TDataCursor::RemoveRecordEntries(const uint8_t* record, int skipIndex) {
  PrepareTextIndex();
  TakeOutRecord(record, static_cast<int32_t>(GetU32(record + kRecordOffLink)), skipIndex);
}

}  // namespace korvel
