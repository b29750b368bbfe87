#pragma once
// TDataTable: one table of one database directory as this process sees it: its three
// files (".DAT", ".IDX" and, with blob fields, ".BLB"), the flags it was opened with,
// the locks this process holds on it and its part in the directory's transaction. All
// cursors of a directory that open the same table share one object; the files are
// opened by the first open and closed by the last close.
//
// Processes (and the sessions of one process, which have table objects of their own)
// share the files through byte-range locks beyond the end of each file and through the
// change counters at the start of each header (TableLockPositions.h). Exclusive tables
// and files with the read-only attribute take no locks.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/base/TRecordsBitmap.h"
#include "engine/storage/TFlushOptions.h"
#include "engine/storage/TTableFile.h"
#include "engine/storage/TTableFilesAside.h"
#include "engine/storage/TTableWriteJournal.h"
#include "engine/storage/TTableWriteUndo.h"
#include "engine/storage/TableOpenGate.h"
#include "engine/storage/TTableCacheBudget.h"
#include "engine/storage/TTransactionSpill.h"

namespace korvel {

class TDataCursor;
class TDataDirectory;
class TDataSession;
class TRemoteFrame;

class TDataTable {
 public:
  explicit TDataTable(TDataDirectory& directory, std::string_view name);
  // Closes the table (discarding a temporary table's buffers).
  ~TDataTable();
  TDataTable(const TDataTable&) = delete;
  TDataTable& operator=(const TDataTable&) = delete;

  // --- Opening and closing ---
  void Open();
  void Close(bool discardTemporary);
  // Creates the files of a new table and opens it once.
  void CreateFiles(const TTableDefinition& definition);
  void DeleteFiles();
  // Renames the existing files to the new name (or, with `backup`, to the backup
  // extensions of it, replacing older backups). A name without a drive or folder, and
  // every name of an in-memory table, stays in the directory's folder.
  void RenameFiles(std::string_view newName, bool backup);
  // Cuts the three files back to their headers and drops every cached object. A
  // private table (`privately`: nobody else reads its files) keeps the emptied headers
  // in memory and cuts only the files that grew.
  void Empty(bool privately = false);
  void BackupIndexFile();
  void RestoreIndexFile(bool skipRestore, bool deleteBackup);

  // Writes the dirty objects and headers of the three files as one journaled write.
  void FlushBuffers(const TTableFlush& flush);
  // An exclusive table's flush after a cursor's write: only the files that changed,
  // without their headers unless dirty, as one journaled write.
  void FlushChangedFiles(bool data, bool index, bool blob);
  void MarkHeadersChanged(bool data, bool index, bool blob);
  void DiscardBuffers(bool trim, bool reloadHeaders);
  // What was written since the last flush ended (an operation that failed before its
  // flush) is written back from the journal and the caches are read again. Never
  // raises: what cannot be written back stays in the journal for the next writer.
  void PutBackUnfinishedWrite() noexcept;
  // For a table that nobody opens before it is complete and that is thrown away when
  // it is not (a restructure's new table): its writes go straight to its files, with
  // no journal, until it closes.
  void WriteWithoutJournal() noexcept { journal_.Detach(true); }

  // --- A remote table's state from the server's replies (TDataTableRemote.cpp) ---
  // The counts that follow every cursor state of a reply: data slot count, last
  // auto-increment value, time of the last update, index record count.
  void ReadCountsReply(TRemoteFrame& reply);
  // The table block of a cursor's open reply: read-only flags, data header, field
  // descriptors, index header page and blob header. A block that a local open would
  // refuse raises 15002 before anything is sized from it.
  void ReadOpenReply(TRemoteFrame& reply);

  void Retain() { ++retainCount_; }
  void Release() {
    if (retainCount_ > 0) --retainCount_;
  }

  // --- Locks and change detection ---
  bool LockRecord(int32_t record);
  void UnlockRecord(int32_t record);
  void ReleaseRecordLocks(bool onlyDeferred);
  // Takes the read lock (when no lock of the table is held) and checks for changes;
  // that check reads `dataRun` (bytes of the data file) in the same request.
  bool BeginRead(TReadPiece* dataRun = nullptr);
  void EndRead();
  bool BeginStatementRead();
  void EndStatementRead();
  bool BeginWrite();
  void EndWrite();
  void LockForTransaction();
  void UnlockForTransaction();
  // Reads the headers (the data file's `dataRun` in the same request, when given) and
  // takes another writer's changes: the caches of a changed file are dropped. True when
  // anything changed.
  bool CheckForChanges(TReadPiece* dataRun = nullptr);
  // The change counters of the three headers in memory, which each cursor copies and
  // compares to notice a refresh; the blob counter is 0 without blob fields.
  int32_t DataChangeCounter() const { return dataFile_->ChangeCounter(); }
  int32_t IndexChangeCounter() const { return indexFile_->ChangeCounter(); }
  int32_t BlobChangeCounter() const { return HasBlobFields() ? blobFile_->ChangeCounter() : 0; }
  // How often a transaction's changes were dropped from the caches (a rollback, a failed
  // commit): a cursor that looks for no change of the table resynchronises when it moved.
  uint32_t TransactionDrops() const { return transactionDrops_; }

