// Key search (GotoKey, Find), key ranges with their bounds, and the insertion and
// deletion of keys in the active index.

#include <algorithm>
#include <cstring>

#include "engine/base/EngineErrors.h"
#include "engine/storage/TDataCursor.h"
#include "engine/storage/TIndexFile.h"

namespace korvel {

// --- Searching a key ---

// Descends from the root to the leaf entry for the key: the first entry not below it
// (the last entry of the index when every key is below), and whether it is equal.
bool TDataCursor::DescendToKey(const uint8_t* key, TLeafWalk& walk, bool& equal) {
  const auto search = [&](const TPage& page, int64_t& total) {
    bool found = false;
    return page.FindCounted(key, page.IsLeaf(), Active(), total, found);
  };
  bool empty = false;
  if (!DescendAimed({key}, search, walk, empty)) return false;
  equal = !empty && Active().CompareKeys(walk.Leaf.Key(walk.Entry), key) == 0;
  return true;
}

// No record before the filters' bound is visible: the nearest visible record to a key
// below it lies from the bound's first entry on, where the walk from the key would go
// down again. Descends there at once when the index has such an entry (`equal` false:
// the key's own entry is not visible); else as DescendToKey.
bool TDataCursor::DescendNearKey(const uint8_t* key, bool nearest, TLeafWalk& walk, bool& equal) {
  const uint8_t* low = filterBound_.Low.data();
  if (nearest && FilterBounded() && Active().CompareKeys(key, low) < 0) {
    if (!DescendToKey(low, walk, equal)) return false;
    if (walk.Leaf.Count > 0 && Active().CompareKeys(walk.Leaf.Key(walk.Entry), low) >= 0) {
      equal = false;
      return true;
    }
  }
  return DescendToKey(key, walk, equal);
}

bool TDataCursor::GotoKey(const uint8_t* key, bool nearest, bool restore) {
  const bool wasBeginning = atBeginning_, wasEnd = atEnd_;
  bool found = false;
  while (!GotoKeyOnce(key, nearest, found)) {
  }
  // A search that left no current record (the view is empty, or nothing in it is
  // visible) keeps that state: restoring the edge flags would clear both and leave the
  // cursor "on" a record that does not exist.
  const bool positioned = !(atBeginning_ && atEnd_);
  if (restore && positioned) RestoreEdgeFlags(wasBeginning, wasEnd);
  return found;
}

bool TDataCursor::GotoKeyOnce(const uint8_t* key, bool nearest, bool& found) {
  found = false;
  if (ViewEmpty()) {
    ClearPosition();
    return true;
  }
  if (rangeActive_) {
    if (Active().CompareKeys(key, rangeStart_.data()) < 0) {
      MoveToFirst();
      return true;
    }
    if (Active().CompareKeys(key, rangeEnd_.data()) > 0) {
      MoveToLast();
      return true;
    }
  }
  if (StandsOnVisibleEntryOf(key)) {
    atBeginning_ = atEnd_ = false;
    found = true;
    return true;
  }
  if (nearest && KeyBeyondFilterBound(key, true)) {
    StandPastLastVisible();
    return true;
  }
  TLeafWalk walk = NewWalk();
  bool equal = false;
  if (!DescendNearKey(key, nearest, walk, equal)) return false;
  if (walk.Leaf.Count == 0) {
    ClearPosition();
    return true;
  }
  if (equal && WalkVisible(walk)) {
    StoreWalk(walk);
    atBeginning_ = atEnd_ = false;
    found = true;
    return true;
  }
  if (!nearest) return true;
  bool pastEnd = false;
  if (Active().CompareKeys(walk.Leaf.Key(walk.Entry), key) < 0) {
    // Every key of that leaf is below the search key: the next leaf starts above it.
    bool moved = false;
    if (!StepWalk(walk, true, moved)) return false;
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
  if (WalkBeyondRange(walk, true)) pastEnd = true;
  StoreWalk(walk);
  atBeginning_ = false;
  atEnd_ = pastEnd;
  return true;
}

// Where the cursor stands on the key's entry, visible, in a copy of its leaf that holds
// what the cache holds, the search for the key ends there: the index holds each key
// once, so the descent would lead to this leaf and entry (DescendInCopiedLeaf), and
// copy the leaf again only to put it back. A filter dropped or switched off, or a
// view changed around the record the cursor stands on, keeps the cursor there so.
bool TDataCursor::StandsOnVisibleEntryOf(const uint8_t* key) const {
  return page_.Number != 0 && CopiedLeafAnswers(page_, leafCopiedAt_, entry_, {key}) &&
         Active().CompareKeys(page_.Key(entry_), key) == 0 &&
         (!bitmapNavigation_ || visible_.HasRecord(page_.Link(entry_))) && !KeyBeyondRange(key, true) &&
         !KeyBeyondRange(key, false);
}

// As the search ahead of the key ends: nothing visible after the key, so the walk back
// finds the last visible record, and the cursor stands on it at the view's end.
void TDataCursor::StandPastLastVisible() {
  MoveToLast();
  if (atBeginning_ && atEnd_) return;  // nothing visible
  atBeginning_ = false;
  atEnd_ = true;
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
  if (IsRemote()) return data != nullptr && FindRemote(keysGiven, data, result, partialLength, nearest, fieldCount);
  bool found = false;
  WhileReading([&] {
    if (data == nullptr) return;
    // On the stack: every look-up and every delete by key comes here.
    uint8_t key[kKeyBufferSize] = {};
    if (keysGiven) {
      std::memcpy(key, data, Active().Descriptor.KeyLength);
    } else {
      Active().BuildKey(data, key);
    }
    const int keyFields = Active().Descriptor.FieldCount;
    if ((fieldCount > 0 && fieldCount < keyFields) || !Active().Descriptor.Unique || (fieldCount == 0 && partialLength > 0)) {
      // A prefix: the search lands on the first key that starts with it.
      if (!Active().Descriptor.Unique && fieldCount == 0 && partialLength == 0) fieldCount = keyFields;
      const int length = Active().SignificantLength(fieldCount, partialLength);
      if (Active().Descriptor.Descending) {
        Active().PadKeyHigh(key, length);
      } else {
        Active().PadKeyLow(key, length);
      }
      GotoKey(key, true, false);
      found = !ViewEmpty() && !atEnd_ && entry_ >= 1 && entry_ <= page_.Count &&
              Active().CompareKeys(page_.Key(entry_), key, length) == 0;
    } else {
      found = GotoKey(key, nearest, false);
    }
    if (atEnd_) MoveToLast();
    ReadCurrent(1, false);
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
      Active().PadKeyHigh(target.data(), 0);
    } else {
      Active().PadKeyLow(target.data(), 0);
    }
    return;
  }
  if (keysGiven) {
    std::memcpy(target.data(), data, Active().Descriptor.KeyLength);
  } else {
    Active().BuildKey(data, target.data());
  }
  if ((count > 0 && count < Active().Descriptor.FieldCount) || !Active().Descriptor.Unique) {
    if (!Active().Descriptor.Unique && count == 0) count = Active().Descriptor.FieldCount;
    const int length = Active().SignificantLength(count, 0);
    if (high) {
      Active().PadKeyHigh(target.data(), length);
    } else {
      Active().PadKeyLow(target.data(), length);
    }
  }
}

void TDataCursor::SetRange(bool keysGiven, const uint8_t* start, int startCount, const uint8_t* end, int endCount) {
  if (IsRecordOrder()) return;
  if (IsRemote()) {
    SetRangeRemote(keysGiven, start, startCount, end, endCount);
    return;
  }
  WhileReading([&] {
    // The start of a descending index is its highest key in byte terms.
    StoreRangeKey(keysGiven, start, startCount, Active().Descriptor.Descending, rangeStart_);
    StoreRangeKey(keysGiven, end, endCount, !Active().Descriptor.Descending, rangeEnd_);
    rangeActive_ = true;
    RecomputeView();
    FindPlaceAgain();
    ReadRecordOfNewRange();
  });
}

void TDataCursor::ResetRange() {
  if (IsRecordOrder()) return;
  if (IsRemote()) {
    ResetRangeRemote();
    return;
  }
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
  rangeEdge_ = {};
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
  if (Active().CompareKeys(rangeStart_.data(), rangeEnd_.data()) > 0) return true;
  int32_t first = 0, last = 0;
  TIndexFile::TDescentRoom room(ActiveHandle().File(), ActiveHandle().Number());
  // The copy of the start's leaf is the spare of the next walk: the move to the range's
  // first record that usually follows ends inside it.
  TLeafWalk walk = NewWalk();
  const bool counted = ActiveHandle().CountedRange(files_, rangeStart_.data(), rangeEnd_.data(), first, last, walk);
  KeepAsSpare(walk);
  if (!counted) return false;
  if (first > 0 && last >= first) {
    rangeFirst_ = first;
    rangeLast_ = last;
  }
  return true;
}

// --- Keys of the active index ---

bool TDataCursor::KeyExists(const uint8_t* key) { return ActiveHandle().KeyExists(files_, key); }

bool TDataCursor::IsDuplicateKey(const uint8_t* key) { return ActiveHandle().IsDuplicate(files_, key); }

void TDataCursor::RaiseDuplicateKey() const { RaiseIndex(KORVEL_KEYVIOL, Active().Descriptor.Name); }

void TDataCursor::InsertKey(const uint8_t* key, int32_t record) { ActiveHandle().InsertKey(files_, key, record); }

void TDataCursor::DeleteKey(const uint8_t* key) { ActiveHandle().DeleteKey(files_, key); }

void TDataCursor::DeleteExistingKey(const uint8_t* key) { ActiveHandle().DeleteExistingKey(files_, key); }

void TDataCursor::ReplaceKey(const uint8_t* oldKey, const uint8_t* newKey, int32_t record) {
  ActiveHandle().ReplaceKey(files_, oldKey, newKey, record);
}

std::vector<uint8_t> TDataCursor::GetCurrentKey() const {
  std::vector<uint8_t> key(Active().Descriptor.KeyLength, 0);
  if (entry_ >= 1 && entry_ <= page_.Count) std::memcpy(key.data(), page_.Key(entry_), Active().Descriptor.KeyLength);
  return key;
}

// --- Keeping the position when the view changes ---

void TDataCursor::ResyncPosition() {
  FindPlaceAgain();
  ReadCurrent(1);
}

void TDataCursor::FindPlaceAgain() {
  if (IsRecordOrder()) {
    NearestVisibleSlot();
    if (physicalRecordNo_ != 0) position_ = visible_.CountBefore(physicalRecordNo_) + 1;
  } else {
    // On the stack: every filter switched on or off comes here.
    uint8_t key[kKeyBufferSize] = {};
    if (Active().Number == kDeletedIndex) {
      TCursorIndex::BuildDeletedKey(record_.data(), key);
    } else if (Active().Number == kTextIndex) {
      const std::vector<uint8_t> current = GetCurrentKey();
      std::memcpy(key, current.data(), std::min(current.size(), sizeof key));
    } else {
      Active().BuildKey(record_.data(), key);
    }
    GotoKey(key, true, true);
  }
}

void TDataCursor::RecomputeView() {
  ComputeRangeBounds();
  if (bitmapNavigation_) RebuildBitmaps();
}

}  // namespace korvel
