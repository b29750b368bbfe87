// Deleting a key from a B-tree: the leaf entry goes, first keys follow, and a page
// that becomes underfull is merged with a neighbour or shares entries with it; the
// root collapses when it is left with one child (or, as a leaf, with none).
// Uncompressed pages are repaired when they fall below half their capacity; compressed
// leaves, whose capacity depends on their keys, only when they become empty.
//
// Keys removed in turn (DeleteKeysInTurn) keep the path of the removal before them
// while it changed no page but its leaf and the counts and first keys above it: a key
// that leaf holds goes out without a descent.

#include <algorithm>

#include "engine/storage/IndexTree.h"
#include "engine/storage/IndexTreeChange.h"

namespace korvel {

namespace {

class TDeletion {
 public:
  TDeletion(TIndexPageStore& store, TIndexPath& path) : change_(store, path) {}

  void Run(const uint8_t* key, const TDescentCheck* check = nullptr, const TIndexTrail* trail = nullptr) {
    if (change_.Store.RootPage() == 0) change_.RaiseCorrupt();
    change_.Check = check;
    if (trail == nullptr || !change_.DescendAlong(*trail, key)) change_.Descend(key, true);
    int leafLevel = change_.LeafLevel;
    if (check != nullptr) check->Reached(*change_.Pages[leafLevel], change_.Path.Position[leafLevel]);
    DeleteFromPage(leafLevel);
    change_.AdjustCountsAboveTop(-1);
    change_.Path.Level = leafLevel;
  }

  // Removes `key` as Run does, then each key `next` hands out after it while TakeFromLeaf
  // takes it; returns the first key it did not remove (nullptr: none was left).
  const uint8_t* RunAndFollow(const uint8_t* key, const TDescentCheck& check, const TNextKey& next, int32_t& slot) {
    Run(key, &check);
    for (const uint8_t* following = next(slot); following != nullptr; following = next(slot)) {
      if (!TakeFromLeaf(following, slot)) return following;
    }
    return nullptr;
  }

 private:
  // After removals that repaired no page: removes `key` from the leaf the path ends on
  // when the leaf holds it, repairing what it leaves underfull. A descent for the key
  // would take the same path (every page and position of it stands), so this is what
  // its own descent and removal would do. False, nothing changed, otherwise.
  //
  // The key is looked for from the place of the one removed last on (keys removed in
  // turn ascend as a rule), by its record slot: a comparison of numbers per entry
  // passed, the key compared where the slot is found. A key out of order, or one whose
  // entry names another slot, is not found here and takes its own descent.
  bool TakeFromLeaf(const uint8_t* key, int32_t slot) {
    if (repaired_) return false;
    const int level = change_.LeafLevel;
    const TPage* leaf = change_.Pages[level];
    const TKeyOrder& order = change_.Store.KeyOrder();
    int position = std::max(change_.Path.Position[level], 1);
    while (position <= leaf->Count &&
           (leaf->Link(position) != slot || order.CompareKeys(leaf->Key(position), key) != 0)) {
      ++position;
    }
    if (position > leaf->Count) return false;
    change_.Path.Position[level] = position;
    DeleteFromPage(level);
    change_.AdjustCountsAboveTop(-1);
    return true;
  }

  // Removes the entry at the path position of the page at `level`.
  void DeleteFromPage(int level) {
    TIndexPath& path = change_.Path;
    TPage* page = change_.Pages[level];
    path.Position[level] = page->RemoveEntry(path.Position[level]);
    change_.MarkExactFrom(level);
    if (page->Count > 0) change_.PropagateFirstKey(level);
    if (page->IsCompressedLeaf()) {
      if (page->Count == 0) DropEmptyLeaf(level, page);
      return;
    }
    if (!page->IsUnderfull()) return;
    if (level == 1) {
      ShrinkRoot(page);
      return;
    }
    TPage* parent = change_.Pages[level - 1];
    int position = std::max(path.Position[level - 1], 1);
    path.Position[level - 1] = position;
    if (position != 1 || position == parent->Count) {
      // A single-entry parent would make the prior page a cousin, not a sibling.
      if (position == 1) change_.RaiseCorrupt();
      JoinLeft(level, page, parent, position);
    } else {
      JoinRight(level, page, parent, position);
    }
  }

