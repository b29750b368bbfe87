// Inserting a key into a B-tree.
//
// The insertion is prepared before anything changes: the leaf takes the entry, and if
// that makes splits necessary, every page they will need (one per splitting level, one
// more when the root splits) is allocated and every right neighbour whose link will
// change is fetched. If any of that fails (the file is full, a read fails) the leaf
// entry is taken out again and the reserved pages go back to the free list, so the
// tree is as it was. Only then do splits, first keys and the subtree counts of the
// path change, none of which can fail any more.

#include <algorithm>
#include <array>
#include <vector>

#include "engine/storage/IndexTree.h"
#include "engine/storage/IndexTreeChange.h"

namespace korvel {

namespace {

// The keys a leaf takes at once (TInsertion::AddToRun), kept by the caller that makes
// many insertions one after the other, so that their room is taken once, not once a leaf.
struct TRunBuffers {
  std::vector<TPage::TNewEntry> entries;
  std::vector<uint8_t> keys;
};

class TInsertion {
 public:
  TInsertion(TIndexPageStore& store, TIndexPath& path, TEdgeSplit edgeSplit, TRunBuffers* runBuffers = nullptr)
      : change_(store, path), edgeSplit_(edgeSplit), runBuffers_(runBuffers != nullptr ? *runBuffers : ownRun_) {
    run_.clear();
    runKeys_.clear();
  }

  // Inserts the key; with `unlessHeld`, an index that holds it already is left as it
  // is. False when that was so.
  bool Run(const uint8_t* key, int32_t slot, bool unlessHeld) {
    if (change_.Store.RootPage() == 0) {
      StartTree(key, slot);
      return true;
    }
    change_.Descend(key, false);
    return InsertInLeaf(key, slot, unlessHeld);
  }

  // Descends to the key's leaf for AddToRun: false, with nothing done, when the index is
  // empty; with `runs` false when the key goes before the leaf's first entry (its first
  // key changes: InsertOnPath takes it).
  bool DescendTo(const uint8_t* key, bool& runs) {
    if (change_.Store.RootPage() == 0) return false;
    change_.Descend(key, false);
    runs = change_.Path.Position[change_.LeafLevel] >= 1;
    return true;
  }

  // Takes the path of the insertion before this one, whose pages are given by number
  // from the root down, for a key below the bound that path's leaf has: false when the
  // key lies below the leaf's first key too (a full descent then finds its place).
  bool TakePath(const std::array<int32_t, kMaxIndexLevels + 1>& pages, int leafLevel, const uint8_t* key) {
    for (int level = 1; level <= leafLevel; ++level) change_.Pages[level] = change_.Fetch(pages[level]);
    change_.LeafLevel = leafLevel;
    const int position =
        change_.Pages[leafLevel]->FindForInsertFrom(key, change_.Path.Position[leafLevel], change_.Store.KeyOrder());
    if (position < 1) return false;
    change_.Path.Position[leafLevel] = position;
    return true;
  }

  // After TakePath: inserts the key as Run does.
  void InsertOnPath(const uint8_t* key, int32_t slot) { InsertInLeaf(key, slot, true); }

