// Key search (GotoKey, Find), key ranges with their bounds, and the insertion and
// deletion of keys in the active index.

#include <algorithm>
#include <cstring>

#include "engine/base/EngineErrors.h"
#include "engine/storage/IndexTree.h"
#include "engine/storage/TDataCursor.h"
#include "engine/storage/TIndexFile.h"
#include "engine/storage/TIndexPagePin.h"

namespace korvel {

// --- Searching a key ---

// Descends from the root to the leaf entry for the key: the first entry not below it
// (the last entry of the index when every key is below), and whether it is equal.
bool TDataCursor::DescendToKey(const uint8_t* key, TLeafWalk& walk, bool& equal) {
  const auto search = [&](const TPage& page, int64_t& total) {
    bool found = false;
    return page.FindCounted(key, page.IsLeaf(), files_, total, found);
  };
  bool empty = false;
  if (!Descend(search, walk, empty)) return false;
  equal = !empty && index_.CompareKeys(walk.Leaf.Key(walk.Entry), key) == 0;
  return true;
}

bool TDataCursor::GotoKey(const uint8_t* key, bool nearest, bool restore) {
  const bool wasBeginning = atBeginning_, wasEnd = atEnd_;
  bool found = false;
  while (!GotoKeyOnce(key, nearest, found)) {
  }
  if (restore) RestoreEdgeFlags(wasBeginning, wasEnd);
  return found;
}

bool TDataCursor::GotoKeyOnce(const uint8_t* key, bool nearest, bool& found) {
  found = false;
  if (ViewEmpty()) {
    ClearPosition();
    return true;
  }
  if (rangeActive_) {
    if (index_.CompareKeys(key, rangeStart_.data()) < 0) {
      MoveToFirst();
      return true;
    }
    if (index_.CompareKeys(key, rangeEnd_.data()) > 0) {
      MoveToLast();
      return true;
    }
  }
  TLeafWalk walk;
  bool equal = false;
  if (!DescendToKey(key, walk, equal)) return false;
  if (walk.Leaf.Count == 0) {
    ClearPosition();
    return true;
  }
  if (equal && walk.Visible(*this)) {
    StoreWalk(walk);
    atBeginning_ = atEnd_ = false;
    found = true;
    return true;
  }
  if (!nearest) return true;
  bool pastEnd = false;
  if (index_.CompareKeys(walk.Leaf.Key(walk.Entry), key) < 0) {
    // Every key of that leaf is below the search key: the next leaf starts above it.
    bool moved = false;
    if (!walk.Step(*this, true, moved)) return false;
    pastEnd = !moved;
  }
  if (!pastEnd) {
    bool visible = true;
    if (!SettleOnVisible(walk, visible, pastEnd)) return false;
    if (!visible) {
      ClearPosition();
      return true;
    }
  }
  if (walk.BeyondRange(*this, true)) pastEnd = true;
  StoreWalk(walk);
  atBeginning_ = false;
  atEnd_ = pastEnd;
  return true;
}

void TDataCursor::RestoreEdgeFlags(bool wasBeginning, bool wasEnd) {
  if (wasBeginning) {
    Skip(-1);
    if (!atBeginning_) Skip(1);
  } else {
    atBeginning_ = false;
  }
  if (wasEnd) {
    Skip(1);
    if (!atEnd_) Skip(-1);
  } else {
    atEnd_ = false;
  }
}

bool TDataCursor::Find(bool keysGiven, const uint8_t* data, uint8_t* result, uint8_t partialLength, bool nearest,
                       int fieldCount) {
  if (IsRecordOrder()) return false;
  bool found = false;
  WhileReading([&] {
    if (data == nullptr) return;
    std::vector<uint8_t> key(kKeyBufferSize, 0);
    if (keysGiven) {
      std::memcpy(key.data(), data, index_.KeySize);
    } else {
      index_.BuildKey(data, key.data());
    }
    const int keyFields = index_.KeyFieldCount;
    if ((fieldCount > 0 && fieldCount < keyFields) || !index_.Unique || (fieldCount == 0 && partialLength > 0)) {
      // A prefix: the search lands on the first key that starts with it.
      if (!index_.Unique && fieldCount == 0 && partialLength == 0) fieldCount = keyFields;
      const int length = index_.SignificantLength(fieldCount, partialLength);
      if (index_.Descending) {
        index_.PadKeyHigh(key.data(), length);
      } else {
        index_.PadKeyLow(key.data(), length);
      }
      GotoKey(key.data(), true, false);
      found = !ViewEmpty() && !atEnd_ && entry_ >= 1 && entry_ <= page_.Count &&
              index_.CompareKeys(page_.Key(entry_), key.data(), length) == 0;
    } else {
      found = GotoKey(key.data(), nearest, false);
    }
    if (atEnd_) MoveToLast();
    ReadCurrent(1);
    if (result != nullptr) std::memcpy(result, record_.data(), recordBufferSize_);
  });
  return found;
}

// --- Ranges ---

// A bound of the range: the given key, or the key built from a record buffer; when it
// names fewer fields than the index has (or the index is not unique) the rest is padded
// so that every key with that prefix lies inside. No bound: the lowest (highest) key.
void TDataCursor::StoreRangeKey(bool keysGiven, const uint8_t* data, int count, bool high,
                                std::vector<uint8_t>& target) {
  target.assign(kKeyBufferSize, 0);
  if (data == nullptr) {
    if (high) {
      index_.PadKeyHigh(target.data(), 0);
    } else {
      index_.PadKeyLow(target.data(), 0);
    }
    return;
  }
  if (keysGiven) {
    std::memcpy(target.data(), data, index_.KeySize);
  } else {
    index_.BuildKey(data, target.data());
  }
  if ((count > 0 && count < index_.KeyFieldCount) || !index_.Unique) {
    if (!index_.Unique && count == 0) count = index_.KeyFieldCount;
    const int length = index_.SignificantLength(count, 0);
    if (high) {
      index_.PadKeyHigh(target.data(), length);
    } else {
      index_.PadKeyLow(target.data(), length);
    }
  }
}

void TDataCursor::SetRange(bool keysGiven, const uint8_t* start, int startCount, const uint8_t* end, int endCount) {
  if (IsRecordOrder()) return;
  WhileReading([&] {
    // The start of a descending index is its highest key in byte terms.
    StoreRangeKey(keysGiven, start, startCount, index_.Descending, rangeStart_);
    StoreRangeKey(keysGiven, end, endCount, !index_.Descending, rangeEnd_);
    rangeActive_ = true;
    RecomputeView();
    ResyncPosition();
  });
}

void TDataCursor::ResetRange() {
  if (IsRecordOrder()) return;
  WhileReading([&] {
    ClearRange();
    RecomputeView();
    ResyncPosition();
  });
}

void TDataCursor::ClearRange() {
  rangeStart_.assign(kKeyBufferSize, 0x00);
  rangeEnd_.assign(kKeyBufferSize, 0xFF);
  rangeFirst_ = 1;
  rangeLast_ = GetTableRecordCount();
  rangeActive_ = false;
}

void TDataCursor::ComputeRangeBounds() {
  if (rangeGuard_ || bitmapGuard_) return;
  rangeGuard_ = true;
  try {
    while (!RangeBoundsOnce()) {
    }
  } catch (...) {
    rangeGuard_ = false;
    throw;
  }
  rangeGuard_ = false;
}

bool TDataCursor::RangeBoundsOnce() {
  if (IsRecordOrder() || !rangeActive_) {
    rangeFirst_ = 1;
    rangeLast_ = GetTableRecordCount();
    return true;
  }
  rangeFirst_ = rangeLast_ = 0;
  if (index_.CompareKeys(rangeStart_.data(), rangeEnd_.data()) > 0) return true;
  int32_t first = 0, last = 0;
  if (!CountedBound(rangeStart_.data(), true, first)) return false;
  if (!CountedBound(rangeEnd_.data(), false, last)) return false;
  if (first > 0 && last >= first) {
    rangeFirst_ = first;
    rangeLast_ = last;
  }
  return true;
}

// The sequence number of the first entry not below the key (lower) or of the last
// entry not above it (upper); 0 when there is none.
bool TDataCursor::CountedBound(const uint8_t* key, bool lower, int32_t& sequence) {
  sequence = 0;
  const auto search = [&](const TPage& page, int64_t& total) {
    return lower ? page.FindLowerBound(key, files_, total) : page.FindUpperBound(key, files_, total);
  };
  TLeafWalk walk;
  bool empty = false;
  if (!Descend(search, walk, empty)) return false;
  if (empty) return true;
  const int order = index_.CompareKeys(walk.Leaf.Key(walk.Entry), key);
  if (lower ? order < 0 : order > 0) {
    bool moved = false;
    if (!walk.Step(*this, lower, moved)) return false;
    if (!moved) return true;
    const int next = index_.CompareKeys(walk.Leaf.Key(walk.Entry), key);
    if (lower ? next < 0 : next > 0) return true;
  }
  sequence = walk.Position;
  return true;
}

// --- Keys of the active index ---

bool TDataCursor::KeyExistsOnce(const uint8_t* key, bool& exists) {
  const auto search = [&](const TPage& page, int64_t&) {
    bool found = false;
    return page.FindExact(key, files_, found);
  };
  TLeafWalk walk;
  bool empty = false;
  if (!Descend(search, walk, empty)) return false;
  exists = !empty && index_.CompareKeys(walk.Leaf.Key(walk.Entry), key) == 0;
  return true;
}

bool TDataCursor::KeyExists(const uint8_t* key) {
  bool exists = false;
  while (!KeyExistsOnce(key, exists)) {
  }
  return exists;
}

bool TDataCursor::IsDuplicateKey(const uint8_t* key) {
  const bool checked = index_.Unique || index_.Number == kDeletedSlotIndex || index_.Number == kTextSearchIndex;
  return checked && KeyExists(key);
}

void TDataCursor::RaiseDuplicateKey() const { RaiseIndex(KORVEL_KEYVIOL, index_.Name); }

void TDataCursor::InsertKey(const uint8_t* key, int32_t record) {
  TCursorIndexPages pages(IndexFile(), files_);
  korvel::InsertKey(pages, path_, key, record);
}

void TDataCursor::DeleteKey(const uint8_t* key) {
  if (IndexFile().Header.RootPage(index_.Number) == 0) RaiseIndex(KORVEL_INDEXCORRUPT, index_.Name);
  TCursorIndexPages pages(IndexFile(), files_);
  korvel::DeleteKey(pages, path_, key);
}

void TDataCursor::DeleteExistingKey(const uint8_t* key) {
  if (!KeyExists(key)) RaiseIndex(KORVEL_INDEXCORRUPT, index_.Name);
  DeleteKey(key);
}

void TDataCursor::ReplaceKey(const uint8_t* oldKey, const uint8_t* newKey, int32_t record) {
  if (!KeyExists(oldKey)) RaiseIndex(KORVEL_INDEXCORRUPT, index_.Name);
  DeleteKey(oldKey);
  InsertKey(newKey, record);
}

std::vector<uint8_t> TDataCursor::GetCurrentKey() const {
  std::vector<uint8_t> key(index_.KeySize, 0);
  if (entry_ >= 1 && entry_ <= page_.Count) std::memcpy(key.data(), page_.Key(entry_), index_.KeySize);
  return key;
}

// --- Keeping the position when the view changes ---

void TDataCursor::ResyncPosition() {
  if (IsRecordOrder()) {
    NearestVisibleSlot();
    if (physicalRecordNo_ != 0) position_ = visible_.CountBefore(physicalRecordNo_) + 1;
  } else {
    std::vector<uint8_t> key(kKeyBufferSize, 0);
    if (index_.Number == kDeletedSlotIndex) {
      TCursorIndex::BuildDeletedKey(record_.data(), key.data());
    } else if (index_.Number == kTextSearchIndex) {
      key = GetCurrentKey();
      key.resize(kKeyBufferSize, 0);
    } else {
      index_.BuildKey(record_.data(), key.data());
    }
    GotoKey(key.data(), true, true);
  }
  ReadCurrent(1);
}

void TDataCursor::RecomputeView() {
  ComputeRangeBounds();
  if (bitmapNavigation_) RebuildBitmaps();
}

}  // namespace korvel