  // --- The table's part of its directory's transaction ---
  // A commit is all or nothing across the tables of the transaction: each table holds
  // what it writes undoable (HoldForCommit) until every table has written. Then each
  // keeps its writes (SettleCommit, all tables one right after the other); when any
  // table's write fails, every table puts back what the commit wrote and drops its
  // changes of the transaction (AbandonCommit), as the failing table does.
  void StartTransaction();
  void PrepareCommit();
  // After PrepareCommit: the journal's span is held for the commit (a table without a
  // journal keeps what its commit overwrites in memory). Raises nothing.
  void HoldForCommit() noexcept;
  void CommitBuffers(bool trim, bool flushToDisk);
  // Every table of the commit has written: what this one wrote stays. Its journal is
  // cut (for a commit that does not end the transaction, unless a sort of the
  // transaction holds it). A cut that fails is tried once more and its failure raised:
  // other tables' cuts may have been made already, and a cut cut short may have
  // spoiled the journal, so going back is no longer possible.
  void SettleCommit(bool end);
  // Every table of the commit has written and SettleCommit would cut this table's
  // journal: the journal and the write it guards, for the commit's mark.
  bool SettleCutsJournal(bool end, TCommittedJournal& journal) const;
  // A table's write of the commit failed (this one's or another's): what the commit
  // wrote goes back now and the changes it was writing are dropped, as a failed write
  // of the table's own drops them. A commit that ends the transaction leaves the table
  // as the transaction found it; one that does not refuses every later commit of the
  // table in the transaction (its changes dropped too), whose end or rollback leaves
  // the table as the transaction found it.
  void AbandonCommit(bool end);
  void EndCommit(bool end);
  void Rollback();
  // Inside a transaction: what the table's files are written from here on (a sort
  // writes them before the transaction ends) stays undoable until the transaction
  // ends, and its rollback writes it back.
  void HoldWritesForTransaction();
  // The sort's writes inside a transaction, as CommitBuffers writes them; a failure
  // is the sort's, which puts itself back.
  void WriteSortInTransaction() { WriteTransactionBuffers(false, false); }

  // --- State ---
  TDataDirectory& Directory() const { return directory_; }
  TDataSession& Session() const;
  bool Remote() const;
  const std::string& Name() const { return name_; }
  // The directory's location: the database context of every error of the table.
  std::string Location() const;
  uint16_t OpenCount() const { return openCount_; }
  // The cursor whose statement result still owes the deleted-slot index the keys of
  // its rows (made when something looks at that index); nullptr when none does.
  TDataCursor* KeysOwedBy() const { return keysOwedBy_; }
  void SetKeysOwedBy(TDataCursor* cursor) { keysOwedBy_ = cursor; }
  uint16_t RetainCount() const { return retainCount_; }
  bool Opened() const { return opened_; }
  bool Exclusive() const { return exclusive_; }
  bool ReadOnly() const { return readOnly_; }
  bool ReadOnlyAttribute() const { return readOnlyAttribute_; }
  bool InMemory() const { return inMemory_; }
  bool Temporary() const { return temporary_; }
  bool IndexRecreated() const { return indexRecreated_; }
  // The recreated index file is rebuilt: the other processes' opens may pass the gate.
  void EndIndexRebuild() { rebuildGate_.Leave(); }
  bool ReadLocked() const { return readLocked_; }
  bool StatementReadLocked() const { return statementReadLocked_; }
  bool WriteLocked() const { return writeLocked_; }
  bool LockedForTransaction() const { return lockedForTransaction_; }
  bool InTransaction() const { return inTransaction_; }
  bool Written() const { return written_; }
  bool HasBlobFields() const;
  // Set by the directory before the first open.
  void SetOpenFlags(bool exclusive, bool inMemory, bool temporary);
  // A header of the table was written or marked changed.
  void MarkWrittenTo() { written_ = true; }

  // The name of one of the table's files (extension as in TableFileNames.h).
  std::string FileName(std::string_view extension) const;

  TTableDataFile& DataFile() { return *dataFile_; }
  TTableIndexFile& IndexFile() { return *indexFile_; }
  TTableBlobFile& BlobFile() { return *blobFile_; }
  // Where the three files send their writes: the table's rollback journal (in front of
  // it, while a table without a journal writes its commit, what keeps that undoable).
  TTableWriteSink& WriteSink() { return commitUndo_.Active() ? static_cast<TTableWriteSink&>(commitUndo_) : journal_; }
  // Where the files' caches put a transaction's changes they cannot hold.
  TTransactionSpill& Spill() { return spill_; }
  // The memory the three files' caches share.
  TTableCacheBudget& CacheBudget() { return cacheBudget_; }
  const TRecordsBitmap& LockedRecords() const { return lockedRecords_; }
  TRecordsBitmap& EditLockedRecords() { return editLockedRecords_; }
  const TRecordsBitmap& DeferredUnlocks() const { return deferredUnlocks_; }
  // A cursor of this process holds the record's lock. A lock that a transaction only
  // keeps until it ends (its cursor let go of the record) is held by no cursor until a
  // cursor of the process takes the record again (marked among the edit-locked records
  // while it holds it).
  bool RecordHeldByACursor(int32_t record) const {
    const auto has = [record](const TRecordsBitmap& bitmap) {
      return record > 0 && record <= bitmap.RecordCount() && bitmap.HasRecord(record);
    };
    return has(lockedRecords_) && (!has(deferredUnlocks_) || has(editLockedRecords_));
  }

