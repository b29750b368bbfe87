#include "engine/storage/TOpenBlobList.h"

#include <algorithm>
#include <limits>

namespace korvel {

int32_t TOpenBlobList::NextHandle() {
  // After the highest handle the numbers start again at 1, skipping any still open.
  do {
    lastHandle_ = lastHandle_ == std::numeric_limits<int32_t>::max() ? 1 : lastHandle_ + 1;
  } while (Find(lastHandle_) != nullptr);
  return lastHandle_;
}

int32_t TOpenBlobList::Add(std::unique_ptr<TBlobBuffer> buffer) {
  int32_t handle = NextHandle();
  entries_.push_back(Entry{handle, std::move(buffer)});
  return handle;
}

TBlobBuffer* TOpenBlobList::Find(int32_t handle) const {
  auto it = std::find_if(entries_.begin(), entries_.end(), [handle](const Entry& e) { return e.handle == handle; });
  return it == entries_.end() ? nullptr : it->buffer.get();
}

void TOpenBlobList::Remove(int32_t handle) {
  std::erase_if(entries_, [handle](const Entry& e) { return e.handle == handle; });
}

}  // namespace korvel
