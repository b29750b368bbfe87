#pragma once
// Shared state of one change of a B-tree (internal to IndexTreeInsert / IndexTreeDelete):
// the pinned pages of the descent path, every page pinned on the way, and the highest
// level whose subtree counts the change has already made exact.

#include <array>
#include <cstdint>
#include <vector>

#include "engine/storage/IndexTree.h"
#include "engine/storage/TIndexPageStore.h"
#include "engine/storage/TIndexPath.h"

namespace korvel {

class TIndexTreeChange {
 public:
  TIndexTreeChange(TIndexPageStore& store, TIndexPath& path) : Store(store), Path(path) {}
  ~TIndexTreeChange();
  TIndexTreeChange(const TIndexTreeChange&) = delete;
  TIndexTreeChange& operator=(const TIndexTreeChange&) = delete;

  TIndexPageStore& Store;
  TIndexPath& Path;
  // The page of each level of the path, pinned for the whole change.
  std::array<TPage*, kMaxIndexLevels + 1> Pages{};
  int LeafLevel = 1;
  // Levels above this one still need their path entries' counts adjusted.
  int TopLevel = kMaxIndexLevels + 1;
  // Looks at every page a descent enters before the change relies on it (nullptr: none).
  const TDescentCheck* Check = nullptr;

  [[noreturn]] void RaiseCorrupt() const;
  // Fetches and pins page n for the rest of the change. Changes run under the table's
  // write lock, where the table cannot change under the cursor; a fetch that is told to
  // start again is simply repeated.
  TPage* Fetch(int32_t number);
  void Pin(TPage* page) {
    if (pinnedInPlace_ < pinned_.size()) {
      pinned_[pinnedInPlace_++] = page;
    } else {
      pinnedMore_.push_back(page);
    }
  }
  // Descends from the root to the leaf for `key`, filling the path and Pages.
  void Descend(const uint8_t* key, bool forDelete);
  // Descends from the root along the last entry of every page to the last leaf entry.
  void DescendToLast();
  // Descends along the trail's pages and entries: false, with the path left for a
  // fresh descent, when a page does not link the next one or the leaf's entry is not
  // `key`.
  bool DescendAlong(const TIndexTrail& trail, const uint8_t* key);
  // Copies the first key of the page at `level` into its ancestors while the path runs
  // through their first entries.
  void PropagateFirstKey(int level);
  // Adds `delta` to the path entry's count at every level above TopLevel.
  void AdjustCountsAboveTop(int32_t delta);
  void MarkExactFrom(int level) {
    if (level < TopLevel) TopLevel = level;
  }

 private:
  // Descends from the root, `choose` giving the entry of each page to follow (and,
  // on the leaf, the path position).
  template <typename Choose>
  void DescendChoosing(const Choose& choose);
  // Fetch for the page of `level` on a descent: Check sees it before anything else does.
  TPage* FetchOnDescent(int32_t number, int level);

  // The pages pinned, in order: those of a usual path and its neighbours in place (a
  // change is made for every key inserted), any more after them.
  std::array<TPage*, 16> pinned_{};
  size_t pinnedInPlace_ = 0;
  std::vector<TPage*> pinnedMore_;
};

}  // namespace korvel
