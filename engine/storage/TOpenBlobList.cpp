#include "engine/storage/TOpenBlobList.h"

#include <algorithm>
#include <limits>

namespace korvel {

int32_t TOpenBlobList::NextHandle() {
  // After the highest handle the numbers start again at 1, skipping any still open.
  do {
    if (lastHandle_ == std::numeric_limits<int32_t>::max()) {
      lastHandle_ = 1;
      inHandleOrder_ = entries_.empty();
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
  const size_t count = entries_.size();
  if (!inHandleOrder_) {
    for (size_t i = 0; i < count; ++i) {
      if (entries_[i].handle == handle) return i;
    }
    return kNone;
  }
  if (count == 0 || handle < entries_.front().handle || handle > entries_.back().handle) return kNone;
  const size_t distance = static_cast<size_t>(int64_t{handle} - entries_.front().handle);
  if (distance < count && entries_[distance].handle == handle) return distance;
  const auto last = entries_.begin() + static_cast<ptrdiff_t>(std::min(distance, count - 1) + 1);
  const auto it = std::lower_bound(entries_.begin(), last, handle,
                                   [](const Entry& e, int32_t wanted) { return e.handle < wanted; });
  return it != last && it->handle == handle ? static_cast<size_t>(it - entries_.begin()) : kNone;
}

TBlobBuffer* TOpenBlobList::Find(int32_t handle) const {
  const size_t index = IndexOf(handle);
  return index == kNone ? nullptr : entries_[index].buffer.get();
}

void TOpenBlobList::Remove(int32_t handle) {
  if (const size_t index = IndexOf(handle); index != kNone) {
    const auto it = entries_.begin() + static_cast<ptrdiff_t>(index);
    std::unique_ptr<TBlobBuffer> buffer = std::move(it->buffer);
    entries_.erase(it);
    if (spares_.size() < kMaxSpares) spares_.push_back(std::move(buffer));
  }
  if (entries_.empty()) inHandleOrder_ = true;
}

std::unique_ptr<TBlobBuffer> TOpenBlobList::TakeSpare() {
  if (spares_.empty()) return nullptr;
  std::unique_ptr<TBlobBuffer> buffer = std::move(spares_.back());
  spares_.pop_back();
  buffer->Reset();
  return buffer;
}

}  // namespace korvel
