#pragma once
// TTable: a Paradox table of a folder, named for the questions the programs ask before
// they make or replace one: whether it exists and deleting it (its .DB, .PX and .MB
// files). The name matches the files without regard to ASCII case; a name that could
// reach outside the folder ("\", "/", ":" or "..") is refused.

#include <string>

#include "platform/dataset/TComponent.h"

namespace platform {

enum TTableType { ttDefault, ttParadox };

class TTable : public TComponent {
 public:
  explicit TTable(TComponent* owner = nullptr) : TComponent(owner) {}

  const std::string& DatabaseName() const { return databaseName_; }
  void SetDatabaseName(const std::string& folder) { databaseName_ = folder; }
  const std::string& TableName() const { return tableName_; }
  // The name with or without its ".DB" extension.
  void SetTableName(const std::string& name);
  TTableType TableType() const { return tableType_; }
  void SetTableType(TTableType type) { tableType_ = type; }

  bool Exists() const;
  // Raises EDBEngineError kDbiNoSuchTable when the table is not there.
  void DeleteTable();

 private:
  std::string databaseName_;
  std::string tableName_;
  TTableType tableType_ = ttDefault;
};

}  // namespace platform
