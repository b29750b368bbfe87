#include "engine/storage/TTableCacheBudget.h"

#include <algorithm>

namespace korvel {

void TTableCacheBudget::Join(TTableCacheUser& user) {
  if (std::find(users_.begin(), users_.end(), &user) != users_.end()) return;
  const auto free = std::find(users_.begin(), users_.end(), nullptr);
  if (free != users_.end()) *free = &user;
}

void TTableCacheBudget::Leave(const TTableCacheUser& user) {
  for (TTableCacheUser*& joined : users_) {
    if (joined == &user) joined = nullptr;
  }
}

void TTableCacheBudget::TakeFromOthers(const TTableCacheUser& asking, size_t bytes) {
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
    if (!users_[oldest]->GiveUpOldestClean(asked)) exhausted[oldest] = true;
  }
}

size_t TTableCacheBudget::Limit() const {
  size_t limit = 0;
  for (const TTableCacheUser* user : users_) {
    if (user != nullptr) limit += user->BudgetShare();
  }
  return std::max(limit, kLeastBytes);
}

size_t TTableCacheBudget::Used() const {
  size_t used = 0;
  for (const TTableCacheUser* user : users_) {
    if (user != nullptr) used += user->CachedBytes();
  }
  return used;
}

}  // namespace korvel