  // After TakePath for the first of them: takes keys that ascend into a run that
  // InsertRun puts into the leaf at once, each where it goes, moving the leaf's entries
  // once. The first key is known to belong to the leaf; a later one must lie below
  // `bound` (nullptr: the leaf is the last), the first key of the pages after the
  // leaf. False, nothing noted, when the key does not, or when the leaf could not take
  // it beside the run's keys without splitting (a compressed leaf reckons the bytes its
  // entries pack into, the run's keys and the entries after them changed): the tree
  // is then the one that inserting the keys one at a time makes. A key the leaf holds
  // is taken and passed over.
  bool AddToRun(const uint8_t* key, int32_t slot, const uint8_t* bound = nullptr) {
    TPage& leaf = *change_.Pages[change_.LeafLevel];
    const TKeyOrder& order = change_.Store.KeyOrder();
    const size_t keyLength = static_cast<size_t>(leaf.Format.KeyLength);
    int position = change_.Path.Position[change_.LeafLevel];
    if (lastPosition_ >= 1) {
      // Above the key taken last, which was not below the entry at its place: a key
      // below the entry after that place goes there too (most keys of a run do), and
      // is not held; it is below the bound too, as every entry of the leaf is.
      const bool beforeNext = lastPosition_ < leaf.Count && order.CompareKeys(key, leaf.Key(lastPosition_ + 1)) < 0;
      if (!beforeNext && bound != nullptr && order.CompareKeys(key, bound) >= 0) return false;
      const bool sameGap = beforeNext || lastPosition_ == leaf.Count;
      position = sameGap ? lastPosition_ : leaf.FindForInsertFrom(key, lastPosition_, order);
    }
    const bool afterLast = position == lastPosition_;
    lastPosition_ = position;
    if (!afterLast && order.CompareKeys(leaf.Key(position), key) == 0) {
      lastTaken_ = leaf.Key(position);  // held
      return true;
    }
    // The key's packing after the key before it in the leaf made: the entry at its
    // place, or the run's key before it in the same gap. InsertRun takes it as it is.
    TPage::TEntryPacking packing;
    if (leaf.IsCompressedLeaf()) {
      // The keys before it in the run, and the entries after the gaps they closed, have
      // been reckoned; the entry after this key's gap grows by at most the lead it
      // shares with the entry before it, and is reckoned exactly only when that matters.
      const bool sameGap = !run_.empty() && run_.back().after == position;
      const uint8_t* before = sameGap ? RunKey(run_.size() - 1) : leaf.Key(position);
      packing = leaf.PackingAfter(before, key);
      const int entry = packing.Size;
      int closed = closedGrowth_;
      if (!sameGap && !run_.empty()) closed += FollowerGrowth(leaf, run_.back().after, RunKey(run_.size() - 1));
      const int packed = leaf.PackedSize + closed + entriesGrowth_ + entry;
      const bool followed = position < leaf.Count;
      if (packed + (followed ? leaf.SharedLead(position + 1) : 0) > kPageEntryArea &&
          packed + FollowerGrowth(leaf, position, key) > kPageEntryArea) {
        return false;
      }
      closedGrowth_ = closed;
      entriesGrowth_ += entry;
    } else if (leaf.Count + static_cast<int>(run_.size()) + 1 > leaf.Capacity()) {
      return false;
    }
    runKeys_.insert(runKeys_.end(), key, key + keyLength);
    run_.push_back({position, nullptr, slot, packing});
    lastTaken_ = RunKey(run_.size() - 1);
    return true;
  }

  // After AddToRun gave true: the key it took (the run's copy, or the leaf's entry that
  // equals it), valid until the next AddToRun.
  const uint8_t* LastTaken() const { return lastTaken_; }

  // What the entry after position `after` of the leaf (if any) grows by when `key`
  // comes right before it.
  static int FollowerGrowth(const TPage& leaf, int after, const uint8_t* key) {
    if (after >= leaf.Count) return 0;
    return leaf.PackedSizeAfter(key, leaf.Key(after + 1)) - leaf.PackedEntrySize(after + 1);
  }

  // Puts the run's keys into the leaf.
  void InsertRun() {
    if (run_.empty()) return;
    const int leafLevel = change_.LeafLevel;
    TPage* leaf = change_.Pages[leafLevel];
    for (size_t i = 0; i < run_.size(); ++i) run_[i].key = RunKey(i);
    leaf->InsertEntries(run_.data(), static_cast<int>(run_.size()));
    if (leaf->IsOverfull()) change_.RaiseCorrupt();
    change_.Path.Position[leafLevel] = run_.back().after + static_cast<int>(run_.size());
    change_.MarkExactFrom(leafLevel);
    change_.AdjustCountsAboveTop(static_cast<int32_t>(run_.size()));
    change_.Path.Level = leafLevel;
  }

