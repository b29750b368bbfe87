/*
 * Does the data file's part of creating, emptying, refreshing and flushing a table, and answers
 * questions about locks, record order and fields. The cache is dropped before the file is emptied
 * and after its header proves changed, so old records are not served for new contents.
 */
#include "engine/storage/TOpenTableDataFile.h"

#include "engine/base/FieldKeys.h"
#include "engine/storage/TDataTable.h"
#include "engine/storage/TTableDefinition.h"

namespace korvel {

static_assert(kDataHeaderSize <= kMostHeaderCheckBytes);

TOpenTableDataFile::TOpenTableDataFile(TDataTable& table)
    : TOpenTableFileOwner(table), file_(this) {}

bool TOpenTableDataFile::HeldExclusively() const { return table_.Exclusive(); }
// Either source is enough: the flag set through SetInTransaction, or the table's own transaction
// lock.
bool TOpenTableDataFile::LockedForTransaction() const { return inTransaction_ || table_.LockedForTransaction(); }
bool TOpenTableDataFile::KeepsRecordOrder() const { return table_.IndexFile().RecordOrder(); }

bool TOpenTableDataFile::FindField(uint16_t number, TIndexFieldInfo& field) const {
  TFieldDescriptor descriptor;
  // An unknown number returns before `field` is touched, so the caller's values stay as they were.
  if (!file_.FieldDescByNumber(number, descriptor)) return false;
  field.Name = descriptor.Name;
  field.Type = descriptor.FieldType;
  field.SubType = descriptor.SubType;
  field.KeySize = FieldKeySize(descriptor.KeyShape());
  return true;
}

void TOpenTableDataFile::CreateFromDefinition(const TTableDefinition& definition) {
  file_.CreateTable(definition.LanguageId, definition.SortId, definition.UserMajor, definition.UserMinor,
                    definition.Encrypted, definition.Password, definition.Description, definition.Fields,
                    definition.BlobBlockSize);
}

void TOpenTableDataFile::Truncate(bool privately) {
  file_.DropCache();
  file_.Empty(privately);
  if (!privately) file_.WriteHeader(true);
}

bool TOpenTableDataFile::RefreshHeaderFrom(const uint8_t* bytes) {
  if (!(bytes ? file_.HeaderChangedFrom(bytes) : file_.HeaderChanged())) return false;
  file_.DropCache();
  return true;
}

bool TOpenTableDataFile::WriteBuffers(bool trim, bool forceHeader) {
  bool wrote = file_.FlushRecords();
  wrote = file_.WriteHeader(forceHeader) || wrote;
  // Each write stands left of `||`, so a later one still runs after an earlier one wrote; the
  // result is true when at least one did.
  wrote = file_.WriteDescriptors() || wrote;
  if (trim) file_.TrimCache();
  return wrote;
}

void TOpenTableDataFile::DropCache(bool trim) {
  file_.DropCache();
  if (trim) file_.TrimCache();
}

}  // namespace korvel
