// Counts, the active index and its switching, adding and dropping secondary indexes.

#include <algorithm>
#include <functional>
#include <set>

#include "engine/base/EngineErrors.h"
#include "engine/storage/TDataCursor.h"
#include "engine/storage/TDataFile.h"
#include "engine/storage/TDataTable.h"
#include "engine/storage/TIndexFile.h"
#include "platform/Gbk.h"

namespace korvel {

bool TDataCursor::IsRecordOrder() const {
  return index_.Number == kRecordOrderIndex || (index_.Number == 0 && PrimaryIndexIsRecordOrder());
}

int32_t TDataCursor::GetRecNo() const {
  if (IsRecordOrder()) return position_;
  return position_ <= 0 ? 0 : position_ - rangeFirst_ + 1;
}

int32_t TDataCursor::GetPhysicalRecordNo() const {
  if (ViewEmpty()) return 0;
  if (IsRecordOrder()) return physicalRecordNo_;
  return entry_ >= 1 && entry_ <= page_.Count ? page_.Link(entry_) : 0;
}

int32_t TDataCursor::GetRecordCount() const {
  if (bitmapNavigation_) return visibleCount_;
  if (IsRecordOrder()) return GetTableRecordCount();
  if (rangeFirst_ <= 0 || rangeLast_ <= 0) return 0;
  return std::max(0, rangeLast_ - rangeFirst_ + 1);
}

int32_t TDataCursor::GetTableRecordCount() const { return IndexFile().Header.RecordCount(); }

void TDataCursor::IncRecordCount() { IndexFile().Header.IncrementRecordCount(); }

void TDataCursor::DecRecordCount() { IndexFile().Header.DecrementRecordCount(); }

uint8_t TDataCursor::GetSecondaryIndexCount() const { return IndexFile().Header.SecondaryCount(); }

uint16_t TDataCursor::GetKeySize() const { return IsRecordOrder() ? 4 : index_.KeySize; }

void TDataCursor::SelectIndex(uint8_t number) {
  index_.Number = number;
  if (IsRecordOrder()) {
    bitmapNavigation_ = true;
    if (number != kRecordOrderIndex) {
      LoadIndexDesc();
    } else {
      const uint16_t language = index_.LanguageId(), sort = index_.SortId();
      index_.Clear();
      index_.Number = kRecordOrderIndex;
      index_.SetLanguage(language, sort);
      keyFieldDescs_.clear();
    }
  } else {
    LoadIndexDesc();
  }
}

void TDataCursor::LoadIndexDesc() {
  const TIndexDescriptor descriptor = IndexFile().Header.GetIndexDescriptor(index_.Number);
  index_.Name = descriptor.Name;
  index_.KeySize = descriptor.KeyLength;
  index_.KeyFieldCount = descriptor.FieldCount;
  index_.Descending = descriptor.Descending;
  index_.Unique = descriptor.Unique;
  index_.CaseInsensitive = descriptor.CaseInsensitive;
  index_.Compression = descriptor.Compression;
  index_.NoCount = descriptor.NoCount;
  index_.Temporary = descriptor.Temporary;
  index_.FieldDescending = descriptor.FieldDescending;
  index_.Fields.clear();
  keyFieldDescs_.clear();
  // The text index's field list names the fields under it, not key fields.
  const int fieldCount = index_.Number == kTextSearchIndex ? 0 : std::min<int>(descriptor.FieldCount, kMaxKeyFields);
  for (int i = 0; i < fieldCount; ++i) {
    TFieldDescriptor field;
    if (descriptor.FieldNumbers[i] == 0 || !DataFile().FieldDescByNumber(descriptor.FieldNumbers[i], field)) break;
    index_.Fields.push_back({field.KeyShape(), field.Offset, descriptor.FieldDescending[i] != 0, field.IsAutoIncrement()});
    keyFieldDescs_.push_back(std::move(field));
  }
  index_.Prepare();
  // Every key the cursor builds, searches for and copies is KeySize bytes: a length
  // that the key fields do not make is damage.
  const bool ordinary = index_.Number != kDeletedSlotIndex && index_.Number != kTextSearchIndex && !IsRecordOrder();
  if (ordinary && (index_.KeySize == 0 || !index_.KeySizeMatchesFields())) Raise(KORVEL_HEADERCORRUPT);
}

// Switching keeps the cursor on the record it stands on: the new order finds it by the
// key that the record buffer gives for the new index.
void TDataCursor::SwitchIndex(const std::function<uint8_t()>& choose) {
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
  if (number == index_.Number) return;
  SwitchIndex([&] { return number; });
}

void TDataCursor::SetIndexName(std::string_view name) {
  if (index_.Number != kRecordOrderIndex && platform::GbkSameTextIgnoreAsciiCase(name, index_.Name)) return;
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
  static_cast<void>(option);  // only a remote server reads it
  if (!descriptor.Temporary) {
    if (!exclusive_) Raise(KORVEL_NEEDEXCLACCESS);
    if (readOnly_) Raise(KORVEL_OSEACCES);
  }
  int keySize = descriptor.Unique ? 0 : kRecordIdentifierKeySize;
  int fieldCount = 0;
  for (; fieldCount < kMaxKeyFields && descriptor.FieldNumbers[fieldCount] != 0; ++fieldCount) {
    TFieldDescriptor field;
    if (DataFile().FieldDescByNumber(descriptor.FieldNumbers[fieldCount], field)) {
      keySize += FieldKeySize(field.KeyShape()) + 1;
    }
  }
  if (keySize == 0 || keySize > kKeyBufferSize) RaiseIndex(KORVEL_INVALIDKEY, descriptor.Name);
  descriptor.KeyLength = static_cast<uint16_t>(keySize);
  descriptor.FieldCount = static_cast<uint8_t>(fieldCount);
  const int number = IndexFile().AddSecondaryIndex(descriptor, table_->DataFile().FieldCatalog());
  if (GetTableRecordCount() > 0) {
    BeginWrite();
    try {
      FillNewIndex(static_cast<uint8_t>(number));
    } catch (...) {
      EndWrite();
      throw;
    }
    EndWrite();
  }
  FlushBuffers(false, false, false, true, false);
  SetToBegin();
}

// Fills a new secondary index from every live slot. A unique index meeting a key
// twice is no index for this table: the partly built index is removed again and the
// duplicate reported, and no record is touched.
void TDataCursor::FillNewIndex(uint8_t number) {
  const TCursorIndex previous = index_;
  const std::vector<TFieldDescriptor> previousKeyFields = keyFieldDescs_;
  const auto restore = [&] {
    index_ = previous;
    keyFieldDescs_ = previousKeyFields;
  };
  SelectIndex(number);
  const int32_t slots = GetSlotCount();
  const int32_t step = ProgressPercentStep();
  int32_t reported = 0;
  std::vector<uint8_t> key(kKeyBufferSize, 0);
  try {
    for (int32_t slot = 1; slot <= slots; ++slot) {
      TRecord* record = nullptr;
      while (!DataFile().GetRecord(&files_, slot, record, TReadDirection::Forward, false, true)) {
      }
      const bool deleted = record->Deleted();
      if (!deleted) index_.BuildKey(record->Data.data(), key.data());
      DataFile().ReleaseRecord(record);
      if (!deleted) {
        if (index_.Unique && KeyExists(key.data())) RaiseDuplicateKey();
        InsertKey(key.data(), slot);
      }
      const int32_t percent = static_cast<int32_t>(int64_t{slot} * 100 / slots);
      if (percent >= reported + step) {
        if (indexProgressHook_) indexProgressHook_(indexProgressUserData_, percent);
        reported = percent;
      }
    }
  } catch (...) {
    const int32_t root = IndexFile().Header.RootPage(number);
    if (root != 0) FreeIndexPages(root);
    IndexFile().Header.SetRootPage(number, 0);
    IndexFile().RemoveIndexDescriptor(number, true);
    restore();
    throw;
  }
  restore();
}

// Children are freed before their parent. The pages are collected first: a damaged
// tree that names a page twice or leads deeper than any tree is refused before a page
// is freed (twice, or for ever).
void TDataCursor::FreeIndexPages(int32_t root) {
  std::vector<int32_t> order;
  std::set<int32_t> seen;
  const std::function<void(int32_t, int)> collect = [&](int32_t number, int level) {
    if (level > kMaxIndexLevels || !seen.insert(number).second) Raise(KORVEL_INDEXCORRUPT);
    TPage* page = nullptr;
    while (!FetchPage(number, page)) {
    }
    std::vector<int32_t> children;
    if (!page->IsLeaf()) {
      for (int i = 1; i <= page->Count; ++i) children.push_back(page->Link(i));
    }
    IndexFile().ReleasePage(page);
    for (int32_t child : children) collect(child, level + 1);
    order.push_back(number);
  };
  collect(root, 1);
  for (int32_t number : order) {
    TPage* page = nullptr;
    while (!FetchPage(number, page)) {
    }
    IndexFile().FreePage(files_, page);
    IndexFile().ReleasePage(page);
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
  const int32_t root = IndexFile().Header.RootPage(number);
  if (root != 0) {
    const TCursorIndex previous = index_;
    index_.Number = static_cast<uint8_t>(number);
    try {
      FreeIndexPages(root);
    } catch (...) {
      index_ = previous;
      throw;
    }
    index_ = previous;
    IndexFile().Header.SetRootPage(number, 0);
  }
  IndexFile().RemoveIndexDescriptor(number, removeDefinition);
  index_.Number = kRecordOrderIndex;  // the active index may be gone: select afresh
  SetIndexName("");
  SetToBegin();
}

}  // namespace korvel