  // Whether the insertion split a page (the path it went along no longer leads to its
  // leaf), and the path's pages.
  bool Split() const { return split_; }
  const TIndexTreeChange& Change() const { return change_; }

 private:
  bool InsertInLeaf(const uint8_t* key, int32_t slot, bool unlessHeld) {
    int leafLevel = change_.LeafLevel;
    TPage* leaf = change_.Pages[leafLevel];
    // The descent ends on the last entry not above the key: an equal key, if any.
    const int last = change_.Path.Position[leafLevel];
    if (unlessHeld && last >= 1 && change_.Store.KeyOrder().CompareKeys(leaf->Key(last), key) == 0) return false;
    bool wasDirty = leaf->Dirty;
    int position = leaf->InsertEntry(change_.Path.Position[leafLevel], key);
    leaf->SetLink(position, slot);
    change_.Path.Position[leafLevel] = position;
    try {
      ReservePages();
    } catch (...) {
      leaf->RemoveEntry(position);
      leaf->Dirty = wasDirty;
      throw;
    }
    FinishInsert(leafLevel);
    change_.AdjustCountsAboveTop(+1);
    change_.Path.Level = leafLevel;
    return true;
  }

  // An empty index: the key becomes the only entry of a new root leaf.
  void StartTree(const uint8_t* key, int32_t slot) {
    split_ = true;
    TPage* root = Allocate();
    root->Type = kRootLeafPage;
    root->InsertEntry(0, key);
    root->SetLink(1, slot);
    root->ComputePackedSize();
    change_.Store.SetRootPage(root->Number);
  }

  TPage* Allocate() {
    TPage* page = nullptr;
    while (!change_.Store.AllocatePage(page)) {
    }
    change_.Pin(page);
    return page;
  }

  // Counts the levels that the insertion will split, from the leaf up, and takes the
  // pages and neighbours they need.
  void ReservePages() {
    int level = change_.LeafLevel;
    bool overfull = change_.Pages[level]->IsOverfull();
    int splitting = 0;
    bool rootSplits = false;
    while (overfull) {
      ++splitting;
      if (level == 1) {
        rootSplits = true;
        break;
      }
      --level;
      TPage* parent = change_.Pages[level];
      overfull = parent->Count + 1 > parent->Capacity();
    }
    try {
      for (int i = 0; i < splitting + (rootSplits ? 1 : 0); ++i) reserved_[reservedEnd_++] = Allocate();
      for (int l = change_.LeafLevel; l > change_.LeafLevel - splitting; --l) {
        int32_t next = change_.Pages[l]->Next;
        neighbours_[l] = next != 0 ? change_.Fetch(next) : nullptr;
      }
    } catch (...) {
      while (reservedEnd_ > reservedFirst_) change_.Store.FreePage(reserved_[--reservedEnd_]);
      throw;
    }
  }

  TPage* TakeReserved() { return reserved_[reservedFirst_++]; }

  // The page at `level` has just taken an entry at the path position: first keys,
  // then the split if it is overfull, continuing into the parent.
  void FinishInsert(int level) {
    TPage* page = change_.Pages[level];
    change_.PropagateFirstKey(level);
    if (!page->IsOverfull()) {
      change_.MarkExactFrom(level);
      return;
    }
    TPage* right = TakeReserved();
    split_ = true;
    Split(level, page, right);
    if (level == 1) {
      RaiseRoot(page, right);
      return;
    }
    TIndexPath& path = change_.Path;
    TPage* parent = change_.Pages[level - 1];
    int position = std::max(path.Position[level - 1], 1);
    parent->SetEntryCount(position, page->SubtreeCount());
    position = parent->InsertEntry(position, right->Key(1));
    parent->SetLink(position, right->Number);
    parent->SetEntryCount(position, right->SubtreeCount());
    path.Position[level - 1] = position;
    FinishInsert(level - 1);
  }

