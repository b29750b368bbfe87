#pragma once
// TIndexPageCache: the cached pages of one index of an index file: a list sorted by
// page number, found by bisection, and a most-recently-used chain through the same
// pages (front = most recent), with a capacity that starts at the session's record
// buffer bytes div 8192 and grows by 4 only while every cached page is dirty or
// pinned. A pinned or dirty page is never given up.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/storage/TPage.h"
#include "engine/storage/TPageStack.h"

namespace korvel {

class TIndexPageCache {
 public:
  int Capacity() const { return capacity_; }
  void SetCapacity(int capacity) { capacity_ = capacity; }
  int Count() const { return static_cast<int>(sorted_.size()); }
  bool Full() const { return Count() >= capacity_; }

  // Looks at the two most recent pages, then bisects; a hit becomes the most recent.
  TPage* Find(int32_t number);
  // Adds a page at its place in the sorted list and at the front of the chain.
  TPage* Add(std::unique_ptr<TPage> page);
  // The least recently used page that is neither dirty nor pinned, taken out of the
  // cache; nil when every page is dirty or pinned.
  std::unique_ptr<TPage> TakeLeastRecentClean();
  // Gives clean unpinned pages, least recent first, back to the pool while more than
  // `keep` pages are cached.
  void Trim(int keep, TPageStack& pool);
  // Forgets every page (nothing is written), returning the objects to the pool.
  void DropAll(TPageStack& pool);
  // Dirty pages that nobody pins.
  void CollectDirty(std::vector<TPage*>& pages) const;
  const std::vector<std::unique_ptr<TPage>>& Pages() const { return sorted_; }

 private:
  size_t LowerBound(int32_t number) const;
  void MoveToFront(TPage* page);
  std::unique_ptr<TPage> Remove(TPage* page);

  std::vector<std::unique_ptr<TPage>> sorted_;
  std::vector<TPage*> recent_;  // front = most recent
  int capacity_ = 2;
};

}  // namespace korvel
