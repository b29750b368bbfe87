// The visible-record bitmap of a cursor without filters: the live slots of the table,
// within the key range when one is set. Record order always navigates through it.

#include <cstring>

#include "engine/storage/TDataCursor.h"
#include "engine/storage/TIndexFile.h"

namespace korvel {

void TDataCursor::WithIndex(uint8_t number, const std::function<void()>& work) {
  const TCursorIndex previous = index_;
  const std::vector<TFieldDescriptor> previousKeyFields = keyFieldDescs_;
  const bool navigation = bitmapNavigation_;
  const auto restore = [&] {
    index_ = previous;
    keyFieldDescs_ = previousKeyFields;
    bitmapNavigation_ = navigation;
  };
  try {
    SelectIndex(number);
    work();
  } catch (...) {
    restore();
    throw;
  }
  restore();
}

void TDataCursor::RebuildBitmaps() {
  if (bitmapGuard_ || !bitmapNavigation_) return;
  bitmapGuard_ = true;
  try {
    const int32_t slots = GetSlotCount();
    visible_.SetRecordCount(slots);
    if (slots == 0) {
      inRange_.SetRecordCount(0);
      live_.SetRecordCount(0);
    } else {
      inRange_.SetRecordCount(rangeActive_ && !IsRecordOrder() ? slots : 0);
      if (inRange_.RecordCount() > 0) CollectKeyRange(rangeStart_.data(), rangeEnd_.data(), inRange_);
      BuildLiveBitmap();
      EvaluateFilters(nullptr);
    }
  } catch (...) {
    bitmapGuard_ = false;
    throw;
  }
  bitmapGuard_ = false;
  CombineVisibleBitmap();
}

// The live slots: all of them when the table's record count says none is deleted,
// else every slot but the deleted ones, which the deleted-slot index lists last.
void TDataCursor::BuildLiveBitmap() {
  live_.SetRecordCount(visible_.RecordCount());
  if (GetTableRecordCount() == GetSlotCount()) {
    live_.SetAll();
    return;
  }
  WithIndex(kDeletedSlotIndex, [&] {
    uint8_t low[kDeletedKeySize] = {1, 0, 0, 0, 0};
    uint8_t high[kDeletedKeySize] = {1, 0xFF, 0xFF, 0xFF, 0xFF};
    CollectKeyRange(low, high, live_);
  });
  live_.Invert();
}

void TDataCursor::CombineVisibleBitmap() {
  if (bitmapGuard_ || !bitmapNavigation_) return;
  if (visible_.RecordCount() == 0) {
    visibleCount_ = 0;
    return;
  }
  visible_.Assign(live_);
  if (inRange_.RecordCount() > 0) visible_.AndWith(inRange_);
  for (const auto& filter : filters_) {
    if (filter->Active()) visible_.AndWith(filter->Records());
  }
  if (inRange_.RecordCount() > 0 || HasActiveFilter()) {
    visibleCount_ = visible_.CountRecords();
  } else {
    visibleCount_ = GetTableRecordCount();
  }
}

bool TDataCursor::CollectKeyRange(const uint8_t* low, const uint8_t* high, TRecordsBitmap& bitmap) {
  while (!CollectKeyRangeOnce(low, high, bitmap)) {
  }
  return true;
}

// Sets the bit of every record slot whose key lies between low and high.
bool TDataCursor::CollectKeyRangeOnce(const uint8_t* low, const uint8_t* high, TRecordsBitmap& bitmap) {
  bitmap.ClearAll();
  if (index_.CompareKeys(low, high) > 0) return true;
  const auto search = [&](const TPage& page, int64_t& total) { return page.FindLowerBound(low, files_, total); };
  TLeafWalk walk;
  bool empty = false;
  if (!Descend(search, walk, empty)) return false;
  if (empty) return true;
  if (index_.CompareKeys(walk.Leaf.Key(walk.Entry), low) < 0) {
    bool moved = false;
    if (!walk.Step(*this, true, moved)) return false;
    if (!moved) return true;
  }
  while (walk.Leaf.AddSlotsUpTo(walk.Entry, high, files_, bitmap)) {
    if (walk.Leaf.Next == 0) return true;
    walk.Entry = walk.Leaf.Count;
    bool moved = false;
    if (!walk.Step(*this, true, moved)) return false;
    if (!moved) return true;
  }
  return true;
}

}  // namespace korvel
