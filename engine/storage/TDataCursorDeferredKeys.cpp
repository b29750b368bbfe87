// TDataCursor: the deleted-slot keys of a private temporary table's appended records
// put into the index in one pass when the appending ends, instead of one index insert
// per record, and the pass that makes them from the slots of the data file; the appends
// that keep a statement result's new records in memory meanwhile.

#include <cstring>
#include <utility>

#include "engine/storage/TDataCursor.h"
#include "engine/storage/TDataFile.h"
#include "engine/storage/TDataTable.h"
#include "engine/storage/TIndexFile.h"
#include "engine/storage/TIndexHandle.h"

namespace korvel {

void TDataCursor::DeferDeletedKeys() {
  // Another process or cursor never reads a private temporary table, so no one can
  // find its deleted-slot index short of keys before the appending ends; the cursor
  // itself must not be walking that index.
  deferDeletedKeys_ = open_ && exclusive_ && temporary_ && !IsRemote() && Active().Number != kDeletedIndex;
  appendsPending_ = deferDeletedKeys_ && CanKeepAppendsPending();
}

// Pending appends skip only what such a table never needs: the write lock and record
// lock (nobody else opens it), the flush (its writes stay in the cache anyway), and the
// key upkeep of indexes, blobs and text index it does not have.
bool TDataCursor::CanKeepAppendsPending() const {
  return KeepsWritesInCache() && GetSecondaryIndexCount() == 0 && PrimaryIndexIsRecordOrder() &&
         DataFile().BlobFieldCount() == 0 && !HasTextIndex() && !table_->InTransaction();
}

void TDataCursor::AppendPendingRecord(uint8_t* buffer) {
  ValidateRecord(buffer);
  const auto [slot, kept] = DataFile().AppendPending(buffer);
  // The caller's buffer learns the record identifier, the cursor the record.
  std::memcpy(buffer + kRecordOffIdentifier, kept + kRecordOffIdentifier, 4);
  std::memcpy(record_.data(), kept, physicalRecordSize_);
  const TIndexHeader& header = CountKeptRows(slot, 1);
  if (!IncludeAppendedSlot(slot, header)) PlaceAfterWrite(slot, false);
}

bool TDataCursor::TakesRowsInPlace() {
  return appendsPending_ && !readOnly_ && !suppressAutoInc_ && recordBufferSize_ == physicalRecordSize_ &&
         DataFile().CanAppendPending() && AppendedSlotsJoinView(DataFile().NextNewSlot(), IndexFile().Header);
}

uint8_t* TDataCursor::RowInPlace() { return DataFile().RowToFill(); }

void TDataCursor::KeepRowInPlace() {
  if (hasConstraints_) ValidateRecord(DataFile().RowToFill());
  DataFile().KeepFilledRow();
  ++rowsInPlace_;
}

// The rows are the last slots; the cursor learns the last one, as an append would
// have left it, while it is still kept (only a run that failed after the kept rows
// were written leaves it unlearnt).
void TDataCursor::EndRowsInPlace() {
  const int32_t rows = std::exchange(rowsInPlace_, 0);
  if (rows == 0) return;
  const int32_t last = DataFile().NextNewSlot() - 1;
  if (const uint8_t* kept = DataFile().PendingRow(last)) std::memcpy(record_.data(), kept, physicalRecordSize_);
  JoinAppendedSlots(rows, CountKeptRows(last - rows + 1, rows));
}

// The table counts the rows kept from `firstSlot` on. The index header holds both the
// record count and whether the primary index keeps record order, and is looked up once.
const TIndexHeader& TDataCursor::CountKeptRows(int32_t firstSlot, int32_t rows) {
  OweDeletedKeysFrom(firstSlot);
  TIndexHeader& header = IndexFile().Header;
  header.SetRecordCount(header.RecordCount() + rows);
  return header;
}

// False, with nothing done, for a view that takes the general upkeep.
bool TDataCursor::IncludeAppendedSlot(int32_t slot, const TIndexHeader& header) {
  if (!AppendedSlotsJoinView(slot, header)) return false;
  JoinAppendedSlots(1, header);
  return true;
}

// A view in record order without a key range or an active filter, as a result has while
// it fills, shows every live slot: slots appended at the end from `firstSlot` on join
// the live and the visible records, and the bounds follow the record count.
bool TDataCursor::AppendedSlotsJoinView(int32_t firstSlot, const TIndexHeader& header) const {
  if (!bitmapNavigation_ || bitmapGuard_ || rangeGuard_) return false;
  // In record order: no index walked, or the primary one when it keeps record order.
  if (active_ != nullptr && (active_->Number() != 0 || !header.RecordOrder())) return false;
  // A result has no filters while it fills: their list is looked through only when
  // there is one.
  if (!filters_.empty() && HasActiveFilter()) return false;
  return inRange_.RecordCount() == 0 && live_.RecordCount() == firstSlot - 1 &&
         visible_.RecordCount() == firstSlot - 1;
}

void TDataCursor::JoinAppendedSlots(int32_t rows, const TIndexHeader& header) {
  if (rows == 1) {
    live_.IncludeNextRecord();
    visible_.IncludeNextRecord();
  } else {
    live_.IncludeNextRecords(rows);
    visible_.IncludeNextRecords(rows);
  }
  filterBoundIndex_ = -1;
  rangeFirst_ = 1;
  rangeLast_ = header.RecordCount();
  visibleCount_ = rangeLast_;
}

// The records kept in memory stay there: like the dirty records a result table keeps in
// its cache, they reach the file when something reads or writes back its records, and
// a result closed unread never writes them. A statement's result keeps its keys owed
// the same way: most results are read in record order and emptied or discarded, and
// never look at their deleted-slot index; what does look makes the keys first
// (MakeOwedDeletedKeys).
void TDataCursor::EndDeferredDeletedKeys() {
  deferDeletedKeys_ = false;
  appendsPending_ = false;
  if (KeepsWritesInCache()) return;
  MakeOwedDeletedKeys();
}

// A temporary table's files go when its last cursor closes it outside a transaction:
// the keys it owes would be made for nothing.
bool TDataCursor::ClosesTableForGood() const {
  return KeepsWritesInCache() && table_->OpenCount() == 1 && !table_->InTransaction();
}

void TDataCursor::OweDeletedKeysFrom(int32_t slot) {
  if (deferredKeysFrom_ != 0) return;
  deferredKeysFrom_ = slot;
  table_->SetKeysOwedBy(this);
}

void TDataCursor::ForgetOwedKeys() {
  deferredKeysFrom_ = 0;
  if (table_ != nullptr && table_->KeysOwedBy() == this) table_->SetKeysOwedBy(nullptr);
}

// A cursor that owes keys has the table to itself only until another cursor opens it;
// it appends without deferring from then on, as any table's cursor does.
void TDataCursor::TakeOwedKeysOfOthers() {
  TDataCursor* owner = table_->KeysOwedBy();
  if (owner == nullptr || owner == this) return;
  owner->EndDeferredDeletedKeys();
  owner->MakeOwedDeletedKeys();
}

void TDataCursor::MakeOwedDeletedKeys() {
  if (deferredKeysFrom_ == 0) return;
  WhileWriting([this] {
    InsertDeferredDeletedKeys();
    FlushBuffers({.IndexChanged = true});
  });
}

// Within a write already begun: the keys left out so far go in now.
void TDataCursor::InsertDeferredDeletedKeys() {
  if (deferredKeysFrom_ == 0) return;
  const int32_t first = deferredKeysFrom_;
  ForgetOwedKeys();
  InsertDeletedKeys(first, false);
}

// The deleted-slot keys of the slots from `firstSlot` on, read from the data file;
// with `countLive` the record count is made again from the records not deleted. The
// keys of appended records ascend with their slots, which the index takes in one pass.
void TDataCursor::InsertDeletedKeys(int32_t firstSlot, bool countLive) {
  const int32_t slots = GetSlotCount();
  uint8_t key[kDeletedIndexKeyLength];
  int32_t slot = firstSlot;
  Handle(kDeletedIndex).InsertKeys(files_, [&](int32_t& keySlot) -> const uint8_t* {
    if (slot > slots) return nullptr;
    bool deleted = false;
    if (const uint8_t* pending = DataFile().PendingRow(slot)) {
      TCursorIndex::BuildDeletedKey(pending, key);
    } else {
      TRecord* record = nullptr;
      while (!DataFile().GetRecord(&files_, slot, record, TReadDirection::Forward, false, true)) {
      }
      deleted = record->Deleted();
      TCursorIndex::BuildDeletedKey(record->Data.data(), key);
      DataFile().ReleaseRecord(record);
    }
    if (countLive && !deleted) IncRecordCount();
    keySlot = slot++;
    return key;
  });
}

}  // namespace korvel
