#include "engine/storage/TIndexPageCache.h"

#include <algorithm>

#include "engine/base/IndexKeys.h"

namespace korvel {

size_t TIndexPageCache::LowerBound(int32_t number) const {
  size_t low = 0;
  size_t high = sorted_.size();
  while (low < high) {
    size_t middle = (low + high) / 2;
    if (CompareBufferNumber(sorted_[middle]->Number, number) < 0) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low;
}

void TIndexPageCache::MoveToFront(TPage* page) {
  auto it = std::find(recent_.begin(), recent_.end(), page);
  if (it != recent_.end()) {
    if (it == recent_.begin()) return;
    recent_.erase(it);
  }
  recent_.insert(recent_.begin(), page);
}

TPage* TIndexPageCache::Find(int32_t number) {
  for (size_t i = 0; i < 2 && i < recent_.size(); ++i) {
    if (recent_[i]->Number == number) {
      MoveToFront(recent_[i]);
      return recent_.front();
    }
  }
  size_t at = LowerBound(number);
  if (at == sorted_.size() || sorted_[at]->Number != number) return nullptr;
  TPage* page = sorted_[at].get();
  MoveToFront(page);
  return page;
}

TPage* TIndexPageCache::Add(std::unique_ptr<TPage> page) {
  TPage* raw = page.get();
  sorted_.insert(sorted_.begin() + LowerBound(raw->Number), std::move(page));
  MoveToFront(raw);
  return raw;
}

std::unique_ptr<TPage> TIndexPageCache::Remove(TPage* page) {
  recent_.erase(std::find(recent_.begin(), recent_.end(), page));
  auto it = std::find_if(sorted_.begin(), sorted_.end(),
                         [&](const std::unique_ptr<TPage>& p) { return p.get() == page; });
  std::unique_ptr<TPage> owned = std::move(*it);
  sorted_.erase(it);
  return owned;
}

std::unique_ptr<TPage> TIndexPageCache::TakeLeastRecentClean() {
  for (auto it = recent_.rbegin(); it != recent_.rend(); ++it) {
    if (!(*it)->Dirty && (*it)->PinCount == 0) return Remove(*it);
  }
  return nullptr;
}

void TIndexPageCache::Trim(int keep, TPageStack& pool) {
  while (Count() > keep) {
    std::unique_ptr<TPage> page = TakeLeastRecentClean();
    if (!page) break;
    pool.Give(std::move(page));
  }
}

void TIndexPageCache::DropAll(TPageStack& pool) {
  for (auto& page : sorted_) pool.Give(std::move(page));
  sorted_.clear();
  recent_.clear();
}

void TIndexPageCache::CollectDirty(std::vector<TPage*>& pages) const {
  for (const auto& page : sorted_) {
    if (page->Dirty && page->PinCount == 0) pages.push_back(page.get());
  }
}

}  // namespace korvel
