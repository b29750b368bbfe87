// The table-file work that a restructure does through a cursor: backups of the files,
// replacing index descriptors, and telling which indexes a new field list spoils.

#include <string>

#include "engine/base/EngineErrors.h"
#include "engine/storage/TDataCursor.h"
#include "engine/storage/TDataDirectory.h"
#include "engine/storage/TDataTable.h"
#include "engine/storage/TIndexFile.h"
#include "platform/text/Gbk.h"

namespace korvel {
namespace {

// Searches by FieldNo, not by position. The position found goes to `at`, which is left untouched
// on a miss, and the pointer returned points into the caller's vector.
const TFieldDescriptor* FieldNumbered(const std::vector<TFieldDescriptor>& fields, uint16_t number, size_t* at) {
  for (size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].FieldNo != number) continue;
    if (at != nullptr) *at = i;
    return &fields[i];
  }
  return nullptr;
}

}  // namespace

// Works by name through the directory, so the table must be closed, whereas the index file backup
// below needs it open.
void TDataCursor::BackupTableFiles() {
  RequireClosed();
  CheckResult(directory_.RenameTable(tableName_, tableName_, true, inMemory_));
}

void TDataCursor::BackupIndexFile() {
  RequireExclusive();
  RequireWritable();
  if (!open_) Raise(KORVEL_NOTINITIALIZED);
  table_->BackupIndexFile();
}

// With skipRestore the index file stays as it is: RebuildIndexes passes true, true to drop a
// half-made backup and false, true to go back to the old file.
void TDataCursor::RestoreIndexFile(bool skipRestore, bool deleteBackup) {
  RequireExclusive();
  if (!open_) Raise(KORVEL_NOTINITIALIZED);
  table_->RestoreIndexFile(skipRestore, deleteBackup);
}

void TDataCursor::ReplaceIndexDesc(int index, const TIndexDescriptor& descriptor) {
  TIndexDescriptor replaced = descriptor;
  // Page numbers in the caller's descriptor don't belong to this index file, so they are cleared
  // in a copy before the header takes it.
  replaced.RootPage = 0;
  replaced.FreePageHead = 0;
  IndexFile().Header.SetIndexDescriptor(index, replaced);
  IndexFile().Header.MarkChanged();
  // The cursor has the active index's descriptor loaded, which would otherwise stay the old one.
  if (index == Active().Number) LoadIndexDesc();
}

// Passes the descriptor on as it is, without the page clearing of ReplaceIndexDesc.
void TDataCursor::RenameIndexFields(int index, const TIndexDescriptor& descriptor) {
  IndexFile().Header.SetIndexNameAndFields(index, descriptor);
  IndexFile().Header.MarkChanged();
  if (index == Active().Number) LoadIndexDesc();
}

// The texts are compared ignoring ASCII case, so a default going from "abc" to "ABC" is no change.
bool TDataCursor::FieldDescChanged(const TFieldDescriptor& a, const TFieldDescriptor& b) {
  return a.FieldNo != b.FieldNo || a.FieldType != b.FieldType || a.SubType != b.SubType ||
         a.PhysicalSize != b.PhysicalSize || a.PhysicalScale != b.PhysicalScale || a.Required != b.Required ||
         a.CharCase != b.CharCase || !platform::GbkSameTextIgnoreAsciiCase(a.DefaultValue, b.DefaultValue) ||
         !platform::GbkSameTextIgnoreAsciiCase(a.MinValue, b.MinValue) ||
         !platform::GbkSameTextIgnoreAsciiCase(a.MaxValue, b.MaxValue);
}

bool TDataCursor::IndexNeedsRebuild(const TIndexDescriptor& oldIndex, const TIndexDescriptor& newIndex,
                                    const std::vector<TFieldDescriptor>& oldFields,
                                    const std::vector<TFieldDescriptor>& newFields) const {
  if (oldIndex.KeyLength != newIndex.KeyLength || oldIndex.FieldCount != newIndex.FieldCount ||
      oldIndex.Descending != newIndex.Descending || oldIndex.CaseInsensitive != newIndex.CaseInsensitive ||
      oldIndex.Unique != newIndex.Unique || oldIndex.FieldDescending != newIndex.FieldDescending) {
    return true;
  }
  for (int k = 0; k < oldIndex.FieldCount && k < kMaxIndexKeyFields; ++k) {
    const uint16_t number = oldIndex.FieldNumbers[static_cast<size_t>(k)];
    size_t oldAt = 0, newAt = 0;
    const TFieldDescriptor* before = FieldNumbered(oldFields, number, &oldAt);
    const TFieldDescriptor* after = FieldNumbered(newFields, number, &newAt);
    // A key field missing from either list is an error, not a reason to rebuild.
    if (before == nullptr || after == nullptr) RaiseField(KORVEL_OUTOFRANGE, std::to_string(number));
    // Position counts too: with numbers 1, 2, 3 reordered to 1, 3, 2, field 3 moves from position
    // 2 to 1 and its index is rebuilt.
    if (oldAt != newAt || FieldDescChanged(*before, *after)) return true;
  }
  return false;
}

// Closes gaps in the numbering: fields 1, 3, 4 become 1, 2, 3, and an index on 4 then names 3.
void TDataCursor::RenumberFields(std::vector<TFieldDescriptor>& fields, std::vector<TIndexDescriptor>& indexes,
                                 uint8_t secondaryCount) {
  const auto renumber = [&](TIndexDescriptor& index) {
    for (uint16_t& number : index.FieldNumbers) {
      // Zero marks an unused entry.
      if (number == 0) continue;
      size_t at = 0;
      if (FieldNumbered(fields, number, &at) != nullptr) number = static_cast<uint16_t>(at + 1);
    }
  };
  for (size_t i = 0; i <= secondaryCount && i < indexes.size(); ++i) renumber(indexes[i]);
  if (indexes.size() > static_cast<size_t>(kTextIndex)) renumber(indexes[kTextIndex]);
  // Must come last, since the indexes are matched by the old numbers: done first, an index on 3
  // would find the former field 4.
  for (size_t i = 0; i < fields.size(); ++i) fields[i].FieldNo = static_cast<uint16_t>(i + 1);
}

}  // namespace korvel
