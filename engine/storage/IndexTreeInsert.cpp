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

class TInsertion {
 public:
  TInsertion(TIndexPageStore& store, TIndexPath& path, TEdgeSplit edgeSplit)
      : change_(store, path), edgeSplit_(edgeSplit) {}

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

  // After TakePath: how many more entries the leaf takes for certain, a packed entry
  // being at most its key and six bytes.
  int LeafRoom() const {
    const TPage& leaf = *change_.Pages[change_.LeafLevel];
    if (leaf.IsCompressedLeaf()) return (kPageEntryArea - leaf.PackedSize) / (leaf.Format.KeyLength + 6);
    return leaf.Capacity() - leaf.Count;
  }

  // After TakePath for the first of them: inserts keys that ascend, all below the
  // path's bound and at most LeafRoom() of them, each unless the leaf holds it, moving
  // the leaf's entries once. `keys` holds them one after the other.
  void InsertRunOnPath(const std::vector<uint8_t>& keys, const std::vector<int32_t>& slots) {
    const int leafLevel = change_.LeafLevel;
    TPage* leaf = change_.Pages[leafLevel];
    const TKeyOrder& order = change_.Store.KeyOrder();
    const size_t keyLength = static_cast<size_t>(leaf->Format.KeyLength);
    std::vector<TPage::TNewEntry> entries;
    entries.reserve(slots.size());
    int position = change_.Path.Position[leafLevel];
    for (size_t i = 0; i < slots.size(); ++i) {
      const uint8_t* key = keys.data() + i * keyLength;
      if (i > 0) position = leaf->FindForInsertFrom(key, position, order);
      if (order.CompareKeys(leaf->Key(position), key) == 0) continue;  // held
      entries.push_back({position, key, slots[i]});
    }
    if (entries.empty()) return;
    leaf->InsertEntries(entries.data(), static_cast<int>(entries.size()));
    change_.Path.Position[leafLevel] = entries.back().after + static_cast<int>(entries.size());
    change_.MarkExactFrom(leafLevel);
    change_.AdjustCountsAboveTop(static_cast<int32_t>(entries.size()));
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
    right->InsertSlots(1, *page, kept + 1, moved);
    page->RemoveSlots(kept + 1, moved);
    page->ReleaseSpareSlots();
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
// path, as many at once as the leaf surely takes; any other key, or any key after a
// split, takes a full descent.
void InsertAscendingKeysUnlessHeld(TIndexPageStore& store, TIndexPath& path, const TNextKey& next) {
  const TKeyOrder& order = store.KeyOrder();
  std::array<int32_t, kMaxIndexLevels + 1> pages{};
  int leafLevel = 0;  // 0: no path kept
  std::vector<uint8_t> bound;
  bool bounded = false;
  const auto belowBound = [&](const uint8_t* key) { return !bounded || order.CompareKeys(key, bound.data()) < 0; };
  // The keys of one run into a leaf, copied: the next key is asked for before they go in.
  std::vector<uint8_t> runKeys;
  std::vector<int32_t> runSlots;
  int32_t slot = 0;
  const uint8_t* key = next(slot);
  while (key != nullptr) {
    if (leafLevel > 0 && belowBound(key)) {
      TInsertion insertion(store, path, TEdgeSplit::Halves);
      if (insertion.TakePath(pages, leafLevel, key)) {
        const int room = insertion.LeafRoom();
        if (room < 2) {
          insertion.InsertOnPath(key, slot);
          if (insertion.Split()) leafLevel = 0;
          key = next(slot);
          continue;
        }
        runKeys.clear();
        runSlots.clear();
        const size_t length = static_cast<size_t>(insertion.Change().Pages[leafLevel]->Format.KeyLength);
        do {
          runKeys.insert(runKeys.end(), key, key + length);
          runSlots.push_back(slot);
          key = next(slot);
        } while (key != nullptr && static_cast<int>(runSlots.size()) < room && belowBound(key) &&
                 order.CompareKeys(runKeys.data() + runKeys.size() - length, key) < 0);
        insertion.InsertRunOnPath(runKeys, runSlots);
        continue;
      }
    }
    TInsertion descending(store, path, TEdgeSplit::Halves);
    descending.Run(key, slot, true);
    key = next(slot);
    leafLevel = 0;
    if (descending.Split()) continue;
    const TIndexTreeChange& change = descending.Change();
    leafLevel = change.LeafLevel;
    bounded = false;
    for (int level = 1; level <= leafLevel; ++level) pages[level] = change.Pages[level]->Number;
    for (int level = leafLevel - 1; level >= 1 && !bounded; --level) {
      const TPage& page = *change.Pages[level];
      const int position = std::max(path.Position[level], 1);
      if (position >= page.Count) continue;
      const uint8_t* following = page.Key(position + 1);
      bound.assign(following, following + page.Format.KeyLength);
      bounded = true;
    }
  }
}

}  // namespace korvel
