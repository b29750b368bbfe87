#include "engine/storage/TOpenTableBlobFile.h"

#include "engine/storage/TDataTable.h"

namespace korvel {

TOpenTableBlobFile::TOpenTableBlobFile(TDataTable& table)
    : table_(table), location_(table.Location()), file_(*this) {}

const TDataSession& TOpenTableBlobFile::Session() const { return table_.Session(); }
std::string_view TOpenTableBlobFile::TableName() const { return table_.Name(); }
std::string_view TOpenTableBlobFile::DatabaseName() const { return location_; }
void TOpenTableBlobFile::MarkWrittenTo() { table_.MarkWrittenTo(); }
bool TOpenTableBlobFile::WrittenToSinceOpen() const { return table_.Written(); }
bool TOpenTableBlobFile::HoldsWriteLock() const { return table_.WriteLocked() || file_.InTransaction(); }
bool TOpenTableBlobFile::Encrypted() const { return table_.DataFile().Encrypted(); }
bool TOpenTableBlobFile::HasBlobFields() const { return table_.HasBlobFields(); }

void TOpenTableBlobFile::CreateFromDefinition(const TTableDefinition&) {
  file_.CreateNew();
  file_.WriteHeader(true);
}

void TOpenTableBlobFile::Truncate() {
  file_.DropBlocks();
  file_.Empty();
  file_.WriteHeader(true);
}

bool TOpenTableBlobFile::RefreshHeader() {
  if (!file_.RefreshHeader()) return false;
  file_.DropBlocks();
  return true;
}

bool TOpenTableBlobFile::WriteBuffers(bool trim, bool forceHeader) {
  bool wrote = file_.FlushBlocks();
  wrote = file_.WriteHeader(forceHeader) || wrote;
  if (trim) file_.TrimBlockCache();
  return wrote;
}

void TOpenTableBlobFile::DropCache(bool trim) {
  file_.DropBlocks();
  if (trim) file_.TrimBlockCache();
}

}  // namespace korvel