  // The old page keeps its first Count - Count div 2 entries, the new right neighbour
  // the rest (or, splitting at the edge, the new last entry alone: the page was not
  // overfull without it); a compressed leaf then moves entries across until both
  // halves fit.
  void Split(int level, TPage* page, TPage* right) {
    uint8_t type = page->IsLeaf() ? kLeafPage : kBranchPage;
    page->Type = type;
    right->Type = type;
    const bool atEdge = edgeSplit_ == TEdgeSplit::KeepFull && change_.Path.Position[level] == page->Count;
    int moved = atEdge ? 1 : page->Count / 2;
    int kept = page->Count - moved;
    // The new half of a compressed leaf gets room for as many entries as the page held,
    // which keys inserted after a split go on to fill (keys appended at the index's
    // right edge fill it whole; grown step by step, its slots would be copied at every
    // step). The old half keeps its room: a compressed leaf out of use is held packed
    // soon (TIndexFile::HandOut), which gives its slots back without copying them,
    // while a page of fixed entries gives back what it no longer needs now.
    if (page->IsCompressedLeaf()) right->ReserveEntries(moved + kept);
    page->MoveTailInto(*right, kept + 1);
    if (!page->IsCompressedLeaf()) page->ReleaseSpareSlots();
    right->Prior = page->Number;
    right->Next = page->Next;
    if (TPage* neighbour = neighbours_[level]) {
      neighbour->Prior = right->Number;
      neighbour->Dirty = true;
    }
    page->Next = right->Number;
    page->Dirty = true;
    right->Dirty = true;
    if (!page->IsCompressedLeaf()) return;
    while (page->PackedSize > kPageEntryArea) {
      right->InsertSlots(1, *page, page->Count, 1);
      page->RemoveSlots(page->Count, 1);
      if (right->PackedSize > kPageEntryArea) change_.RaiseCorrupt();
    }
    while (right->PackedSize > kPageEntryArea) {
      page->InsertSlots(page->Count + 1, *right, 1, 1);
      right->RemoveSlots(1, 1);
      if (page->PackedSize > kPageEntryArea) change_.RaiseCorrupt();
    }
  }

  // The root split: a new root branch above the two halves.
  void RaiseRoot(TPage* left, TPage* right) {
    TPage* root = TakeReserved();
    root->Type = kRootBranchPage;
    root->InsertEntry(0, left->Key(1));
    root->SetLink(1, left->Number);
    root->SetEntryCount(1, left->SubtreeCount());
    root->InsertEntry(1, right->Key(1));
    root->SetLink(2, right->Number);
    root->SetEntryCount(2, right->SubtreeCount());
    change_.Store.SetRootPage(root->Number);
    change_.Path.Position[1] = 2;
    change_.MarkExactFrom(1);
  }

