#pragma once
// Changes of one index's B-tree: inserting and deleting a key, with the splits,
// merges, redistributions, first-key propagation and subtree counts that keep the tree
// balanced and countable. The open table's index handles run them, under the table's
// write lock, with their descent paths.

#include <cstdint>
#include <functional>

#include "engine/storage/TIndexPageStore.h"
#include "engine/storage/TIndexPath.h"

namespace korvel {

// How a page that overflows with the new entry at its end splits: in halves, or
// keeping every entry but that one, which goes to the new right neighbour alone. An
// index filled from its sorted keys takes the second, so that its pages end up full
// instead of half full; a page that overflows with the new entry elsewhere splits in
// halves either way.
enum class TEdgeSplit { Halves, KeepFull };

// Inserts a key with its record slot. Keys of an index are distinct: callers refuse
// duplicates beforehand. Nothing of the tree changes when the insertion fails for want
// of a page (9479) or a read; subtree counts change only with a successful insertion.
void InsertKey(TIndexPageStore& store, TIndexPath& path, const uint8_t* key, int32_t slot,
               TEdgeSplit edgeSplit = TEdgeSplit::Halves);
// As InsertKey, for a key the index may hold already: then nothing changes and the
// answer is false. One descent both looks for the key and inserts it.
bool InsertKeyUnlessHeld(TIndexPageStore& store, TIndexPath& path, const uint8_t* key, int32_t slot);

// The next key to insert, with its record slot; nullptr when there is none. The key
// stays valid until the next call.
using TNextKey = std::function<const uint8_t*(int32_t& slot)>;
// Inserts keys in turn, with the same outcome as InsertKey for each. Keys that ascend,
// each above every key the index holds (the deleted-slot keys of appended records),
// are put at the end of the last leaf, whose descent is kept from one key to the next;
// only a key that fills that leaf, or one that does not ascend, takes a full descent.
// With TEdgeSplit::Halves the tree is the one that inserting the keys one at a time
// makes; with KeepFull the last pages of each level are evened out at the end, so a
// run stopped part-way leaves them underfull: its callers throw such an index away.
// With `notAbove`, the keys go in only while each is above every key the index holds:
// the first that is not is left there, with its slot, and `next` is not called again
// (its key stays valid).
struct TKeyLeft {
  const uint8_t* key = nullptr;  // none: every key went in
  int32_t slot = 0;
};
void InsertKeys(TIndexPageStore& store, TIndexPath& path, const TNextKey& next,
                TEdgeSplit edgeSplit = TEdgeSplit::Halves, TKeyLeft* notAbove = nullptr);
// As InsertKeyUnlessHeld for each key `next` hands out, quickest when they ascend: a
// key that falls into the leaf the key before it went into goes in without a descent
// from the root. The tree is the one that inserting the keys one at a time makes.
void InsertAscendingKeysUnlessHeld(TIndexPageStore& store, TIndexPath& path, const TNextKey& next);

// Removes a key that the index holds (callers search it exactly first).
void DeleteKey(TIndexPageStore& store, TIndexPath& path, const uint8_t* key);

// What a removal of a key that may be missing, from a tree that may be damaged, checks
// on its one descent before the tree changes; either raises to refuse.
class TDescentCheck {
 public:
  virtual ~TDescentCheck() = default;
  // Each page entered, the root at level 1, before the descent searches it.
  virtual void Entered(const TPage& page, int level) const = 0;
  // The leaf entry the key's descent ends on.
  virtual void Reached(const TPage& leaf, int entry) const = 0;
};
// As DeleteKey, with `check` looking at the pages of the descent that finds the key:
// the search and the removal take one descent, and a refused key changes nothing. With
// a `trail` whose pages are unchanged since it was taken, the descent follows it while
// it leads to the key's entry, without a search of its pages.
void DeleteCheckedKey(TIndexPageStore& store, TIndexPath& path, const uint8_t* key, const TDescentCheck& check,
                      const TIndexTrail* trail = nullptr);
// The check of the descent that looks for `key`, valid until it is asked again.
using TDescentCheckFor = std::function<const TDescentCheck&(const uint8_t* key)>;
// As DeleteCheckedKey for each key `next` hands out, in that order, with the same tree
// at the end; quickest when they ascend: a key that the leaf of the removal before it
// holds, under the record slot handed out with it, goes out without a descent from the
// root, unless that removal merged pages or moved entries between them.
void DeleteKeysInTurn(TIndexPageStore& store, TIndexPath& path, const TNextKey& next, const TDescentCheckFor& checkFor);

}  // namespace korvel
