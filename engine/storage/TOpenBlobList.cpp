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

std::deque<TOpenBlobList::Entry>::const_iterator TOpenBlobList::Position(int32_t handle) const {
  if (!inHandleOrder_) {
    return std::find_if(entries_.begin(), entries_.end(), [handle](const Entry& e) { return e.handle == handle; });
  }
  const auto it = std::lower_bound(entries_.begin(), entries_.end(), handle,
                                   [](const Entry& e, int32_t wanted) { return e.handle < wanted; });
  return it != entries_.end() && it->handle == handle ? it : entries_.end();
}

TBlobBuffer* TOpenBlobList::Find(int32_t handle) const {
  const auto it = Position(handle);
  return it == entries_.end() ? nullptr : it->buffer.get();
}

void TOpenBlobList::Remove(int32_t handle) {
  const auto it = Position(handle);
  if (it != entries_.end()) entries_.erase(it);
  if (entries_.empty()) inHandleOrder_ = true;
}

}  // namespace korvel