  TIndexTreeChange change_;
  TEdgeSplit edgeSplit_;
  bool split_ = false;
  // The pages a split takes, one per splitting level and one for a new root, handed
  // out from the first; kept in place because every insertion of a key makes one.
  std::array<TPage*, kMaxIndexLevels + 2> reserved_{};
  size_t reservedFirst_ = 0;
  size_t reservedEnd_ = 0;
  std::array<TPage*, kMaxIndexLevels + 1> neighbours_{};
  // The run AddToRun takes (each entry's key set by InsertRun, from runKeys_), and what
  // it adds to the leaf's packed size: the run's entries, and the entries after the gaps
  // before the last one.
  const uint8_t* RunKey(size_t i) const {
    return runKeys_.data() + i * static_cast<size_t>(change_.Pages[change_.LeafLevel]->Format.KeyLength);
  }
  TRunBuffers ownRun_;
  TRunBuffers& runBuffers_;
  std::vector<TPage::TNewEntry>& run_ = runBuffers_.entries;
  std::vector<uint8_t>& runKeys_ = runBuffers_.keys;
  const uint8_t* lastTaken_ = nullptr;
  int lastPosition_ = 0;  // the place of the key taken last
  int entriesGrowth_ = 0;
  int closedGrowth_ = 0;
};

}  // namespace

void InsertKey(TIndexPageStore& store, TIndexPath& path, const uint8_t* key, int32_t slot, TEdgeSplit edgeSplit) {
  TInsertion(store, path, edgeSplit).Run(key, slot, false);
}

bool InsertKeyUnlessHeld(TIndexPageStore& store, TIndexPath& path, const uint8_t* key, int32_t slot) {
  return TInsertion(store, path, TEdgeSplit::Halves).Run(key, slot, true);
}

// After an insertion that split nothing, the pages of its path still lead to its leaf,
// and that leaf takes every key below the entry that follows the path at the lowest
// level where one follows (none: the leaf is the last). Such keys go in along the same
// path, as many at once as the leaf takes without splitting; any other key, or any key
// after a split, takes a full descent, and the keys after it go in with it likewise.
void InsertAscendingKeysUnlessHeld(TIndexPageStore& store, TIndexPath& path, const TNextKey& next) {
  const TKeyOrder& order = store.KeyOrder();
  std::array<int32_t, kMaxIndexLevels + 1> pages{};
  int leafLevel = 0;  // 0: no path kept
  std::vector<uint8_t> bound;
  bool bounded = false;
  const auto belowBound = [&](const uint8_t* key) { return !bounded || order.CompareKeys(key, bound.data()) < 0; };
  TRunBuffers runBuffers;
  int32_t slot = 0;
  const uint8_t* key = next(slot);
  // From the leaf an insertion stands on (its path taken or descended): the key, then
  // every key after it that the leaf takes in one run; false when the key split it.
  const auto insertRun = [&](TInsertion& insertion, bool runs) {
    if (!runs || !insertion.AddToRun(key, slot)) {
      // The leaf is full, or its first key changes: the key goes in alone.
      insertion.InsertOnPath(key, slot);
      key = next(slot);
      return !insertion.Split();
    }
    const uint8_t* last = nullptr;
    do {
      last = insertion.LastTaken();
      key = next(slot);
    } while (key != nullptr && order.CompareKeys(last, key) < 0 &&
             insertion.AddToRun(key, slot, bounded ? bound.data() : nullptr));
    insertion.InsertRun();
    return true;
  };
  while (key != nullptr) {
    if (leafLevel > 0 && belowBound(key)) {
      TInsertion insertion(store, path, TEdgeSplit::Halves, &runBuffers);
      if (insertion.TakePath(pages, leafLevel, key)) {
        if (!insertRun(insertion, true)) leafLevel = 0;
        continue;
      }
    }
    TInsertion descending(store, path, TEdgeSplit::Halves, &runBuffers);
    bool runs = false;
    leafLevel = 0;
    if (!descending.DescendTo(key, runs)) {
      descending.Run(key, slot, true);
      key = next(slot);
      continue;
    }
    // The path descended to, and its bound, for the run and the keys after it.
    const TIndexTreeChange& change = descending.Change();
    bounded = false;
    for (int level = 1; level <= change.LeafLevel; ++level) pages[level] = change.Pages[level]->Number;
    for (int level = change.LeafLevel - 1; level >= 1 && !bounded; --level) {
      const TPage& page = *change.Pages[level];
      const int position = std::max(path.Position[level], 1);
      if (position >= page.Count) continue;
      const uint8_t* following = page.Key(position + 1);
      bound.assign(following, following + page.Format.KeyLength);
      bounded = true;
    }
    if (insertRun(descending, runs)) leafLevel = change.LeafLevel;
  }
}

}  // namespace korvel