 private:
  // Reader tokens of the ".IDX" and ".BLB" files, for the read lock and the statement
  // read lock; 0 while not held.
  struct ReaderTokens {
    uint16_t index = 0;
    uint16_t blob = 0;
  };

  void SetFileNames();
  void OpenFiles();
  void OpenIndexFile(TTableOpenGate& gate);
  void CloseFiles();
  // Undoes a first open or create that failed: what was opened is closed unwritten.
  void AbandonOpen();
  void ReleaseTableLocks();
  // The rollback journal (see TTableWriteJournal.h). In-memory and temporary tables
  // keep none: no other process ever reads them.
  bool KeepsJournal() const { return !inMemory_ && !temporary_ && !Remote(); }
  std::array<std::string, kJournalFileCount> JournalTablePaths() const;
  void RecoverUnopenedFiles();
  void AttachJournal();
  void DetachJournal() noexcept;
  // Under the write lock: a journal left by a writer that is gone is written back, and
  // what this process cached is read again. True when that happened.
  bool RecoverLeftJournal();
  // Collects what `write` writes, then journals and writes it; after a failure the
  // files are as before the operation and the caches are read again.
  void WriteJournaled(bool toDisk, const std::function<void()>& write);
  // Tables on disk spill a large transaction's changes to a side file; an in-memory
  // table keeps them in memory, as it keeps everything.
  bool KeepsSpill() const { return !inMemory_ && !Remote(); }
  bool TakesNoLocks() const { return exclusive_ || readOnlyAttribute_; }
  bool BlobFileInUse() const;
  // Makes the record bitmaps cover the table's records and `record`.
  void CoverRecord(int32_t record);
  bool TakeReaderBytes(ReaderTokens& tokens);
  bool ReleaseReaderBytes(ReaderTokens& tokens);
  bool BeginReadWith(bool& mark, ReaderTokens& tokens, TReadPiece* dataRun);
  class THeaderReads;
  void EndReadWith(bool& mark, ReaderTokens& tokens);
  bool RetryRecordLock(int32_t record);
  void ReleaseReadLockQuietly();
  void SetFilesInTransaction(bool value);
  void WriteTransactionBuffers(bool trim, bool flushToDisk);
  // At the end of a transaction: the writes it held stay, or go back when a commit of
  // it failed.
  void EndHeldWrites();
  // What the transaction wrote to the files goes back (the held span, the commit's
  // undo, the files aside) and its changes are dropped from the caches.
  void PutBackTransactionWrites();
  void PutBackTransactionAside();
  [[noreturn]] void Raise(uint16_t code) const;

  TDataDirectory& directory_;
  uint16_t openCount_ = 0;
  TDataCursor* keysOwedBy_ = nullptr;
  uint16_t retainCount_ = 0;
  std::string name_;
  bool opened_ = false;
  bool exclusive_ = false;
  bool readOnly_ = false;
  bool readOnlyAttribute_ = false;
  bool inMemory_ = false;
  bool temporary_ = false;
  // Before the files, whose caches count against it until they go.
  TTableCacheBudget cacheBudget_;
  std::unique_ptr<TTableDataFile> dataFile_;
  std::unique_ptr<TTableIndexFile> indexFile_;
  std::unique_ptr<TTableBlobFile> blobFile_;
  bool indexRecreated_ = false;
  // Held alone from making a missing index file again until it is rebuilt.
  TTableOpenGate rebuildGate_;
  TRecordsBitmap lockedRecords_;
  TRecordsBitmap editLockedRecords_;
  TRecordsBitmap deferredUnlocks_;
  bool statementReadLocked_ = false;
  bool readLocked_ = false;
  bool writeLocked_ = false;
  ReaderTokens readTokens_;
  ReaderTokens statementTokens_;
  bool blobWriterRangeHeld_ = false;
  bool lockedForTransaction_ = false;
  bool inTransaction_ = false;
  // A write of the transaction's changes failed and the caches dropped them: nothing
  // of the transaction written after that could be whole.
  bool transactionWritesLost_ = false;
  uint32_t transactionDrops_ = 0;
  bool written_ = false;
  TTableWriteJournal journal_;
  // A table without a journal: its files as a sort inside the transaction found them,
  // written back by the transaction's rollback.
  std::unique_ptr<TTableFilesAside> transactionAside_;
  // The commit holds the journal's span (no sort of the transaction did before it).
  bool commitHoldsSpan_ = false;
  // A table without a journal: what its part of the commit overwrites.
  TTableWriteUndo commitUndo_;
  TTransactionSpill spill_;
};

}  // namespace korvel
