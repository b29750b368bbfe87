// The locking protocol of an open table and its detection of other processes'
// changes. Lock order: ".DAT" before ".IDX" before ".BLB", released in reverse. A
// lock operation that fails part-way releases what it took before it raises, so a
// failed lock never leaves bytes held until the files close.

#include <algorithm>
#include <array>

#include "engine/base/EngineErrors.h"
#include "engine/base/EngineRelease.h"
#include "engine/base/LockAttempts.h"
#include "engine/storage/TDataSession.h"
#include "engine/storage/TDataTable.h"
#include "engine/storage/TableFileLocks.h"

namespace korvel {

void TDataTable::CoverRecord(int32_t record) {
  const int32_t records = std::max(dataFile_->RecordCount() + 1, record);
  for (TRecordsBitmap* bitmap : {&lockedRecords_, &editLockedRecords_, &deferredUnlocks_}) {
    if (bitmap->RecordCount() < records) bitmap->SetRecordCount(records);
  }
}

bool TDataTable::LockRecord(int32_t record) {
  if (TakesNoLocks()) return false;
  if (record <= 0) Raise(KORVEL_RECLOCKFAILED);
  CoverRecord(record);
  if (lockedForTransaction_ && lockedRecords_.HasRecord(record)) return false;
  bool changed = false;
  if (!Remote()) {
    const bool wasReadLocked = readLocked_;
    if (!Session().StrictChangeDetection()) changed = BeginRead();
    try {
      changed = RetryRecordLock(record) || changed;
    } catch (...) {
      // The caller gives back the read lock only when the record is locked: a read
      // lock left behind here would keep every writer of the table out.
      if (!wasReadLocked) ReleaseReadLockQuietly();
      throw;
    }
  }
  lockedRecords_.IncludeRecord(record);
  deferredUnlocks_.ExcludeRecord(record);
  return changed;
}

// Tries the record byte LockRetryCount + 1 times, LockWaitTime apart. Release 3.24
// lets go of the read lock while it waits, so that writers elsewhere can finish; the
// result tells whether a read lock taken again found changes.
bool TDataTable::RetryRecordLock(int32_t record) {
  const bool releaseReadLock = IsRelease324() && readLocked_;
  bool changed = false;
  for (int failures = 1;; ++failures) {
    if (LockRecordByte(dataFile_->Handler(), record)) return changed;
    if (failures > Session().LockRetryCount()) Raise(KORVEL_RECLOCKFAILED);
    if (releaseReadLock) EndRead();
    LockWait(Session().LockWaitTime());
    if (releaseReadLock) changed = BeginRead() || changed;
  }
}

void TDataTable::ReleaseReadLockQuietly() {
  try {
    EndRead();
  } catch (...) {
    // The failure being raised is the one the caller hears of.
  }
}

void TDataTable::UnlockRecord(int32_t record) {
  if (TakesNoLocks()) return;
  if (record > 0) {
    if (lockedForTransaction_) {
      CoverRecord(record);
      deferredUnlocks_.IncludeRecord(record);
      return;
    } else if (record <= lockedRecords_.RecordCount() && lockedRecords_.HasRecord(record) &&
               (Remote() || UnlockRecordByte(dataFile_->Handler(), record))) {
      lockedRecords_.ExcludeRecord(record);
      if (record <= editLockedRecords_.RecordCount()) editLockedRecords_.ExcludeRecord(record);
      return;
    }
  }
  Raise(KORVEL_UNLOCKFAILED);
}

void TDataTable::ReleaseRecordLocks(bool onlyDeferred) {
  int32_t position = 0;
  int32_t counter = 0;
  while (lockedRecords_.FindNext(position, 1, counter).Reached) {
    if (!onlyDeferred || deferredUnlocks_.HasRecord(position)) UnlockRecord(position);
  }
  if (onlyDeferred) deferredUnlocks_.ClearAll();
}

bool TDataTable::TakeReaderBytes(ReaderTokens& tokens) {
  if (!LockReaderByte(indexFile_->Handler(), tokens.index)) return false;
  if (BlobFileInUse() && !LockReaderByte(blobFile_->Handler(), tokens.blob)) {
    UnlockReaderByte(indexFile_->Handler(), tokens.index);
    tokens = {};
    return false;
  }
  return true;
}

bool TDataTable::ReleaseReaderBytes(ReaderTokens& tokens) {
  bool released = true;
  if (tokens.blob != 0) released = UnlockReaderByte(blobFile_->Handler(), tokens.blob);
  if (tokens.index != 0) released = UnlockReaderByte(indexFile_->Handler(), tokens.index) && released;
  tokens = {};
  return released;
}

bool TDataTable::BeginReadWith(bool& mark, ReaderTokens& tokens, TReadPiece* dataRun) {
  if (statementReadLocked_ || readLocked_ || writeLocked_ || lockedForTransaction_ || TakesNoLocks()) return false;
  if (Remote()) return false;
  if (!TakeReaderBytes(tokens)) Raise(KORVEL_LOCKTIMEOUT);
  mark = true;
  try {
    return CheckForChanges(dataRun);
  } catch (...) {
    // The caller never owned a lock whose taking failed: it ends the read here.
    mark = false;
    ReleaseReaderBytes(tokens);
    throw;
  }
}

void TDataTable::EndReadWith(bool& mark, ReaderTokens& tokens) {
  if (!mark) return;
  mark = false;
  if (!ReleaseReaderBytes(tokens)) Raise(KORVEL_UNLOCKFAILED);
}

bool TDataTable::BeginRead(TReadPiece* dataRun) { return BeginReadWith(readLocked_, readTokens_, dataRun); }
void TDataTable::EndRead() { EndReadWith(readLocked_, readTokens_); }
bool TDataTable::BeginStatementRead() { return BeginReadWith(statementReadLocked_, statementTokens_, nullptr); }
void TDataTable::EndStatementRead() { EndReadWith(statementReadLocked_, statementTokens_); }

bool TDataTable::BeginWrite() {
  if (writeLocked_ || TakesNoLocks() || Remote()) return false;
  TFileHandler& data = dataFile_->Handler();
  TFileHandler& index = indexFile_->Handler();
  const bool takeWriteByte = !lockedForTransaction_;
  if (takeWriteByte && !LockDataWriteByte(data)) Raise(KORVEL_LOCKTIMEOUT);
  if (!LockWriterRange(index)) {
    if (takeWriteByte) UnlockDataWriteByte(data);
    Raise(KORVEL_LOCKTIMEOUT);
  }
  if (BlobFileInUse()) {
    if (!LockWriterRange(blobFile_->Handler())) {
      UnlockWriterRange(index);
      if (takeWriteByte) UnlockDataWriteByte(data);
      Raise(KORVEL_LOCKTIMEOUT);
    }
    blobWriterRangeHeld_ = true;
  }
  writeLocked_ = true;
  if (lockedForTransaction_) return false;
  try {
    const bool recovered = RecoverLeftJournal();
    return CheckForChanges() || recovered;
  } catch (...) {
    try {
      EndWrite();
    } catch (...) {
      // The failure of the check is the one the caller hears of.
    }
    throw;
  }
}

void TDataTable::EndWrite() {
  if (!writeLocked_) return;
  // A write that ends without the flush that completes it (it failed on the way) is
  // put back while the lock still keeps everybody else out.
  PutBackUnfinishedWrite();
  writeLocked_ = false;
  bool released = true;
  if (blobWriterRangeHeld_) released = UnlockWriterRange(blobFile_->Handler());
  blobWriterRangeHeld_ = false;
  released = UnlockWriterRange(indexFile_->Handler()) && released;
  if (!lockedForTransaction_) released = UnlockDataWriteByte(dataFile_->Handler()) && released;
  if (!released) Raise(KORVEL_LOCKTIMEOUT);
}

void TDataTable::PutBackUnfinishedWrite() noexcept {
  if (!journal_.SpanOpen()) return;
  try {
    journal_.RollBackSpan();
    DiscardBuffers(false, true);
  } catch (...) {
    // The journal stays for the next writer, who writes it back.
  }
}

void TDataTable::LockForTransaction() {
  if (lockedForTransaction_ || readOnlyAttribute_) return;
  const bool takesLock = !Remote() && !exclusive_;
  if (takesLock && !LockDataWriteByte(dataFile_->Handler())) Raise(KORVEL_LOCKTIMEOUT);
  lockedForTransaction_ = true;
  if (!takesLock) return;
  // The write byte keeps every other writer out: a journal now is a dead writer's.
  RecoverLeftJournal();
  CheckForChanges();
}

void TDataTable::UnlockForTransaction() {
  if (!lockedForTransaction_) return;
  const bool heldLock = !Remote() && !exclusive_;
  lockedForTransaction_ = false;
  if (heldLock && !UnlockDataWriteByte(dataFile_->Handler())) Raise(KORVEL_LOCKTIMEOUT);
  if (!exclusive_) ReleaseRecordLocks(true);
}

// The bytes a change check compares, of each file the table has, and a run of the
// data file a caller reads along, as one request: under the table's locks no writer is
// in the middle of a flush, so the pieces read together show the files as they are.
class TDataTable::THeaderReads {
 public:
  // The image the file's check bytes are read into, nullptr where the file reads them
  // itself.
  const uint8_t* Add(TTableFile& file, uint8_t* image) {
    const int32_t count = file.HeaderCheckBytes();
    if (count == 0) return nullptr;
    pieces_[count_++] = file.Handler().GatherPiece(0, image, count, false);
    return image;
  }
  void AddRun(TTableFile& file, TReadPiece& run) {
    pieces_[count_++] = file.Handler().GatherPiece(run.Position, run.Buffer, run.Count, true);
    run_ = &run;
  }
  void Read() {
    if (count_ == 0) return;
    TAbstractFile::ReadPiecesOfFiles({pieces_.data(), count_});
    if (run_) run_->Arrived = pieces_[count_ - 1].Piece.Arrived;
  }

