// The table's part of its directory's transaction. From the start to the end of a
// transaction the table holds its ".DAT" write byte, and nothing it changes reaches
// the files: records, index pages and blob blocks stay dirty in the caches (or, past
// the transaction bound, in its spill) and the headers are only marked changed, so a
// rollback forgets them by dropping the caches. A sort inside the transaction writes
// the table's files before the end: the journal then keeps those writes undoable until
// the end (a table without a journal keeps a copy of its files instead), and a rollback
// writes them back. The commit holds its own writes undoable the same way until every
// table of the transaction has written (a table without a journal keeps in memory what
// they overwrite), so that a failure of any table's write puts back all of them.

#include <exception>

#include "engine/base/EngineErrors.h"
#include "engine/storage/TDataTable.h"

namespace korvel {

void TDataTable::SetFilesInTransaction(bool value) {
  dataFile_->SetInTransaction(value);
  indexFile_->SetInTransaction(value);
  blobFile_->SetInTransaction(value);
  spill_.SetAccepting(value && KeepsSpill());
}

void TDataTable::StartTransaction() {
  if (readOnly_ || inTransaction_) return;
  if (!Remote() && exclusive_) FlushBuffers({});
  inTransaction_ = true;
  transactionWritesLost_ = false;
  SetFilesInTransaction(true);
  try {
    LockForTransaction();
  } catch (...) {
    inTransaction_ = false;
    SetFilesInTransaction(false);
    throw;
  }
}

void TDataTable::PrepareCommit() {
  if (!Remote() && inTransaction_) BeginWrite();
}

void TDataTable::HoldWritesForTransaction() {
  if (Remote() || !inTransaction_) return;
  if (journal_.Attached()) {
    journal_.HoldSpan();
    return;
  }
  if (transactionAside_) return;
  auto aside = std::make_unique<TTableFilesAside>();
  aside->Take(dataFile_->Handler(), indexFile_->Handler(), BlobFileInUse() ? &blobFile_->Handler() : nullptr);
  transactionAside_ = std::move(aside);
}

// The files as the transaction's first sort found them, written back.
void TDataTable::PutBackTransactionAside() {
  std::unique_ptr<TTableFilesAside> aside = std::move(transactionAside_);
  if (aside) aside->PutBack();
}

void TDataTable::HoldForCommit() noexcept {
  commitHoldsSpan_ = false;
  if (Remote() || !inTransaction_ || transactionWritesLost_) return;
  if (journal_.Attached()) {
    commitHoldsSpan_ = !journal_.Held();
    journal_.HoldSpan();
    return;
  }
  commitUndo_.Start(journal_, {&dataFile_->Handler(), &indexFile_->Handler(),
                               BlobFileInUse() ? &blobFile_->Handler() : nullptr});
}

// A commit that fails has dropped the changes it was writing; the transaction goes
// on, but every later commit of this table in it is refused (its changes dropped too),
// so that no later change is written without the ones lost: the transaction's rollback,
// or the refused end, leaves the table as the transaction found it.
void TDataTable::CommitBuffers(bool trim, bool flushToDisk) {
  if (Remote() || !inTransaction_) return;
  if (transactionWritesLost_) {
    DiscardBuffers(false, true);
    Raise(KORVEL_WRITEERR);
  }
  try {
    indexFile_->TakeGatheredKeys();
    WriteTransactionBuffers(trim, flushToDisk);
  } catch (...) {
    transactionWritesLost_ = true;
    throw;
  }
}

void TDataTable::WriteTransactionBuffers(bool trim, bool flushToDisk) {
  if (Remote() || !inTransaction_) return;
  inTransaction_ = false;
  SetFilesInTransaction(false);
  try {
    FlushBuffers({.Trim = trim, .ToDisk = flushToDisk});
  } catch (...) {
    inTransaction_ = true;
    SetFilesInTransaction(true);
    throw;
  }
  inTransaction_ = true;
  SetFilesInTransaction(true);
}

void TDataTable::SettleCommit(bool end) {
  commitUndo_.End();
  const bool commitHeld = commitHoldsSpan_;
  commitHoldsSpan_ = false;
  if (Remote() || !inTransaction_ || !journal_.Held() || !(end || commitHeld)) return;
  try {
    journal_.EndHeldSpan();
  } catch (...) {
    // The changes are in the files all the same: the caller hears of the failure.
    const std::exception_ptr failure = std::current_exception();
    journal_.HoldSpan();
    journal_.EndHeldSpan();
    std::rethrow_exception(failure);
  }
}

bool TDataTable::SettleCutsJournal(bool end, TCommittedJournal& journal) const {
  if (Remote() || !inTransaction_ || !journal_.Held() || !(end || commitHoldsSpan_) || !journal_.Guarding()) {
    return false;
  }
  journal = journal_.Guarded();
  return true;
}

void TDataTable::AbandonCommit(bool end) {
  commitHoldsSpan_ = false;
  if (Remote() || !inTransaction_) {
    commitUndo_.End();
    return;
  }
  transactionWritesLost_ = !end;
  PutBackTransactionWrites();
}

void TDataTable::EndCommit(bool end) {
  // A table outside the transaction keeps the write lock its cursor may hold.
  if (!inTransaction_) return;
  if (end) {
    std::exception_ptr failure;
    try {
      EndHeldWrites();
    } catch (...) {
      failure = std::current_exception();
    }
    if (!Remote()) EndWrite();
    UnlockForTransaction();
    inTransaction_ = false;
    SetFilesInTransaction(false);
    spill_.End();
    if (failure) std::rethrow_exception(failure);
    return;
  }
  // The transaction goes on: only the deferred record unlocks and the write lock end.
  const bool wasInTransaction = inTransaction_;
  const bool wasLockedForTransaction = lockedForTransaction_;
  inTransaction_ = false;
  lockedForTransaction_ = false;
  try {
    ReleaseRecordLocks(true);
  } catch (...) {
    inTransaction_ = wasInTransaction;
    lockedForTransaction_ = wasLockedForTransaction;
    throw;
  }
  inTransaction_ = wasInTransaction;
  lockedForTransaction_ = wasLockedForTransaction;
  if (!Remote()) EndWrite();
}

void TDataTable::Rollback() {
  if (!inTransaction_) return;
  inTransaction_ = false;
  SetFilesInTransaction(false);
  std::exception_ptr failure;
  transactionWritesLost_ = false;
  if (!Remote()) {
    try {
      PutBackTransactionWrites();
    } catch (...) {
      // What could not be written back stays in the journal for the next owner.
      failure = std::current_exception();
    }
    spill_.End();
    // A commit that failed after some write locks were taken leaves them here; they
    // end with the transaction, before its ".DAT" write byte, whatever else failed.
    try {
      EndWrite();
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  }
  try {
    UnlockForTransaction();
  } catch (...) {
    if (!failure) failure = std::current_exception();
  }
  if (failure) std::rethrow_exception(failure);
}

// A commit that failed leaves the table as the transaction found it: what the
// transaction wrote before (a sort) is written back, and what it had not written is
// dropped from the caches, so that no later write outside the transaction writes it.
void TDataTable::EndHeldWrites() {
  const bool lost = transactionWritesLost_;
  transactionWritesLost_ = false;
  if (!lost) transactionAside_.reset();
  if (Remote()) return;
  if (!lost) {
    if (journal_.Held()) journal_.EndHeldSpan();
    return;
  }
  PutBackTransactionWrites();
}

// Each step is tried whatever failed before it; the caches are dropped in every case,
// so that nothing of the transaction is written later. The first failure is raised.
void TDataTable::PutBackTransactionWrites() {
  ++transactionDrops_;
  std::exception_ptr failure;
  const auto attempt = [&failure](const auto& step) {
    try {
      step();
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  };
  attempt([this] {
    if (journal_.Held()) journal_.RollBackHeldSpan();
  });
  attempt([this] {
    if (commitUndo_.Active()) commitUndo_.PutBack();
  });
  attempt([this] { PutBackTransactionAside(); });
  attempt([this] { DiscardBuffers(true, true); });
  if (failure) std::rethrow_exception(failure);
}

}  // namespace korvel
