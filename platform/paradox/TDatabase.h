#pragma once
// TDatabase: a folder of Paradox tables with transactions. Between StartTransaction
// and Commit the tables that TTable and TQuery on the same folder make, empty, delete
// or fill are staged beside the folder's own files; Commit moves them in so that the
// folder holds either all of the changes or, when Commit fails, what it held before;
// Rollback (and destroying the database in a transaction) discards them.

#include <memory>
#include <string>

#include "platform/dataset/TComponent.h"

namespace platform {

class ParadoxTransaction;

class TDatabase : public TComponent {
 public:
  explicit TDatabase(TComponent* owner = nullptr);
  ~TDatabase() override;

  // The folder (Windows form); set while no transaction runs.
  const std::string& DatabaseName() const { return databaseName_; }
  void SetDatabaseName(const std::string& folder);

  bool InTransaction() const { return transaction_ != nullptr; }
  void StartTransaction();
  void Commit();
  void Rollback();

 private:
  std::string databaseName_;
  std::unique_ptr<ParadoxTransaction> transaction_;
};

}  // namespace platform
