/*
 * Keeps the shared byte total in step with the pages entering and leaving one index's cache. A
 * page is counted once it is in, and set back to zero before the caller or the pool gets it.
 * Recency and lookup are left to the numbered cache.
 */
#include "engine/storage/TIndexPageCache.h"

namespace korvel {

TPage* TIndexPageCache::Find(int32_t number) { return pages_.Use(number); }

TPage* TIndexPageCache::Add(std::unique_ptr<TPage> page) {
  TPage* added = pages_.Insert(std::move(page));
  if (added != nullptr) CountAt(*added, added->MemoryBytes());
  return added;
}

std::unique_ptr<TPage> TIndexPageCache::TakeLeastRecentClean() {
  TPage* page = pages_.LeastRecentlyUsedClean();
  if (page == nullptr) return nullptr;
  // The unsigned difference wraps, which subtracts: a total of 300 and a page counted at 100 leave
  // 200.
  CountAt(*page, 0);
  return pages_.Remove(page);
}

std::unique_ptr<TPage> TIndexPageCache::TakeLeastRecentCleanUsedBefore(uint64_t usedBefore) {
  TPage* page = pages_.LeastRecentlyUsedClean();
  // The bound is exclusive: with usedBefore 10, a page last used at 9 goes, one used at 10 stays.
  if (page == nullptr || pages_.UsedAt(page) >= usedBefore) return nullptr;
  CountAt(*page, 0);
  return pages_.Remove(page);
}

void TIndexPageCache::Trim(int keep, TPageStack& pool) {
  while (Count() > keep) {
    std::unique_ptr<TPage> page = TakeLeastRecentClean();
    // Only dirty or pinned pages are left, so the count may stay above keep.
    if (!page) break;
    pool.Push(std::move(page));
  }
}

// An empty cache is left as it is: emptying a small table drops every index slot's
// cache, most of them empty.
void TIndexPageCache::DropAll(TPageStack& pool) {
  if (Count() == 0) return;
  pages_.TakeAllInPlace([&](std::unique_ptr<TPage> page) {
    CountAt(*page, 0);
    pool.Push(std::move(page));
  });
}

void TIndexPageCache::CollectDirty(std::vector<TPage*>& pages) {
  pages_.CollectDirty(pages, [](const TPage&) { return true; });
}

}  // namespace korvel
