/*
 * Keeps at most one transaction for a folder: a non-null transaction_ marks it as running, and the
 * methods check that pointer before they act.
 */
#include "platform/paradox/TDatabase.h"

#include "platform/paradox/EDBEngineError.h"
#include "platform/paradox/ParadoxTransaction.h"

namespace platform {

TDatabase::TDatabase(TComponent* owner) : TComponent(owner) {}

// Defined here because unique_ptr needs the full ParadoxTransaction, which the header only
// declares.
TDatabase::~TDatabase() = default;

void TDatabase::SetDatabaseName(const std::string& folder) {
  if (transaction_) RaiseParadoxError(kDbiInvalidRequest, "Cannot change the database during a transaction");
  databaseName_ = folder;
}

void TDatabase::StartTransaction() {
  if (transaction_) RaiseParadoxError(kDbiInvalidRequest, databaseName_ + ": a transaction is active already");
  transaction_ = std::make_unique<ParadoxTransaction>(databaseName_);
}

void TDatabase::Commit() {
  if (!transaction_) RaiseParadoxError(kDbiInvalidRequest, databaseName_ + ": no transaction is active");
  // Whether Commit moved everything in or moved everything back, the transaction ends.
  std::unique_ptr<ParadoxTransaction> ending = std::move(transaction_);
  // transaction_ is already null here, so if this throws, the local still frees the transaction
  // and StartTransaction can be called again.
  ending->Commit();
}

void TDatabase::Rollback() {
  if (!transaction_) RaiseParadoxError(kDbiInvalidRequest, databaseName_ + ": no transaction is active");
  transaction_->Rollback();
  transaction_.reset();
}

}  // namespace platform
