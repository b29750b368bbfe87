// Change detection and the cursor's wrappers of the table's locks. An exclusive cursor
// and a cursor whose files carry the read-only attribute take no locks and look for no
// change: nobody else can change such a table. Only a transaction's changes dropped
// from its caches (a rollback) make such a cursor resynchronise.

#include "engine/base/EngineErrors.h"
#include "engine/base/EngineRelease.h"
#include "engine/storage/TDataCursor.h"
#include "engine/storage/TDataDirectory.h"
#include "engine/storage/TDataSession.h"
#include "engine/storage/TDataTable.h"

namespace korvel {

bool TDataCursor::TakesNoLocks() const { return exclusive_ || readOnlyAttribute_; }

bool TDataCursor::KeepsWritesInCache() const {
  return statementResult_ && temporary_ && exclusive_ && table_ != nullptr && table_->Temporary();
}

void TDataCursor::RememberChangeCounters() {
  counters_[0] = table_->DataFile().ChangeCounter();
  counters_[1] = table_->IndexFile().ChangeCounter();
  counters_[2] = table_->HasBlobFields() ? table_->BlobFile().ChangeCounter() : 0;
  transactionDropsSeen_ = table_->TransactionDrops();
}

bool TDataCursor::NoOtherWriter() const { return (exclusive_ && !exclusiveShare_) || readOnlyAttribute_; }

bool TDataCursor::ChangeCountersMoved() {
  if (NoOtherWriter()) return false;
  const std::array<int32_t, 3> seen = counters_;
  RememberChangeCounters();
  return seen != counters_;
}

// The view is recomputed and the cursor returns to the record it stood on, or to the
// nearest one when that record is gone. A cursor before the first record (or after the
// last) stays there, so that its next read gives the first (last) record of the new
// view instead of skipping it.
void TDataCursor::Resynchronise(const std::vector<uint8_t>& bookmark) {
  const bool wasBeginning = atBeginning_, wasEnd = atEnd_;
  RecomputeView();
  SetToBookmark(bookmark, true, true);
  if (!wasBeginning && !wasEnd) return;
  MoveToEdge(wasBeginning);
  Skip(wasBeginning ? -1 : 1);
  ReadCurrent(wasBeginning ? 1 : 2);
  if (wasBeginning && wasEnd) atBeginning_ = atEnd_ = true;
}

void TDataCursor::ResyncIfChanged() {
  if (!ChangeCountersMoved()) return;
  Resynchronise(GetBookmark());
}

void TDataCursor::ResyncAfterTransactionDrop() {
  if (table_ == nullptr || table_->TransactionDrops() == transactionDropsSeen_) return;
  transactionDropsSeen_ = table_->TransactionDrops();
  Resynchronise(GetBookmark());
}

// Without another writer there is no lock to take and no change to look for, under
// either change detection, but a dropped transaction's changes.
void TDataCursor::PrepareRead() {
  if (NoOtherWriter()) {
    ResyncAfterTransactionDrop();
    return;
  }
  if (directory_.Session().StrictChangeDetection()) {
    LockForRead();
  } else {
    ResyncIfChanged();
  }
}

// Taking the lock and checking the headers leave the cursor where it stands (an index
// position lives in the cursor's own copy of its leaf): the bookmark to return to is
// taken only when a change was found.
bool TDataCursor::LockForRead(TReadPiece* dataRun) {
  if (TakesNoLocks()) return false;
  const bool wasLocked = table_->ReadLocked();
  bool changed = table_->BeginRead(dataRun);
  if (!wasLocked && table_->ReadLocked()) holdsReadLock_ = true;
  if (changed && IsRelease324()) RememberChangeCounters();
  if (!changed) changed = ChangeCountersMoved();
  if (changed) {
    try {
      Resynchronise(GetBookmark());
    } catch (...) {
      UnlockRead();
      throw;
    }
  }
  return changed;
}

void TDataCursor::UnlockRead() {
  if (!holdsReadLock_) return;
  holdsReadLock_ = false;
  if (table_ != nullptr && table_->ReadLocked()) table_->EndRead();
}

bool TDataCursor::BeginRead() {
  if (TakesNoLocks()) return false;
  const bool changed = table_->BeginStatementRead();
  if (!changed && !ChangeCountersMoved()) return false;
  const std::vector<uint8_t> bookmark = GetBookmark();
  RecomputeView();
  return SetToBookmark(bookmark, true, true);
}

void TDataCursor::EndRead() {
  if (TakesNoLocks()) return;
  table_->EndStatementRead();
}

void TDataCursor::WhileWriting(const std::function<void()>& work) {
  BeginWrite();
  try {
    work();
  } catch (...) {
    EndWrite();
    throw;
  }
  EndWrite();
}

void TDataCursor::BeginWrite() {
  if (TakesNoLocks()) {
    if (NoOtherWriter()) ResyncAfterTransactionDrop();
    return;
  }
  const bool wasWriteLocked = table_->WriteLocked();
  bool changed = table_->BeginWrite();
  if (changed && IsRelease324()) RememberChangeCounters();
  if (!changed) changed = ChangeCountersMoved();
  if (!changed) return;
  try {
    Resynchronise(GetBookmark());
  } catch (...) {
    // The callers end the write only once this has returned.
    if (!wasWriteLocked) table_->EndWrite();
    throw;
  }
}

void TDataCursor::EndWrite() {
  if (TakesNoLocks()) return;
  table_->EndWrite();
}

void TDataCursor::LockRecord(int32_t record) {
  if (TakesNoLocks()) return;
  const std::vector<uint8_t> bookmark = GetBookmark();
  if (record == 0) record = GetPhysicalRecordNo();
  if (table_->RecordHeldByACursor(record)) Raise(KORVEL_RECLOCKFAILED);
  // Under non-strict change detection the table takes its checked read lock with the
  // record lock; the caller's UnlockRead gives it back.
  const bool wasReadLocked = table_->ReadLocked();
  bool changed = table_->LockRecord(record);
  if (!wasReadLocked && table_->ReadLocked()) holdsReadLock_ = true;
  lockedRecord_ = record;
  table_->EditLockedRecords().IncludeRecord(record);
  // A remote cursor only notes the lock its server took.
  if (IsRemote()) return;
  if (changed && IsRelease324()) RememberChangeCounters();
  if (!changed) changed = ChangeCountersMoved();
  if (changed) Resynchronise(bookmark);
}

void TDataCursor::UnlockRecord(int32_t record, bool localOnly) {
  if (IsRemote() && !localOnly) SendUnlockRecord(record);
  if (TakesNoLocks()) return;
  if (record == 0) record = GetPhysicalRecordNo();
  table_->UnlockRecord(record);
  if (record > 0 && record <= table_->EditLockedRecords().RecordCount()) table_->EditLockedRecords().ExcludeRecord(record);
  lockedRecord_ = 0;
}

// The end of an append or a delete: the record lock as EndWriteLock leaves it, then the
// table's write lock. After a failure (`succeeded` false) the caller's error is the one
// that counts, so a failure to unlock is not raised over it.
void TDataCursor::EndRecordWrite(int32_t slot, int32_t editLock, bool succeeded) {
  if (succeeded) {
    EndWriteLock(slot, editLock, true);
  } else {
    try {
      EndWriteLock(slot, editLock, false);
    } catch (...) {
    }
  }
  EndWrite();
}

// An append or a delete locks its slot for that write only, while an edit the cursor
// has open on another record keeps its lock: afterwards the noted lock is the edit's
// again (`editLock`), so that CancelRecord or the post can give it back. A delete
// that removed the edited record (`ended`) ends the edit with it; a failed one
// leaves the edit's lock held.
void TDataCursor::EndWriteLock(int32_t slot, int32_t editLock, bool ended) {
  const bool editOfSlot = slot != 0 && slot == editLock;
  if (lockedRecord_ == slot && slot != 0 && (!editOfSlot || ended)) UnlockRecord(slot);
  lockedRecord_ = editOfSlot && ended ? 0 : editLock;
}

// A new edit lock ends the edit before it: the cursor notes one record lock, and one
// it no longer notes would be held until the table closes.
void TDataCursor::ReleaseEarlierEditLock(int32_t earlier) {
  const int32_t current = lockedRecord_;
  if (earlier == 0 || earlier == current) return;
  UnlockRecord(earlier);
  lockedRecord_ = current;
}

void TDataCursor::FlushBuffers(const TWriteFlush& flush) {
  if (IsRemote()) return RemoteFlushBuffers(flush);
  if ((KeepsWritesInCache() || restructureTarget_) && !flush.SharedPath) {
    // The caches write what they must give up in runs; the rest goes with the file. A
    // restructure's new table is read by nobody before it takes the old one's place,
    // and thrown away when the copy fails: it is written whole when it closes.
  } else if (!exclusive_ || flush.SharedPath) {
    table_->FlushBuffers({.DataHeader = flush.DataChanged,
                          .IndexHeader = flush.IndexChanged,
                          .BlobHeader = flush.BlobChanged,
                          .ToDisk = flush.ToDisk});
  } else if (!readOnly_ && !table_->InTransaction()) {
    // An exclusive table writes only the files that changed; inside a transaction its
    // changes stay in the caches until the commit, so that a rollback can forget them.
    table_->FlushChangedFiles(flush.DataChanged, flush.IndexChanged, flush.BlobChanged);
  }
  // The cursor's own writes are no other process's change.
  RememberChangeCounters();
}

void TDataCursor::ResetBuffers(bool trim, bool reloadHeaders) {
  if (!open_) Raise(KORVEL_NOTINITIALIZED);
  table_->DiscardBuffers(trim, reloadHeaders);
  RememberChangeCounters();
}

int32_t TDataCursor::SetToCursor(TDataCursor& other) {
  if (IsRemote()) return RemoteSetToCursor(other);
  int32_t result = 0;
  WhileReading([&] {
    if (IsRecordOrder()) {
      const int32_t slot = other.GetPhysicalRecordNo();
      GotoPhysicalRecordNo(slot);
      if (slot == 0 || GetPhysicalRecordNo() != slot) result = KORVEL_RECNOTFOUND;
    } else {
      std::vector<uint8_t> key(kKeyBufferSize, 0);
      BuildKey(other.CurrentRecordData(), key.data());
      if (!GotoKey(key.data(), false, false)) result = KORVEL_RECNOTFOUND;
    }
    ReadCurrent(1);
  });
  return result;
}

}  // namespace korvel