 private:
  std::array<TFilePiece, 4> pieces_;
  size_t count_ = 0;
  TReadPiece* run_ = nullptr;
};

bool TDataTable::CheckForChanges(TReadPiece* dataRun) {
  std::array<std::array<uint8_t, kMostHeaderCheckBytes>, 3> images;
  THeaderReads reads;
  const uint8_t* indexBytes = reads.Add(*indexFile_, images[0].data());
  const uint8_t* dataBytes = reads.Add(*dataFile_, images[1].data());
  const bool blobs = BlobFileInUse();
  const uint8_t* blobBytes = blobs ? reads.Add(*blobFile_, images[2].data()) : nullptr;
  if (dataRun) reads.AddRun(*dataFile_, *dataRun);
  reads.Read();
  bool changed = false;
  if (indexFile_->RefreshHeaderFrom(indexBytes)) {
    // The index changed: the records may have moved too, whatever the data header says.
    dataFile_->ReloadHeader();
    dataFile_->DropCache(false);
    changed = true;
  } else if (dataFile_->RefreshHeaderFrom(dataBytes)) {
    changed = true;
  }
  // The blob file is checked in every case: a writer may have changed blobs together
  // with the index.
  if (blobs && blobFile_->RefreshHeaderFrom(blobBytes)) changed = true;
  // What the journal knew of the files' bytes is another writer's past now.
  if (changed) journal_.ForgetKnownContents();
  return changed;
}

}  // namespace korvel
