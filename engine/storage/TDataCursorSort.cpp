// TDataCursor: sorting a table without indexes in place, as SQL result tables are
// ordered, made distinct and grouped.

#include "engine/base/EngineErrors.h"
#include "engine/storage/TDataCursor.h"
#include "engine/storage/TDataFile.h"
#include "engine/storage/TDataSession.h"
#include "engine/storage/TDataTable.h"
#include "engine/storage/TIndexHandle.h"
#include "engine/storage/TTableFilesAside.h"
#include "engine/storage/TTableSortOptions.h"

namespace korvel {

void TDataCursor::SortTable(const std::vector<TFieldDescriptor>& sortFields, const TTableSortOptions& options) {
  RequireExclusive();
  if (IsRemote()) RaiseRemoteSessionUnavailable();
  if (!open_) Raise(KORVEL_NOTINITIALIZED);
  // Only a table in record order can have its records moved: an index would still
  // name the old slots.
  if (GetSecondaryIndexCount() != 0 || !PrimaryIndexIsRecordOrder()) return;
  // Nothing is written to a table opened for reading, not even partly.
  RequireWritable();
  // The remade index clears the keys owed; a sort put back owes them again.
  const int32_t owedKeysFrom = deferredKeysFrom_;
  TTableFilesAside aside;
  try {
    PrepareFilesForSort(aside);
    const int32_t rows = DataFile().SortRecords(sortFields, options);
    // The slots were renumbered and some may be gone: the deleted-slot index and the
    // record count are made again from the new slots, whose flush ends the sort.
    table_->IndexFile().Truncate(KeepsWritesInCache());
    IndexSortedRows(rows);
    // The rewritten record area is in the files already: the index made for it goes
    // there too, undoable with it until the transaction ends.
    if (table_->InTransaction()) table_->WriteSortInTransaction();
  } catch (...) {
    // A sort that failed half-way (a write refused, a callback that raised) leaves the
    // table as it was before it.
    table_->PutBackUnfinishedWrite();
    PutBackFilesAside(aside);
    ForgetOwedKeys();
    if (owedKeysFrom != 0) OweDeletedKeysFrom(owedKeysFrom);
    RecomputeView();
    throw;
  }
  RecomputeView();
}

// The sort rewrites the record area in the file, inside a transaction too, and a sort
// that fails is put back to what the files held before it: the transaction's changes
// to this table, which only its caches and spill hold, are written first, so that
// putting the sort back does not drop them with the caches. No journal puts back a
// failed sort of an in-memory or temporary table that is not a statement's throw-away
// result: its files are copied aside instead, written as they are. Inside a
// transaction the journal (or, without one, a copy of the files) keeps what is written
// from here on until the transaction ends, so that its rollback writes it back.
void TDataCursor::PrepareFilesForSort(TTableFilesAside& aside) {
  if (table_->InTransaction()) {
    // A statement's result is thrown away with its transaction.
    if (!KeepsWritesInCache()) table_->HoldWritesForTransaction();
    table_->CommitBuffers(false, false);
  }
  if ((table_->InMemory() || table_->Temporary()) && !KeepsWritesInCache()) {
    table_->FlushBuffers({.DataHeader = true, .IndexHeader = true});
    aside.Take(table_->DataFile().Handler(), table_->IndexFile().Handler());
  }
}

// The table's files as they were before the sort, read again. A failure to write them
// back leaves the sort's own error to be heard.
void TDataCursor::PutBackFilesAside(TTableFilesAside& aside) noexcept {
  if (!aside.Taken()) return;
  try {
    aside.PutBack();
    table_->DiscardBuffers(false, true);
  } catch (...) {
  }
}

// The sorted rows are live and numbered 1, 2, 3 ... in slot and record identifier
// alike (as TSortOutput writes them): their deleted-slot keys are made from those
// numbers, ascending, with no record read back from the file just written, and fill
// the index made anew with full pages. A
// statement's result owes them instead, as it owes those of the rows appended to it:
// most results are only read in record order, and what looks at the index makes them
// first (MakeOwedDeletedKeys).
void TDataCursor::IndexSortedRows(int32_t rows) {
  const bool oweKeys = KeepsWritesInCache() && Active().Number != kDeletedIndex;
  RemakeDeletedIndex([this, rows, oweKeys] {
    IndexFile().Header.SetRecordCount(rows);
    if (oweKeys) return;
    uint8_t key[kDeletedIndexKeyLength];
    int32_t slot = 0;
    Handle(kDeletedIndex).InsertKeys(
        files_,
        [&](int32_t& keySlot) -> const uint8_t* {
          if (slot == rows) return nullptr;
          keySlot = ++slot;
          TCursorIndex::BuildLiveDeletedKey(static_cast<uint32_t>(slot), key);
          return key;
        },
        true);
  });
  if (oweKeys && rows > 0) OweDeletedKeysFrom(1);
}

}  // namespace korvel
