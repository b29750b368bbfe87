// The visible-record bitmap of a cursor without filters: the live slots of the table,
// within the key range when one is set. Record order always navigates through it.

#include <algorithm>
#include <cstring>
#include <span>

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
  if (CombineListedMembers()) return;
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

// A filter that keeps a few records of the table lists them (a filter on one key keeps
// one): the visible records are those of the list that every other set holds, found
// without passing over the words of the whole table three times (copy, AND, count),
// which at a few hundred thousand records costs more than the filter's own work. Only
// where every set covers the same records, as the combination word by word requires.
bool TDataCursor::CombineListedMembers() {
  const int32_t records = live_.RecordCount();
  const bool ranged = inRange_.RecordCount() > 0;
  if (ranged && inRange_.RecordCount() != records) return false;
  std::span<const int32_t> members;
  const TRecordsBitmap* listing = nullptr;
  for (const auto& filter : filters_) {
    if (!filter->Active()) continue;
    const TRecordsBitmap& kept = filter->Records();
    if (kept.RecordCount() != records) return false;
    if (listing == nullptr && kept.ListedMembers(members)) listing = &kept;
  }
  if (listing == nullptr) return false;
  visible_.SetRecordCount(records);
  visible_.ClearAll();
  int32_t count = 0;
  for (const int32_t slot : members) {
    if (!live_.HasRecord(slot) || (ranged && !inRange_.HasRecord(slot))) continue;
    const bool everywhere = std::all_of(filters_.begin(), filters_.end(), [&](const auto& filter) {
      return !filter->Active() || filter->Records().HasRecord(slot);
    });
    if (!everywhere) continue;
    visible_.IncludeRecord(slot);
    ++count;
  }
  visibleCount_ = count;
  return true;
}

}  // namespace korvel
