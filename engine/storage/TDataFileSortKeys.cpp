// TDataFile: the sort keys of the table sort. A sort key has the layout of a
// non-unique index key over the sort fields (each field with its own descending flag,
// no index-wide flag), so that it is built and compared by the index key routines.

#include <array>
#include <cstring>

#include "engine/base/ByteImage.h"
#include "engine/storage/TDataFile.h"

namespace korvel {

void TDataFile::SetSortFields(std::vector<TFieldDescriptor> fields, bool caseInsensitive) {
  sortFields_ = std::move(fields);
  sortCaseInsensitive_ = caseInsensitive;
  sortLayout_ = IndexKeyLayout();
  for (const TFieldDescriptor& d : sortFields_) sortLayout_.fields.push_back({d.KeyShape(), d.Descending != 0});
  sortLayout_.unique = false;
  sortLayout_.descending = false;
  sortLayout_.caseInsensitive = caseInsensitive;
  sortLayout_.languageId = header_.LanguageId;
  sortLayout_.sortId = header_.SortId;
  sortKeyLength_ = static_cast<uint16_t>(IndexKeyLength(sortLayout_));
  sortScratch_.assign(sortFields_.size(), {});
  sortValues_.assign(sortFields_.size(), nullptr);
}

void TDataFile::BuildSortKeys() {
  for (TRecord* r : sortList_) BuildSortKey(*r);
}

void TDataFile::BuildSortKey(TRecord& record) const {
  ResizeBuffer(sortKeyLength_, 64, record.SortKey);
  record.SortKeyLength = sortKeyLength_;
  BuildSortKey(record.Data.data(), record.SortKey.data());
}

void TDataFile::BuildSortKey(const uint8_t* recordBytes, uint8_t* key) const {
  // Each field's value is copied into its own zeroed scratch, as the key routines
  // may upper-case it in place.
  std::vector<std::array<uint8_t, 256>>& scratch = sortScratch_;
  std::vector<uint8_t*>& values = sortValues_;
  for (size_t i = 0; i < sortFields_.size(); ++i) {
    values[i] = nullptr;
    const TFieldDescriptor& d = sortFields_[i];
    scratch[i].fill(0);
    if (d.IsAutoIncrement()) {
      // No null byte of its own: the value is the record identifier.
      std::memcpy(scratch[i].data(), recordBytes + kRecordOffIdentifier, 4);
      values[i] = scratch[i].data();
      continue;
    }
    if (recordBytes[d.Offset] == 0) continue;
    std::memcpy(scratch[i].data(), recordBytes + d.Offset + 1, d.PhysicalSize);
    values[i] = scratch[i].data();
  }
  BuildIndexKey(sortLayout_, values, GetU32(recordBytes + kRecordOffIdentifier), key);
}

int TDataFile::CompareSortKeys(const uint8_t* key1, const uint8_t* key2, bool includeIdentifier) const {
  const int length = includeIdentifier ? sortKeyLength_ : sortKeyLength_ - kRecordIdentifierKeySize;
  return CompareIndexKeys(sortLayout_, key1, key2, length);
}

}  // namespace korvel
