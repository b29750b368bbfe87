#include "engine/storage/TTableCacheBudget.h"

#include <algorithm>

namespace korvel {

void TTableCacheBudget::Join(const TTableCacheUser& user) {
  if (std::find(users_.begin(), users_.end(), &user) != users_.end()) return;
  const auto free = std::find(users_.begin(), users_.end(), nullptr);
  if (free != users_.end()) *free = &user;
}

void TTableCacheBudget::Leave(const TTableCacheUser& user) {
  std::replace(users_.begin(), users_.end(), &user, static_cast<const TTableCacheUser*>(nullptr));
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
