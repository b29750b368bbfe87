// Counts, the active index and its switching, adding and dropping secondary indexes.

#include <algorithm>

#include "engine/base/EngineErrors.h"
#include "engine/storage/TDataCursor.h"
#include "engine/storage/TDataFile.h"
#include "engine/storage/TDataTable.h"
#include "engine/storage/TIndexFile.h"
#include "engine/storage/TIndexKeyRun.h"
#include "engine/storage/TOpenTableIndexFile.h"
#include "platform/text/Gbk.h"

namespace korvel {

bool TDataCursor::IsRecordOrder() const {
  return active_ == nullptr || (active_->Number() == 0 && PrimaryIndexIsRecordOrder());
}

int32_t TDataCursor::GetRecNo() const {
  if (IsRemote()) return position_;
  if (IsRecordOrder()) return position_;
  return position_ <= 0 ? 0 : position_ - rangeFirst_ + 1;
}

// The order is asked once: a record-order view is empty when it shows no record.
int32_t TDataCursor::GetPhysicalRecordNo() const {
  if (IsRemote()) return physicalRecordNo_;
  if (IsRecordOrder()) return visibleCount_ <= 0 ? 0 : physicalRecordNo_;
  if (ViewEmpty()) return 0;
  return entry_ >= 1 && entry_ <= page_.Count ? page_.Link(entry_) : 0;
}

int32_t TDataCursor::GetRecordCount() const {
  if (IsRemote()) return remoteRecordCount_;
  if (bitmapNavigation_) return visibleCount_;
  if (IsRecordOrder()) return GetTableRecordCount();
  if (rangeFirst_ <= 0 || rangeLast_ <= 0) return 0;
  return std::max(0, rangeLast_ - rangeFirst_ + 1);
}

int32_t TDataCursor::GetTableRecordCount() const { return IndexFile().Header.RecordCount(); }

void TDataCursor::IncRecordCount() { IndexFile().Header.IncrementRecordCount(); }

void TDataCursor::DecRecordCount() { IndexFile().Header.DecrementRecordCount(); }

uint8_t TDataCursor::GetSecondaryIndexCount() const { return IndexFile().Header.SecondaryCount(); }

uint16_t TDataCursor::GetKeySize() const { return IsRecordOrder() ? 4 : Active().Descriptor.KeyLength; }

TIndexHandle& TDataCursor::Handle(uint8_t number) const {
  return static_cast<TOpenTableIndexFile&>(table_->IndexFile()).Handle(number);
}

void TDataCursor::SelectIndex(uint8_t number) {
  active_ = number == kRecordOrderIndex ? nullptr : &Handle(number);
  if (IsRecordOrder()) bitmapNavigation_ = true;
}

// The active index's key order follows a change of its descriptor or of the fields.
void TDataCursor::LoadIndexDesc() {
  if (active_ != nullptr) Handle(active_->Number());
}

// Switching keeps the cursor on the record it stands on: the new order finds it by the
// key that the record buffer gives for the new index.
void TDataCursor::SwitchIndex(const std::function<uint8_t()>& choose) {
  // The new order may be the deleted-slot index, which must be whole to walk.
  MakeOwedDeletedKeys();
  LockForRead();
  try {
    const int32_t slot = GetPhysicalRecordNo();
    ClearRange();
    SelectIndex(choose());
    bitmapNavigation_ = IsRecordOrder() || HasActiveFilter();
    if (IsRecordOrder()) physicalRecordNo_ = slot;
    RecomputeView();
    ResyncPosition();
  } catch (...) {
    UnlockRead();
    throw;
  }
  UnlockRead();
}

void TDataCursor::SetIndexNumber(uint8_t number) {
  if (number == Active().Number) return;
  SwitchIndex([&] { return number; });
}

void TDataCursor::SetIndexName(std::string_view name) {
  if (active_ != nullptr && platform::GbkSameTextIgnoreAsciiCase(name, Active().Descriptor.Name)) return;
  if (IsRemote()) {
    SetIndexNameRemote(name);
    return;
  }
  SwitchIndex([&] {
    const int count = GetSecondaryIndexCount();
    for (int i = 0; i <= count; ++i) {
      if (platform::GbkSameTextIgnoreAsciiCase(name, IndexFile().Header.GetIndexDescriptor(i).Name)) {
        return static_cast<uint8_t>(i);
      }
    }
    RaiseIndex(KORVEL_INVALIDINDEXNAME, name);
  });
}

void TDataCursor::AddIndex(TIndexDescriptor descriptor, uint8_t option) {
  if (!descriptor.Temporary) {
    if (!exclusive_) Raise(KORVEL_NEEDEXCLACCESS);
    if (readOnly_) Raise(KORVEL_OSEACCES);
  }
  int keySize = descriptor.Unique ? 0 : kRecordIdentifierKeySize;
  int fieldCount = 0;
  for (; fieldCount < kMaxIndexKeyFields && descriptor.FieldNumbers[fieldCount] != 0; ++fieldCount) {
    TFieldDescriptor field;
    if (DataFile().FieldDescByNumber(descriptor.FieldNumbers[fieldCount], field)) {
      keySize += FieldKeySize(field.KeyShape()) + 1;
    }
  }
  if (keySize == 0 || keySize > kKeyBufferSize) RaiseIndex(KORVEL_INVALIDKEY, descriptor.Name);
  descriptor.KeyLength = static_cast<uint16_t>(keySize);
  descriptor.FieldCount = static_cast<uint8_t>(fieldCount);
  if (IsRemote()) {
    AddIndexRemote(descriptor, option);
    return;
  }
  // A temporary index may be added to a table that others have open: the header is
  // taken afresh under the write lock, and written back while it is still held, or
  // the header written would undo what the others changed meanwhile.
  WhileWriting([&] {
    const int number = IndexFile().AddSecondaryIndex(descriptor, table_->DataFile().FieldCatalog());
    if (GetTableRecordCount() > 0) FillNewIndex(Handle(static_cast<uint8_t>(number)));
    FlushBuffers({.IndexChanged = true});
  });
  SetToBegin();
}

// Fills a new secondary index from every live slot: the keys are gathered, sorted and
// put in from the tree's right edge. A unique index meeting a key twice is no index for
// this table: the partly built index is removed again and the duplicate reported, and
// no record is touched.
void TDataCursor::FillNewIndex(TIndexHandle& index) {
  const int32_t slots = GetSlotCount();
  const int32_t step = ProgressPercentStep();
  int32_t reported = 0;
  std::vector<uint8_t> key(kKeyBufferSize, 0);
  TIndexKeyRun run(index.Order().Descriptor.KeyLength);
  run.Reserve(static_cast<size_t>(GetTableRecordCount()));
  try {
    for (int32_t slot = 1; slot <= slots; ++slot) {
      TRecord* record = nullptr;
      while (!DataFile().GetRecord(&files_, slot, record, TReadDirection::Forward, false, true)) {
      }
      const bool deleted = record->Deleted();
      if (!deleted) index.Order().BuildKey(record->Data.data(), key.data());
      DataFile().ReleaseRecord(record);
      if (!deleted) run.Add(key.data(), slot);
      const int32_t percent = static_cast<int32_t>(int64_t{slot} * 100 / slots);
      if (percent >= reported + step) {
        if (indexProgressHook_) indexProgressHook_(indexProgressUserData_, percent);
        reported = percent;
      }
    }
    run.Sort(index.Order());
    if (index.Order().Descriptor.Unique && run.FirstRepeatSlot(index.Order()) != 0) {
      RaiseIndex(KORVEL_KEYVIOL, index.Name());
    }
    index.InsertSortedRun(files_, run);
  } catch (...) {
    const int32_t root = index.RootPage();
    if (root != 0) index.FreePages(files_, root);
    IndexFile().Header.SetRootPage(index.Number(), 0);
    IndexFile().RemoveIndexDescriptor(index.Number(), true);
    throw;
  }
}

void TDataCursor::DeleteIndex(std::string_view name, bool removeDefinition) {
  if (!exclusive_) Raise(KORVEL_NEEDEXCLACCESS);
  if (readOnly_) Raise(KORVEL_OSEACCES);
  const std::string_view trimmed = platform::TrimText(name);
  const int count = GetSecondaryIndexCount();
  int number = -1;
  for (int i = 0; i <= count && number < 0; ++i) {
    const std::string indexName = IndexFile().Header.GetIndexDescriptor(i).Name;
    if (platform::GbkSameTextIgnoreAsciiCase(trimmed, platform::TrimText(indexName))) number = i;
  }
  if (number < 0) RaiseIndex(KORVEL_INVALIDINDEXNAME, name);
  if (IsRemote()) {
    DeleteIndexRemote(static_cast<uint8_t>(number), name, removeDefinition);
    return;
  }
  EmptyIndex(static_cast<uint8_t>(number), removeDefinition);
  active_ = nullptr;  // the active index may be gone: select afresh
  SetIndexName("");
  SetToBegin();
}

void TDataCursor::EmptyIndex(uint8_t number, bool removeDefinition) {
  RequireExclusive();
  RequireWritable();
  if (!open_) Raise(KORVEL_NOTINITIALIZED);
  const int32_t root = IndexFile().Header.RootPage(number);
  if (root != 0) {
    Handle(number).FreePages(files_, root);
    IndexFile().Header.SetRootPage(number, 0);
  }
  IndexFile().RemoveIndexDescriptor(number, removeDefinition);
}

}  // namespace korvel
