// The visible-record bitmap of a cursor without filters: the live slots of the table,
// within the key range when one is set. Record order always navigates through it.

#include <cstring>

#include "engine/storage/TDataCursor.h"
#include "engine/storage/TIndexFile.h"

namespace korvel {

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
      if (inRange_.RecordCount() > 0) {
        ActiveHandle().CollectKeyRange(files_, rangeStart_.data(), rangeEnd_.data(), inRange_);
      }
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
  if (deferredKeysFrom_ != 0) WhileWriting([this] { InsertDeferredDeletedKeys(); });
  const uint8_t low[kDeletedIndexKeyLength] = {1, 0, 0, 0, 0};
  const uint8_t high[kDeletedIndexKeyLength] = {1, 0xFF, 0xFF, 0xFF, 0xFF};
  Handle(kDeletedIndex).CollectKeyRange(files_, low, high, live_);
  live_.Invert();
}

void TDataCursor::CombineVisibleBitmap() {
  if (bitmapGuard_ || !bitmapNavigation_) return;
  UpdateFilterBound();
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

}  // namespace korvel