  // Merge into the left neighbour, or share entries with it.
  void JoinLeft(int level, TPage* page, TPage* parent, int position) {
    TPage* left = change_.Fetch(page->Prior);
    if (left->Count + page->Count < page->Capacity()) {
      left->InsertSlots(left->Count + 1, *page, 1, page->Count);
      left->Next = page->Next;
      if (page->Next != 0) {
        TPage* right = change_.Fetch(page->Next);
        right->Prior = left->Number;
        right->Dirty = true;
      }
      Discard(page);
      parent->SetEntryCount(position - 1, left->SubtreeCount());
      DeleteFromPage(level - 1);
      return;
    }
    int leftKeeps = (left->Count + page->Count + 1) / 2;
    MoveBoundary(left, page, leftKeeps);
    parent->SetKey(position, page->Key(1));
    parent->SetEntryCount(position, page->SubtreeCount());
    parent->SetEntryCount(position - 1, left->SubtreeCount());
    change_.MarkExactFrom(level - 1);
  }

  // Merge into the right neighbour, or share entries with it.
  void JoinRight(int level, TPage* page, TPage* parent, int position) {
    TPage* right = change_.Fetch(page->Next);
    if (page->Count + right->Count < page->Capacity()) {
      right->InsertSlots(1, *page, 1, page->Count);
      right->Prior = page->Prior;
      if (page->Prior != 0) {
        TPage* left = change_.Fetch(page->Prior);
        left->Next = right->Number;
        left->Dirty = true;
      }
      Discard(page);
      parent->SetKey(position + 1, right->Key(1));
      parent->SetEntryCount(position + 1, right->SubtreeCount());
      DeleteFromPage(level - 1);
      return;
    }
    int pageKeeps = (page->Count + right->Count) / 2;
    MoveBoundary(page, right, pageKeeps);
    parent->SetEntryCount(position, page->SubtreeCount());
    parent->SetKey(position + 1, right->Key(1));
    parent->SetEntryCount(position + 1, right->SubtreeCount());
    change_.MarkExactFrom(level - 1);
  }

  // Redistributes the entries of two neighbours so that `left` holds `leftKeeps`.
  void MoveBoundary(TPage* left, TPage* right, int leftKeeps) {
    repaired_ = true;
    if (left->Count > leftKeeps) {
      int n = left->Count - leftKeeps;
      right->InsertSlots(1, *left, leftKeeps + 1, n);
      left->RemoveSlots(leftKeeps + 1, n);
    } else if (left->Count < leftKeeps) {
      int n = leftKeeps - left->Count;
      left->InsertSlots(left->Count + 1, *right, 1, n);
      right->RemoveSlots(1, n);
    }
  }

  // An emptied compressed leaf leaves the level chain and its parent.
  void DropEmptyLeaf(int level, TPage* page) {
    if (level == 1) {
      Discard(page);
      change_.Store.SetRootPage(0);
      return;
    }
    if (page->Prior != 0) {
      TPage* left = change_.Fetch(page->Prior);
      left->Next = page->Next;
      left->Dirty = true;
    }
    if (page->Next != 0) {
      TPage* right = change_.Fetch(page->Next);
      right->Prior = page->Prior;
      right->Dirty = true;
    }
    Discard(page);
    DeleteFromPage(level - 1);
  }

  // An underfull root: an empty root leaf empties the index; a root branch with one
  // child hands the root over to it.
  void ShrinkRoot(TPage* root) {
    if (root->Type == kRootLeafPage && root->Count == 0) {
      Discard(root);
      change_.Store.SetRootPage(0);
    } else if (!root->IsLeaf() && root->Count == 1) {
      TPage* child = change_.Fetch(root->Link(1));
      Discard(root);
      child->Type = child->IsLeaf() ? kRootLeafPage : kRootBranchPage;
      child->Prior = 0;
      child->Next = 0;
      child->Dirty = true;
      change_.Store.SetRootPage(child->Number);
    }
  }

  void Discard(TPage* page) {
    repaired_ = true;
    page->Prior = 0;
    page->Next = 0;
    change_.Store.FreePage(page);
  }

  TIndexTreeChange change_;
  // A page was merged, shared entries or went: the path no longer leads to the leaf.
  bool repaired_ = false;
};

}  // namespace

void DeleteKey(TIndexPageStore& store, TIndexPath& path, const uint8_t* key) {
  TDeletion(store, path).Run(key);
}

void DeleteCheckedKey(TIndexPageStore& store, TIndexPath& path, const uint8_t* key, const TDescentCheck& check,
                      const TIndexTrail* trail) {
  TDeletion(store, path).Run(key, &check, trail);
}

void DeleteKeysInTurn(TIndexPageStore& store, TIndexPath& path, const TNextKey& next, const TDescentCheckFor& checkFor) {
  int32_t slot = 0;
  const uint8_t* key = next(slot);
  while (key != nullptr) key = TDeletion(store, path).RunAndFollow(key, checkFor(key), next, slot);
}

}  // namespace korvel
