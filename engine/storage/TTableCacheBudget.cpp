/*
 * Caches sit in a fixed array of kUsers slots where null marks a free one, and limits, sums and
 * evictions walk that array. The slots are bare pointers, so a user has to Leave before it is
 * destroyed.
 */
#include "engine/storage/TTableCacheBudget.h"

#include <algorithm>

namespace korvel {

void TTableCacheBudget::Join(TTableCacheUser& user, const int32_t* shareBytes, const bool* shareWhile) {
  // A second Join changes nothing: the share settings of the first stay until Leave.
  if (std::find(users_.begin(), users_.end(), &user) != users_.end()) return;
  const auto free = std::find(users_.begin(), users_.end(), nullptr);
  if (free == users_.end()) return;
  *free = &user;
  user.shareBytes_ = shareBytes;
  user.shareWhile_ = shareWhile;
}

void TTableCacheBudget::Leave(TTableCacheUser& user) {
  for (TTableCacheUser*& joined : users_) {
    if (joined == &user) {
      joined = nullptr;
      user.shareBytes_ = nullptr;
      user.shareWhile_ = nullptr;
    }
  }
}

size_t TTableCacheBudget::ReckonedUse() const {
  size_t used = 0;
  for (const TTableCacheUser* user : users_) {
    if (user != nullptr) used += user->CachedBytes();
  }
  return used;
}

void TTableCacheBudget::TakeFromOthers(const TTableCacheUser& asking, size_t bytes) {
  // This is the largest value when the asking file has nothing to give up, and then the others'
  // objects of any age qualify.
  const uint64_t asked = asking.OldestUse();
  std::array<bool, kUsers> exhausted{};
  while (Used() + bytes > Limit()) {
    size_t oldest = kUsers;
    for (size_t i = 0; i < kUsers; ++i) {
      const TTableCacheUser* user = users_[i];
      if (user == nullptr || user == &asking || exhausted[i] || user->OldestUse() >= asked) continue;
      if (oldest == kUsers || user->OldestUse() < users_[oldest]->OldestUse()) oldest = i;
    }
    if (oldest == kUsers) return;
    // Each pass either frees an object or rules one file out, so the loop ends even when the limit
    // cannot be met.
    if (!users_[oldest]->GiveUpOldestClean(asked)) exhausted[oldest] = true;
  }
}

}  // namespace korvel
