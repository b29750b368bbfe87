// Whether a table's files exist, deleting and renaming them.
#include "engine/sql/TKORVELTable.h"

#include "engine/storage/TDataCursor.h"
#include "engine/storage/TDataDirectory.h"

namespace korvel {

bool TKORVELTable::Exists() {
  if (Active()) return true;
  if (TableName().empty()) return false;
  return WithUseFlag(ufFileOperation, [this] {
    TDataDirectory* directory = DatabaseHandle();
    // A database without a handle counts as "no table" here, whereas TableCursor raises an error
    // for it.
    return directory != nullptr && directory->TableExists(TableName(), InMemory());
  });
}

void TKORVELTable::DeleteTable() {
  CheckInactive();
  WithUseFlag(ufFileOperation, [this] {
    // The cursor is set to exclusive but not opened; it only carries the table name and options
    // the engine needs to find the files.
    std::unique_ptr<TDataCursor> cursor = NewCursor(true, false);
    cursor->DeleteTable();
  });
}

void TKORVELTable::RenameTable(const std::string& newName) {
  CheckInactive();
  WithUseFlag(ufFileOperation, [this, &newName] {
    std::unique_ptr<TDataCursor> cursor = NewCursor(true, false);
    // Only the files are renamed; tableName_ keeps the old name.
    cursor->RenameTable(newName);
  });
}

}  // namespace korvel
