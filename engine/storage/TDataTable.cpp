#include "engine/storage/TDataTable.h"

#include <exception>

#include "engine/base/EngineErrors.h"
#include "engine/base/EnginePaths.h"
#include "engine/base/EKORVELEngineError.h"
#include "engine/storage/TDataDirectory.h"
#include "engine/storage/TDataSession.h"
#include "engine/storage/TTableFiles.h"
#include "engine/storage/TableJournalFile.h"
#include "engine/storage/TableFileNames.h"
#include "engine/storage/TableLockPositions.h"
#include "engine/storage/TableOpenGate.h"

namespace korvel {
namespace {

// Room for this many records in each record bitmap of a new table.
constexpr int32_t kInitialBitmapRecords = 8192;

}  // namespace

TDataTable::TDataTable(TDataDirectory& directory, std::string_view name) : directory_(directory), name_(name) {
  TTableFiles files = MakeTableFiles(*this);
  dataFile_ = std::move(files.Data);
  indexFile_ = std::move(files.Index);
  blobFile_ = std::move(files.Blob);
  for (TRecordsBitmap* bitmap : {&lockedRecords_, &editLockedRecords_, &deferredUnlocks_}) {
    bitmap->SetRecordCount(kInitialBitmapRecords);
  }
}

TDataTable::~TDataTable() {
  try {
    inTransaction_ = false;
    openCount_ = 0;
    Close(true);
  } catch (...) {
    // The files close below all the same; the system drops their locks with them.
  }
  CloseFiles();
}

TDataSession& TDataTable::Session() const { return directory_.Session(); }

bool TDataTable::Remote() const { return Session().Remote(); }

std::string TDataTable::Location() const { return directory_.GetLocation(); }

void TDataTable::Raise(uint16_t code) const {
  RaiseErrorWithContext(code, ErrorContext{.database = Location(), .table = name_});
}

void TDataTable::SetOpenFlags(bool exclusive, bool inMemory, bool temporary) {
  exclusive_ = exclusive;
  inMemory_ = inMemory;
  temporary_ = temporary;
}

std::string TDataTable::FileName(std::string_view extension) const {
  return TableFileName(directory_.Folder(), name_, extension);
}

bool TDataTable::HasBlobFields() const { return dataFile_->BlobFieldCount() > 0; }

bool TDataTable::BlobFileInUse() const { return HasBlobFields() && blobFile_->Handler().Opened; }

void TDataTable::SetFileNames() {
  const std::pair<TTableFile*, std::string_view> files[] = {
      {dataFile_.get(), kDataFileExt}, {indexFile_.get(), kIndexFileExt}, {blobFile_.get(), kBlobFileExt}};
  for (auto [file, extension] : files) {
    TFileHandler& handler = file->Handler();
    handler.Path = FileName(extension);
    handler.Exclusive = exclusive_;
    handler.ReadOnly = readOnly_;
    handler.InMemory = inMemory_;
    handler.Temporary = temporary_;
  }
  spill_.SetPath(FileName(kSpillFileExt));
}

void TDataTable::Open() {
  ++openCount_;
  if (opened_) return;
  opened_ = true;
  if (Remote()) return;
  indexRecreated_ = false;
  try {
    RecoverUnopenedFiles();
    if (KeepsSpill()) TTransactionSpill::RemoveLeftBehind(FileName(kSpillFileExt));
    OpenFiles();
    AttachJournal();
  } catch (...) {
    AbandonOpen();
    throw;
  }
}

std::array<std::string, kJournalFileCount> TDataTable::JournalTablePaths() const {
  return {FileName(kDataFileExt), FileName(kIndexFileExt), FileName(kBlobFileExt)};
}

// The first open of the table in any process (and every exclusive open, which is
// always the first) finds a journal only when its writer is gone.
void TDataTable::RecoverUnopenedFiles() {
  if (KeepsJournal()) RecoverUnopenedTable(JournalTablePaths());
}

void TDataTable::AttachJournal() {
  if (!KeepsJournal() || readOnly_) return;
  journal_.Attach(JournalPathOf(FileName(kDataFileExt)),
                  {&dataFile_->Handler(), &indexFile_->Handler(), &blobFile_->Handler()},
                  [this] { return exclusive_ || writeLocked_; }, !exclusive_);
}

// The journal file goes with the last close: an exclusive table's, or a shared one's
// when the writer range can be had at once (nobody else is open for writing).
void TDataTable::DetachJournal() noexcept {
  TFileHandler& index = indexFile_->Handler();
  bool alone = exclusive_;
  bool lockTaken = false;
  try {
    lockTaken = !alone && index.Opened && index.LockRange(true, kWriterRangeLength, kWriterRangeStart);
    alone = alone || lockTaken;
  } catch (...) {
    // Without the lock the file stays for a later close to remove.
  }
  journal_.Detach(alone);
  try {
    if (lockTaken) index.LockRange(false, kWriterRangeLength, kWriterRangeStart);
  } catch (...) {
    // The lock goes with the file's close just after.
  }
}

bool TDataTable::RecoverLeftJournal() {
  if (!journal_.RecoverLeftBehind()) return false;
  DiscardBuffers(false, true);
  return true;
}

// A first open that writes back a left journal holds the data file alone for that
// moment, with the table's open gate; these opens wait for it at the gate rather than
// being refused the files.
void TDataTable::OpenFiles() {
  readOnly_ = false;
  SetFileNames();
  TTableOpenGate gate;
  if (KeepsJournal()) gate.Enter(FileName(kDataFileExt), false);
  dataFile_->Handler().Open();
  OpenIndexFile(gate);
  if (HasBlobFields()) {
    blobFile_->SetBlockSize(dataFile_->BlobBlockSize());
    blobFile_->Handler().Open();
  }
  readOnly_ = false;
  readOnlyAttribute_ = false;
  for (TTableFile* file : {static_cast<TTableFile*>(dataFile_.get()), static_cast<TTableFile*>(indexFile_.get()),
                           static_cast<TTableFile*>(blobFile_.get())}) {
    const TFileHandler& handler = file->Handler();
    if (!handler.Opened) continue;
    readOnly_ = readOnly_ || handler.ReadOnly;
    readOnlyAttribute_ = readOnlyAttribute_ || handler.ReadOnlyAttribute;
  }
  if (readOnlyAttribute_) readOnly_ = true;
  readTokens_ = {};
  statementTokens_ = {};
}

// A missing index file is made again, empty, and the cursor open rebuilds the indexes,
// holding the open gate alone from before the file is made until it is rebuilt: another
// process that found it missing as well waits there, then finds it made and opens it;
// one that comes later waits at the gate as for a journal written back.
void TDataTable::OpenIndexFile(TTableOpenGate& gate) {
  const auto opened = [this] {
    try {
      indexFile_->Handler().Open();
      return true;
    } catch (const EKORVELEngineError& error) {
      if (error.ErrorCode != KORVEL_OSENOENT) throw;
    }
    return false;
  };
  if (opened()) return;
  if (KeepsJournal()) {
    // The gate is held through a descriptor of its own: the shared hold goes first.
    gate.Leave();
    rebuildGate_.Enter(FileName(kDataFileExt), true);
    if (opened()) {
      rebuildGate_.Leave();
      return;
    }
  }
  indexRecreated_ = true;
  indexFile_->CreateEmpty();
  indexFile_->Handler().Close();
  indexFile_->Handler().Open();
}

void TDataTable::Close(bool discardTemporary) {
  if (!opened_) return;
  if (openCount_ > 0) --openCount_;
  if (inTransaction_ || openCount_ > 0) return;
  if (Remote()) {
    ReleaseRecordLocks(false);
    editLockedRecords_.ClearAll();
    opened_ = false;
    return;
  }
  // A flush that fails still closes the files (its journal, left beside them, puts the
  // table back when it is next opened); else the table would stay open in the process.
  std::exception_ptr flushFailure;
  if (exclusive_ && !readOnly_) {
    if (temporary_ && discardTemporary) {
      DiscardBuffers(true, false);
    } else {
      try {
        FlushBuffers({.Trim = true});
      } catch (...) {
        flushFailure = std::current_exception();
      }
    }
  }
  ReleaseRecordLocks(false);
  editLockedRecords_.ClearAll();
  ReleaseTableLocks();
  CloseFiles();
  if (flushFailure) std::rethrow_exception(flushFailure);
}

void TDataTable::ReleaseTableLocks() {
  if (readLocked_) EndRead();
  if (statementReadLocked_) EndStatementRead();
  if (writeLocked_) EndWrite();
  readTokens_ = {};
  statementTokens_ = {};
}

void TDataTable::CloseFiles() {
  rebuildGate_.Leave();
  DetachJournal();
  spill_.End();
  for (TTableFile* file : {static_cast<TTableFile*>(indexFile_.get()), static_cast<TTableFile*>(blobFile_.get()),
                           static_cast<TTableFile*>(dataFile_.get())}) {
    if (file && file->Handler().Opened) file->Handler().Close();
  }
  indexRecreated_ = false;
  written_ = false;
  opened_ = false;
}

void TDataTable::CreateFiles(const TTableDefinition& definition) {
  ++openCount_;
  opened_ = true;
  if (Remote()) return;
  try {
    readOnly_ = false;
    readOnlyAttribute_ = false;
    SetFileNames();
    dataFile_->CreateFromDefinition(definition);
    indexFile_->CreateFromDefinition(definition);
    if (HasBlobFields()) {
      blobFile_->SetBlockSize(dataFile_->BlobBlockSize());
      blobFile_->CreateFromDefinition(definition);
    }
    AttachJournal();
  } catch (...) {
    AbandonOpen();
    throw;
  }
}

void TDataTable::AbandonOpen() {
  --openCount_;
  DiscardBuffers(true, false);
  CloseFiles();
}

void TDataTable::DeleteFiles() {
  if (Remote()) return;
  SetFileNames();
  dataFile_->Handler().Delete();
  indexFile_->Handler().Delete();
  if (blobFile_->Handler().Exists()) blobFile_->Handler().Delete();
  // A journal left by a writer that was killed belongs to the files just deleted.
  if (KeepsJournal() && !RemoveJournalFile(JournalPathOf(FileName(kDataFileExt)), true)) Raise(KORVEL_WRITEERR);
}

void TDataTable::RenameFiles(std::string_view newName, bool backup) {
  if (Remote()) return;
  SetFileNames();
  // The files move whole: a journal left by a killed writer is written back first.
  RecoverUnopenedFiles();
  // A bare name (and every in-memory name) stays in the directory's folder.
  const std::string folder = (inMemory_ || !TableNameHasFolder(newName)) ? directory_.Folder() : std::string();
  const std::pair<TTableFile*, std::pair<std::string_view, std::string_view>> files[] = {
      {dataFile_.get(), {kDataFileExt, kDataBackupExt}},
      {indexFile_.get(), {kIndexFileExt, kIndexBackupExt}},
      {blobFile_.get(), {kBlobFileExt, kBlobBackupExt}}};
  for (auto [file, extensions] : files) {
    TFileHandler& handler = file->Handler();
    if (!handler.Exists()) continue;
    const std::string target = TableFileName(folder, newName, backup ? extensions.second : extensions.first);
    if (backup && ProcessFileList().FileExists(target, inMemory_)) {
      int32_t result = ProcessFileList().DeleteFile(target, inMemory_);
      if (result < 0) Raise(static_cast<uint16_t>(-result));
    }
    handler.Rename(target);
  }
}

void TDataTable::Empty(bool privately) {
  if (Remote()) return;
  dataFile_->Truncate(privately);
  indexFile_->Truncate(privately);
  if (BlobFileInUse()) blobFile_->Truncate(privately);
  if (privately) {
    // Truncating dropped every cached object. A private table is filled again by its
    // owner (a statement's result at its next run): its caches keep their room instead
    // of being dropped again and shrunk. The emptied headers are this process's change
    // even while only in memory.
    written_ = true;
    return;
  }
  DiscardBuffers(true, false);
}

void TDataTable::BackupIndexFile() {
  FlushBuffers({});
  indexFile_->Handler().CopyOut(FileName(kIndexBackupExt), false, 0, nullptr, nullptr);
}

void TDataTable::RestoreIndexFile(bool skipRestore, bool deleteBackup) {
  const std::string backup = FileName(kIndexBackupExt);
  if (!skipRestore) {
    indexFile_->Handler().CopyIn(backup, false, 0, nullptr, nullptr);
    journal_.ForgetKnownContents();
  }
  if (deleteBackup && ProcessFileList().FileExists(backup, inMemory_)) {
    int32_t result = ProcessFileList().DeleteFile(backup, inMemory_);
    if (result < 0) Raise(static_cast<uint16_t>(-result));
  }
}

void TDataTable::FlushBuffers(const TTableFlush& flush) {
  if (readOnly_) return;
  if (inTransaction_) {
    MarkHeadersChanged(flush.DataHeader, flush.IndexHeader, flush.BlobHeader);
    return;
  }
  const bool toDisk = flush.ToDisk || Session().ForceBufferFlush();
  WriteJournaled(toDisk, [&] {
    auto write = [&](TTableFile& file, bool header) {
      if (file.Handler().Opened) file.WriteBuffers(flush.Trim, header);
    };
    write(*dataFile_, flush.DataHeader);
    write(*indexFile_, flush.IndexHeader);
    if (BlobFileInUse()) write(*blobFile_, flush.BlobHeader);
  });
}

void TDataTable::FlushChangedFiles(bool data, bool index, bool blob) {
  if (readOnly_) return;
  WriteJournaled(Session().ForceBufferFlush(), [&] {
    if (data) dataFile_->WriteBuffers(false, false);
    if (index) indexFile_->WriteBuffers(false, false);
    if (blob && HasBlobFields()) blobFile_->WriteBuffers(false, false);
  });
}

// The files hand their writes to the journal, which holds them until the commit; the
// caches they trimmed meanwhile hold nothing that is not among them.
void TDataTable::WriteJournaled(bool toDisk, const std::function<void()>& write) {
  journal_.SetSyncImmediate(Session().ForceBufferFlush());
  journal_.BeginBatch(toDisk);
  try {
    write();
    journal_.CommitBatch(toDisk);
  } catch (...) {
    // The objects handed over count as written: the files are put back as they were
    // before the operation and read again, so that memory and files agree.
    journal_.AbandonBatch();
    try {
      journal_.RollBackSpan();
      DiscardBuffers(false, true);
    } catch (...) {
      // The failure of the write is the one the caller hears of.
    }
    throw;
  }
}

void TDataTable::MarkHeadersChanged(bool data, bool index, bool blob) {
  if (data) dataFile_->MarkHeaderChanged();
  if (index) indexFile_->MarkHeaderChanged();
  if (blob && BlobFileInUse()) blobFile_->MarkHeaderChanged();
  if (data || index || blob) written_ = true;
}

void TDataTable::DiscardBuffers(bool trim, bool reloadHeaders) {
  journal_.ForgetKnownContents();
  dataFile_->DropCache(trim);
  indexFile_->DropCache(trim);
  if (BlobFileInUse()) blobFile_->DropCache(trim);
  if (!reloadHeaders) return;
  dataFile_->ReloadHeader();
  indexFile_->ReloadHeader();
  if (BlobFileInUse()) blobFile_->ReloadHeader();
}

}  // namespace korvel
