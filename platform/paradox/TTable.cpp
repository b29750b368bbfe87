/*
 * Keeps a folder and a table name and passes the file work to a ParadoxFolder made for each call.
 */
#include "platform/paradox/TTable.h"

#include "platform/paradox/ParadoxFolder.h"
#include "platform/text/Gbk.h"

namespace platform {

void TTable::SetTableName(const std::string& name) {
  tableName_ = name;
  // "A51.db" becomes "A51"; a bare ".DB" stays as it is.
  if (tableName_.size() > 3 && GbkSameTextIgnoreAsciiCase(tableName_.substr(tableName_.size() - 3), ".DB"))
    tableName_.resize(tableName_.size() - 3);
}

bool TTable::Exists() const { return ParadoxFolder(databaseName_).Exists(tableName_); }

void TTable::DeleteTable() { ParadoxFolder(databaseName_).Delete(tableName_); }

}  // namespace platform
