#pragma once
// TIndexPageCache: the cached pages of one index of an index file, by page number, in
// a most-recently-used chain, with a capacity that starts at the session's record
// buffer bytes div 8192 and grows by 4 only while every cached page is dirty or
// pinned. A pinned or dirty page is never given up.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/storage/TNumberedCache.h"
#include "engine/storage/TPage.h"
#include "engine/storage/TPageStack.h"
#include "engine/storage/TTransactionSpill.h"

namespace korvel {

struct TPageCacheTraits {
  static int32_t Number(const TPage& page) { return page.Number; }
  static bool Dirty(const TPage& page) { return page.Dirty; }
  static bool Pinned(const TPage& page) { return page.PinCount > 0; }
};

using TPageCache = TNumberedCache<TPage, TPageCacheTraits>;

class TIndexPageCache {
 public:
  // The capacity is kept signed: the session's budget is not checked, and a cache
  // whose capacity is not above zero is always full.
  int Capacity() const { return capacity_; }
  void SetCapacity(int capacity) { capacity_ = capacity; }
  int Count() const { return static_cast<int>(pages_.Count()); }
  // Exchanges the pages and capacities of two caches (of one file: they count their
  // pages in the same total).
  void Swap(TIndexPageCache& other) {
    pages_.Swap(other.pages_);
    std::swap(capacity_, other.capacity_);
  }
  // Where the cache adds the bytes its pages take in memory (TPage::MemoryBytes, as
  // last measured): a total that the file's caches share.
  void ShareByteTotal(size_t* total) { total_ = total; }
  // Measures a cached page again: its entry area grows and shrinks with its entries.
  void Remeasure(TPage& page) {
    if (page.CountedBytes != 0) CountAt(page, page.MemoryBytes());
  }
  bool Full() const { return Count() >= capacity_; }
  // The index file's caches number their pages' uses by one clock, so that the oldest
  // page of all its indexes can be found.
  void ShareClock(uint64_t* clock) { pages_.ShareClock(clock); }
  uint64_t OldestUse() const { return pages_.OldestUse(); }

  // The cached page n, which becomes the most recent; nullptr when it is not cached.
  TPage* Find(int32_t number);
  // The same, its place in the chain kept.
  TPage* Peek(int32_t number) const { return pages_.Find(number); }
  // Adds a page as the most recent; nullptr (the page destroyed) when its number is
  // cached already.
  TPage* Add(std::unique_ptr<TPage> page);
  // The least recently used page that is neither dirty nor pinned, taken out of the
  // cache; nil when every page is dirty or pinned.
  std::unique_ptr<TPage> TakeLeastRecentClean();
  // The same, only when that page was last used before `usedBefore` (by the cache's
  // clock); nil otherwise.
  std::unique_ptr<TPage> TakeLeastRecentCleanUsedBefore(uint64_t usedBefore);
  // Gives clean unpinned pages, least recent first, back to the pool while more than
  // `keep` pages are cached.
  void Trim(int keep, TPageStack& pool);
  // Forgets every page (nothing is written), returning the objects to the pool.
  void DropAll(TPageStack& pool);
  // Appends the dirty pages that nobody pins, in no particular order (the writer sorts
  // them into runs). Only pages used since the last collection can have become dirty,
  // so only those are looked at.
  void CollectDirty(std::vector<TPage*>& pages);
  // A transaction's cache past its bound: up to a batch of the least recently used
  // dirty, unpinned pages go to the spill as the images `save` makes of them, their
  // objects to the pool. False when none could go.
  template <typename Save>
  bool SpillOldest(TTransactionSpill& spill, TPageStack& pool, Save save) {
    std::vector<std::unique_ptr<TPage>> spilled = korvel::SpillOldest(pages_, spill, kJournalIndex, kIndexPageSize, save);
    for (std::unique_ptr<TPage>& page : spilled) {
      CountAt(*page, 0);
      pool.Push(std::move(page));
    }
    return !spilled.empty();
  }
  // Every cached page in page order.
  std::vector<TPage*> Pages() const { return pages_.InNumberOrder(); }

 private:
  // Counts the page at `bytes` from now on (0: no longer counted).
  void CountAt(TPage& page, size_t bytes) {
    if (total_ != nullptr) *total_ += bytes - page.CountedBytes;
    page.CountedBytes = bytes;
  }

  TPageCache pages_;
  int capacity_ = 2;
  size_t* total_ = nullptr;
};

}  // namespace korvel
