#pragma once
// Changes of one index's B-tree: inserting and deleting a key, with the splits,
// merges, redistributions, first-key propagation and subtree counts that keep the tree
// balanced and countable. The open table's index handles run them, under the table's
// write lock, with their descent paths.

#include <cstdint>

#include "engine/storage/TIndexPageStore.h"
#include "engine/storage/TIndexPath.h"

namespace korvel {

// Inserts a key with its record slot. Keys of an index are distinct: callers refuse
// duplicates beforehand. Nothing of the tree changes when the insertion fails for want
// of a page (9479) or a read; subtree counts change only with a successful insertion.
void InsertKey(TIndexPageStore& store, TIndexPath& path, const uint8_t* key, int32_t slot);
// As InsertKey, for a key the index may hold already: then nothing changes and the
// answer is false. One descent both looks for the key and inserts it.
bool InsertKeyUnlessHeld(TIndexPageStore& store, TIndexPath& path, const uint8_t* key, int32_t slot);

// Removes a key that the index holds (callers search it exactly first).
void DeleteKey(TIndexPageStore& store, TIndexPath& path, const uint8_t* key);

}  // namespace korvel
