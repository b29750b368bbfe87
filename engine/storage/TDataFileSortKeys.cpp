// TDataFile: the sort keys of the table sort. A sort key has the layout of a
// non-unique index key over the sort fields (each field with its own descending flag,
// no index-wide flag), so that it is compared by the index key routines; it is built
// straight from the record image (TRecordKeyBuilder).

#include "engine/storage/TDataFile.h"

namespace korvel {

void TDataFile::SetSortFields(const std::vector<TFieldDescriptor>& fields, bool caseInsensitive) {
  // A statement sorts its result by the same fields run after run: what was worked out
  // for them stays from one sort to the next.
  if (SortFieldsAreSet(fields, caseInsensitive)) return;
  sortFields_ = fields;
  sortFieldsSet_ = true;
  sortCaseInsensitive_ = caseInsensitive;
  sortLayout_ = IndexKeyLayout();
  for (const TFieldDescriptor& d : sortFields_) sortLayout_.fields.push_back({d.KeyShape(), d.Descending != 0});
  sortLayout_.unique = false;
  sortLayout_.descending = false;
  sortLayout_.caseInsensitive = caseInsensitive;
  sortLayout_.languageId = header_.LanguageId;
  sortLayout_.sortId = header_.SortId;
  sortKeyLength_ = static_cast<uint16_t>(IndexKeyLength(sortLayout_));
  sortKeys_ = TRecordKeyBuilder(sortLayout_, sortFields_);
}

// Only what the layout and the key builder take from a field counts.
bool TDataFile::SortFieldsAreSet(const std::vector<TFieldDescriptor>& fields, bool caseInsensitive) const {
  if (!sortFieldsSet_ || caseInsensitive != sortCaseInsensitive_ || fields.size() != sortFields_.size() ||
      header_.LanguageId != sortLayout_.languageId || header_.SortId != sortLayout_.sortId) {
    return false;
  }
  for (size_t i = 0; i < fields.size(); ++i) {
    const TFieldDescriptor& a = fields[i];
    const TFieldDescriptor& b = sortFields_[i];
    if (!a.KeysAlike(b) || (a.Descending != 0) != (b.Descending != 0)) return false;
  }
  return true;
}

void TDataFile::BuildSortKeys() {
  sortKeyArea_.resize(sortList_.size() * sortKeyLength_);
  uint8_t* key = sortKeyArea_.data();
  for (TSortEntry& entry : sortList_) {
    BuildSortKey(entry.Record->Data.data(), key);
    entry.Key = key;
    key += sortKeyLength_;
  }
}

int TDataFile::CompareSortKeys(const uint8_t* key1, const uint8_t* key2, bool includeIdentifier) const {
  const int length = includeIdentifier ? sortKeyLength_ : sortKeyLength_ - kRecordIdentifierKeySize;
  return CompareIndexKeys(sortLayout_, key1, key2, length);
}

}  // namespace korvel
