// Inserting a run of keys into a B-tree, most of them appended at its right edge.
//
// The descent to the last leaf entry is kept, its pages pinned, from one key to the
// next. A key above the last one goes at the end of that leaf, and the counts of the
// path's last entries grow by one: no search, no page to reserve, and nothing a key
// appended this way could change elsewhere (it is no page's first key). The leaf
// taking it must not overflow; a key that would make it, and a key that is not above
// the last one, is inserted by the ordinary insertion, which splits pages as it always
// does, so the tree is the one that inserting the keys one at a time makes.

#include <optional>

#include "engine/storage/IndexTree.h"
#include "engine/storage/IndexTreeChange.h"

namespace korvel {

namespace {

enum class TAppendOutcome { Appended, LeafFull, NotAbove };

TAppendOutcome AppendAtRightEdge(TIndexTreeChange& edge, const uint8_t* key, int32_t slot) {
  TPage* leaf = edge.Pages[edge.LeafLevel];
  if (edge.Store.KeyOrder().CompareKeys(leaf->Key(leaf->Count), key) >= 0) return TAppendOutcome::NotAbove;
  const bool wasDirty = leaf->Dirty;
  leaf->AppendEntry(key, slot);
  const int position = leaf->Count;
  if (leaf->IsOverfull()) {
    leaf->RemoveEntry(position);
    leaf->Dirty = wasDirty;
    return TAppendOutcome::LeafFull;
  }
  edge.Path.Position[edge.LeafLevel] = position;
  edge.AdjustCountsAboveTop(+1);
  return TAppendOutcome::Appended;
}

}  // namespace

void InsertKeys(TIndexPageStore& store, TIndexPath& path, const TNextKey& next) {
  std::optional<TIndexTreeChange> edge;
  // Once a key does not ascend, the rest are taken as they come.
  bool ascending = true;
  int32_t slot = 0;
  while (const uint8_t* key = next(slot)) {
    if (ascending && !edge && store.RootPage() != 0) {
      edge.emplace(store, path);
      edge->DescendToLast();
    }
    if (edge) {
      const TAppendOutcome outcome = AppendAtRightEdge(*edge, key, slot);
      if (outcome == TAppendOutcome::Appended) continue;
      ascending = outcome == TAppendOutcome::LeafFull;
      // The ordinary insertion works along the path of its own descent.
      edge.reset();
    }
    InsertKey(store, path, key, slot);
  }
}

}  // namespace korvel
