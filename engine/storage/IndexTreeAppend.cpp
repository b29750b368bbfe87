// Inserting a run of keys into a B-tree, most of them appended at its right edge.
//
// The descent to the last leaf entry is kept, its pages pinned, from one key to the
// next. A key above the last one goes at the end of that leaf, and the counts of the
// path's last entries grow by the keys so appended, raised once for a run of them: no
// search, no page to reserve, and nothing a key
// appended this way could change elsewhere (it is no page's first key). The leaf
// taking it must not overflow; a key that would make it, and a key that is not above
// the last one, is inserted by the ordinary insertion, which splits pages as it always
// does (or, for a build, keeps the full pages full), so the tree is the one that
// inserting the keys one at a time makes.

#include <optional>
#include <utility>

#include "engine/base/EngineKeyBytes.h"
#include "engine/storage/IndexTree.h"
#include "engine/storage/IndexTreeChange.h"

namespace korvel {

namespace {

enum class TAppendOutcome { Appended, LeafFull, NotAbove };

// Whether `key` is above `last`, of whose bytes the first `shared` are the key's.
bool AboveLast(const TKeyOrder& order, const uint8_t* last, const uint8_t* key, int shared, int keyLength) {
  if (shared >= order.BytesDecideAfter() && shared < static_cast<int>(kMaxCompressedRun)) {
    return shared < keyLength && last[shared] < key[shared];
  }
  return order.CompareKeys(last, key) < 0;
}

// The leaf's room is checked before the key goes in, with the entry's packing after the
// last key, which the append then takes as it is. On a compressed leaf one scan of the
// bytes the key shares with the last gives that packing and, for most orders, tells
// whether the key is above the last.
TAppendOutcome AppendAtRightEdge(TIndexTreeChange& edge, const uint8_t* key, int32_t slot) {
  TPage* leaf = edge.Pages[edge.LeafLevel];
  const uint8_t* last = leaf->Key(leaf->Count);
  const TKeyOrder& order = edge.Store.KeyOrder();
  TPage::TEntryPacking packing;
  if (leaf->IsCompressedLeaf()) {
    const int keyLength = leaf->Format.KeyLength;
    const int shared = static_cast<int>(CommonPrefixLength(last, key, static_cast<size_t>(keyLength)));
    if (!AboveLast(order, last, key, shared, keyLength)) return TAppendOutcome::NotAbove;
    packing = leaf->PackingAfter(last, key, shared);
    if (leaf->PackedSize + packing.Size > kPageEntryArea) return TAppendOutcome::LeafFull;
  } else {
    if (order.CompareKeys(last, key) >= 0) return TAppendOutcome::NotAbove;
    if (leaf->Count + 1 > leaf->Capacity()) return TAppendOutcome::LeafFull;
  }
  leaf->AppendEntry(key, slot, packing);
  edge.Path.Position[edge.LeafLevel] = leaf->Count;
  return TAppendOutcome::Appended;
}

// After a run that kept its pages full, the last page of a level may hold fewer
// entries than half its capacity (it took the entries that came after its full left
// neighbour split off). Each such page, from the top down, takes entries over from
// that neighbour until both hold at least half: the neighbour was full, so together
// they have enough. Top down, a level's last page already holds two entries or more
// when the level below is evened, so the two pages evened always share their parent.
// Compressed leaves are only ever underfull when empty, which an append never leaves.
void EvenRightEdge(TIndexPageStore& store, TIndexPath& path) {
  if (store.RootPage() == 0) return;
  TIndexTreeChange edge(store, path);
  edge.DescendToLast();
  for (int level = 2; level <= edge.LeafLevel; ++level) {
    TPage* page = edge.Pages[level];
    if (page->IsCompressedLeaf() || !page->IsUnderfull()) continue;
    TPage* parent = edge.Pages[level - 1];
    const int position = parent->Count;
    // Only keys that did not ascend (which split pages in halves) leave a neighbour
    // too empty to share, or one under another parent; the page stays as it is then.
    if (position < 2 || page->Prior == 0) continue;
    TPage* left = edge.Fetch(page->Prior);
    const int total = left->Count + page->Count;
    if (total < page->Capacity()) continue;
    const int moved = total / 2 - page->Count;
    page->InsertSlots(1, *left, left->Count - moved + 1, moved);
    left->RemoveSlots(left->Count - moved + 1, moved);
    parent->SetKey(position, page->Key(1));
    parent->SetEntryCount(position - 1, left->SubtreeCount());
    parent->SetEntryCount(position, page->SubtreeCount());
    parent->Dirty = true;
  }
  edge.DescendToLast();
}

}  // namespace

void InsertKeys(TIndexPageStore& store, TIndexPath& path, const TNextKey& next, TEdgeSplit edgeSplit,
                TKeyLeft* notAbove) {
  std::optional<TIndexTreeChange> edge;
  // The keys appended to the path's leaf since its counts above were last raised: they
  // are raised once for them all, before anything else reads or changes the tree (and
  // when a step fails, so that they count what the leaf holds).
  int32_t appended = 0;
  const auto countAppended = [&] {
    if (appended != 0) edge->AdjustCountsAboveTop(std::exchange(appended, 0));
  };
  // Once a key does not ascend, the rest are taken as they come.
  bool ascending = true;
  int32_t slot = 0;
  try {
    while (const uint8_t* key = next(slot)) {
      if (ascending && !edge && store.RootPage() != 0) {
        edge.emplace(store, path);
        edge->DescendToLast();
      }
      if (edge) {
        const TAppendOutcome outcome = AppendAtRightEdge(*edge, key, slot);
        if (outcome == TAppendOutcome::Appended) {
          ++appended;
          continue;
        }
        if (outcome == TAppendOutcome::NotAbove && notAbove != nullptr) {
          *notAbove = {key, slot};
          break;
        }
        ascending = outcome == TAppendOutcome::LeafFull;
        countAppended();
        // The ordinary insertion works along the path of its own descent.
        edge.reset();
      }
      InsertKey(store, path, key, slot, edgeSplit);
    }
    countAppended();
  } catch (...) {
    try {
      countAppended();
    } catch (...) {
    }
    throw;
  }
  edge.reset();
  if (edgeSplit == TEdgeSplit::KeepFull) EvenRightEdge(store, path);
}

}  // namespace korvel
