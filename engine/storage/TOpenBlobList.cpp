/*
 * Keeps open blob buffers under integer handles, in one array that stays sorted by handle until
 * the numbering wraps. Look-ups and removals go through IndexOf, whose result counts from first_,
 * where the live entries begin. Remove empties a buffer and parks it for TakeSpare while there is
 * room for spares.
 */
#include "engine/storage/TOpenBlobList.h"

#include <algorithm>
#include <limits>

namespace korvel {

int32_t TOpenBlobList::NextHandle() {
  // After the highest handle the numbers start again at 1, skipping any still open.
  do {
    if (lastHandle_ == std::numeric_limits<int32_t>::max()) {
      lastHandle_ = 1;
      // Handles given from here on are lower than those still open, so the array is no longer
      // sorted and IndexOf scans it until Remove empties the list.
      inHandleOrder_ = Count() == 0;
    } else {
      ++lastHandle_;
    }
  } while (Find(lastHandle_) != nullptr);
  return lastHandle_;
}

int32_t TOpenBlobList::Add(std::unique_ptr<TBlobBuffer> buffer) {
  int32_t handle = NextHandle();
  entries_.push_back(Entry{handle, std::move(buffer)});
  return handle;
}

size_t TOpenBlobList::IndexOf(int32_t handle) const {
  const size_t count = Count();
  const Entry* const live = entries_.data() + first_;
  if (!inHandleOrder_) {
    for (size_t i = 0; i < count; ++i) {
      if (live[i].handle == handle) return i;
    }
    return kNone;
  }
  if (count == 0 || handle < live[0].handle || handle > live[count - 1].handle) return kNone;
  // Sorted handles without duplicates put an entry at most this far from the first. With 5, 6, 8,
  // 9 open, 8 gives distance 3, which holds 9; the binary search then finds it at 2.
  const size_t distance = static_cast<size_t>(int64_t{handle} - live[0].handle);
  if (distance < count && live[distance].handle == handle) return distance;
  const Entry* const last = live + std::min(distance, count - 1) + 1;
  const Entry* const it =
      std::lower_bound(live, last, handle, [](const Entry& e, int32_t wanted) { return e.handle < wanted; });
  return it != last && it->handle == handle ? static_cast<size_t>(it - live) : kNone;
}

TBlobBuffer* TOpenBlobList::Find(int32_t handle) const {
  const size_t index = IndexOf(handle);
  return index == kNone ? nullptr : entries_[first_ + index].buffer.get();
}

void TOpenBlobList::Remove(int32_t handle) {
  if (const size_t index = IndexOf(handle); index != kNone) {
    std::unique_ptr<TBlobBuffer> buffer = std::move(entries_[first_ + index].buffer);
    if (index == 0) {
      ++first_;  // the oldest entry: the others stay where they are
    } else {
      entries_.erase(entries_.begin() + static_cast<ptrdiff_t>(first_ + index));
    }
    // Emptied as it is parked: a freed value's memory goes now, not when a later blob
    // happens to take this spare.
    if (spares_.size() < kMaxSpares) {
      buffer->Reset();
      spares_.push_back(std::move(buffer));
    }
  }
  if (first_ == entries_.size()) {
    entries_.clear();
    first_ = 0;
    inHandleOrder_ = true;
  } else if (first_ >= kMaxSpares && first_ * 2 >= entries_.size()) {
    // At least half the array is dead here, so no more entries move than are dropped: with first_
    // at 100 of 200, 100 move.
    entries_.erase(entries_.begin(), entries_.begin() + static_cast<ptrdiff_t>(first_));
    first_ = 0;
  }
}

// Hands out the spare parked last, or nullptr when there is none.
std::unique_ptr<TBlobBuffer> TOpenBlobList::TakeSpare() {
  if (spares_.empty()) return nullptr;
  std::unique_ptr<TBlobBuffer> buffer = std::move(spares_.back());
  spares_.pop_back();
  return buffer;
}

}  // namespace korvel
