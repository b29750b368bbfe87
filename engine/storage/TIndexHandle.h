#pragma once
// TIndexHandle: one index of an open table as record operations, index builds, the
// filters' optimiser and the cursors' orders use it: its number, its key order (the
// descriptor's key fields under the table's collation), the descent path of its B-tree
// changes and its pages in the index file's cache. The open table keeps one handle per
// index slot and loads its key order again only when the descriptors, the table's
// fields or its collation changed, so that no operation builds a key order of its own.
//
// Page requests carry the change check of the cursor they are made for: a page read
// from disk may find that another process changed the table; the cursor has then
// resynchronised and the request answers false, to be started again from the root.

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/TRecordsBitmap.h"
#include "engine/storage/TCursorIndex.h"
#include "engine/storage/TGatheredKeys.h"
#include "engine/storage/TIndexFile.h"
#include "engine/storage/TIndexKeyRun.h"
#include "engine/storage/TIndexPath.h"

namespace korvel {

class TDataFile;

// A leaf entry reached by a descent: a copy of its leaf page, the entry and its
// sequence number over the whole index.
struct TIndexLeafWalk {
  TPage Leaf;
  int Entry = 0;
  int32_t Position = 0;
  int32_t LeafHops = 0;  // leaves entered: no sound walk enters more than the file has
  uint64_t CopiedAt = 0;  // the index file's page mark when Leaf was copied (0: none)

  // Forgets where the walk stood, keeping its leaf's buffer for another copy.
  void ForgetPlace() {
    Entry = 0;
    Position = 0;
    LeafHops = 0;
    CopiedAt = 0;
  }
};

// A page of a tree that a walk or descent can stand on: one with entries, and no
// full-text parameter page (whose count describes no entries).
inline bool IsUsableTreePage(const TPage& page) { return page.Count > 0 && page.Type != kParameterPage; }

// Whether a key range holds its end keys themselves.
struct TKeyRangeEnds {
  bool LowIncluded = true;
  bool HighIncluded = true;
};

class TIndexHandle {
 public:
  TIndexHandle(TIndexFile& file, uint8_t number);
  TIndexHandle(const TIndexHandle&) = delete;
  TIndexHandle& operator=(const TIndexHandle&) = delete;

  uint8_t Number() const { return order_.Number; }
  const TCursorIndex& Order() const { return order_; }
  const std::string& Name() const { return order_.Descriptor.Name; }
  TIndexFile& File() const { return file_; }
  int32_t RootPage() const { return file_.Header.RootPage(order_.Number); }

  // Loads the key order again when the descriptors, the fields or the collation of the
  // table changed since the last load.
  void Refresh(const TDataFile& data);

  // --- Reading the tree ---
  bool FetchPage(TIndexFileCursor& check, int32_t number, TPage*& page);
  // Chooses an entry of a page for a descent, adding the leaf entries before it to the
  // running total.
  using TPageSearch = std::function<int(const TPage& page, int64_t& total)>;
  // Descends from the root to a leaf entry; `empty` when the index has no root.
  bool Descend(TIndexFileCursor& check, const TPageSearch& search, TIndexLeafWalk& walk, bool& empty);
  // To the next (prior) entry, across leaf pages; `moved` false at the index's end.
  bool Step(TIndexFileCursor& check, TIndexLeafWalk& walk, bool forward, bool& moved);

  bool KeyExists(TIndexFileCursor& check, const uint8_t* key);
  // Whether the index holds each key once only (unique, deleted-slot and text indexes).
  bool RefusesRepeatedKeys() const;
  // A key that the index may hold once only (unique, deleted-slot and text indexes) and
  // that it holds already.
  bool IsDuplicate(TIndexFileCursor& check, const uint8_t* key);
  // Sets the bit of every record slot whose key lies between low and high.
  void CollectKeyRange(TIndexFileCursor& check, const uint8_t* low, const uint8_t* high, TRecordsBitmap& bitmap);
  // The slots of those records, in key order.
  void CollectKeyRange(TIndexFileCursor& check, const uint8_t* low, const uint8_t* high, std::vector<int32_t>& slots,
                       TKeyRangeEnds ends = {});
  // The sequence number of the first entry not below the key (lower) or of the last
  // entry not above it (upper); 0 when there is none.
  // With `leafCopy` the leaf where the descent ended is copied there too, with the entry
  // the search chose and its sequence number (CopiedAt 0 when the index is empty).
  bool CountedBound(TIndexFileCursor& check, const uint8_t* key, bool lower, int32_t& sequence,
                    TIndexLeafWalk* leafCopy = nullptr);
  // Both ends of a key range as CountedBound finds each: `first` for the low key, `last`
  // for the high one, counted in the low key's leaf when it holds the high one's bound
  // too, which takes one descent instead of two. `lowLeaf` as CountedBound's copy.
  bool CountedRange(TIndexFileCursor& check, const uint8_t* low, const uint8_t* high, int32_t& first,
                    int32_t& last, TIndexLeafWalk& lowLeaf);
  int32_t CountKeysInRange(TIndexFileCursor& check, const uint8_t* low, const uint8_t* high);

  // --- Changing the tree (under the table's write lock) ---
  void InsertKey(TIndexFileCursor& check, const uint8_t* key, int32_t slot);
  // Inserts the keys `next` hands out, quickest when they ascend (see InsertKeys of
  // the tree); `build` for an index filled from nothing by keys that ascend, which
  // keeps its pages full (TEdgeSplit::KeepFull).
  void InsertKeys(TIndexFileCursor& check, const std::function<const uint8_t*(int32_t& slot)>& next,
                  bool build = false);
  // Fills the index from a run of its keys, sorted already, keeping its pages full
  // (TEdgeSplit::KeepFull).
  void InsertSortedRun(TIndexFileCursor& check, TIndexKeyRun& run);
  // Inserts a key unless the index holds it already (KeyExists and InsertKey in one
  // descent); false when it did.
  bool InsertKeyUnlessHeld(TIndexFileCursor& check, const uint8_t* key, int32_t slot);
  // Removes a key; an index without a root raises 8965 with the index's name.
  void DeleteKey(TIndexFileCursor& check, const uint8_t* key);
  // As DeleteKey, for a key that must be there: a missing one raises 8965 with the
  // index's name, and changes nothing.
  void DeleteExistingKey(TIndexFileCursor& check, const uint8_t* key);
  void ReplaceKey(TIndexFileCursor& check, const uint8_t* oldKey, const uint8_t* newKey, int32_t slot);
  // Gives every page of the subtree under `page` back to the free-page list, children
  // before their parent.
  void FreePages(TIndexFileCursor& check, int32_t page);

  // --- Keys gathered for later (inside a transaction) ---
  // Keeps a key to insert unless the index holds it, instead of inserting it now. The
  // gathered keys go in sorted, neighbours after each other, before anything reads or
  // changes the tree through this handle, when their number reaches a bound, and before
  // the index file's pages are written; so every search sees them as if they had gone
  // in one by one.
  void GatherKey(TIndexFileCursor& check, const uint8_t* key, int32_t slot);
  // Keeps a key that the index holds for the record slot to take out later, instead of
  // taking it out now
  // (a delete inside a transaction, of an index it does not read next). The keys kept
  // go out sorted, each that its leaf holds without a descent of its own, before the
  // gathered keys go in and at the same times as those; so every search sees the index
  // without them. A key kept that the index turns out not to hold raises 8965 then.
  void DeferKeyRemoval(TIndexFileCursor& check, const uint8_t* key, int32_t slot);
  // Takes the keys kept out and puts the gathered keys in now. Should a removal fail,
  // the keys not taken out yet stay kept; should an insertion fail, the keys stay
  // gathered (each insertion leaves the tree whole, and a key inserted already is
  // passed over).
  void TakeGatheredKeys(TIndexFileCursor& check) {
    if (removals_) RemoveDeferredKeys(check);
    if (gathered_) InsertGatheredKeys(check);
  }
  // Drops them: the changes they belong to are dropped with the index file's cache.
  void ForgetGatheredKeys() {
    gathered_.reset();
    removals_.reset();
  }

  // Copies a cached leaf of the index into the walk, with the file's page mark.
  void CopyLeaf(const TPage& leaf, TIndexLeafWalk& walk) const {
    walk.Leaf.Assign(leaf);
    walk.CopiedAt = file_.PageMark();
  }
  // Whether a copy of a leaf of this index taken at page mark `copiedAt` still holds
  // entry for entry what the cache holds, so that a step inside it needs no look at the
  // cache: nothing could change a page since, and no gathered key waits to go in.
  bool CopyIsCurrent(const TPage& leaf, uint64_t copiedAt) const {
    return leaf.IndexNumber == order_.Number && UnchangedSince(copiedAt);
  }
  // The index file's page mark now, and whether what a look at the tree found when the
  // mark was `mark` still holds: no page could change since, and no gathered key waits.
  uint64_t PageMark() const { return file_.PageMark(); }
  bool UnchangedSince(uint64_t mark) const {
    return mark != 0 && mark == file_.PageMark() && !gathered_ && !removals_;
  }

 private:
  void InsertGatheredKeys(TIndexFileCursor& check);
  void RemoveDeferredKeys(TIndexFileCursor& check);
  // A page of the tree, read for an operation already under way (FetchPage takes the
  // gathered keys in first).
  // With `packedLeaf` a leaf held packed comes so (TIndexFile::GetPage).
  bool ReadPage(TIndexFileCursor& check, int32_t number, TPage*& page, bool packedLeaf = false) {
    page = nullptr;
    return file_.GetPage(order_.Number, check, number, false, page, packedLeaf);
  }
  // As Descend, showing the cached leaf (pinned meanwhile) with the entry and its
  // sequence number to `visit` (leaf, entry, position) instead of copying it: for a
  // look that keeps no position. `search` is called as a TPageSearch. With
  // `packedLeaf` a leaf held packed is shown so, unsearched (entry and position 0).
  template <typename Search, typename Visit>
  bool VisitLeaf(TIndexFileCursor& check, const Search& search, bool& empty, Visit&& visit, bool packedLeaf = false);
  bool CountKeysInOneLeaf(TIndexFileCursor& check, const uint8_t* low, const uint8_t* high, int32_t& count,
                          bool& counted);
  // Enters the leaves after leaf `from`, starting at its next leaf `next`, each one
  // cached and pinned while `take` reads it, for as long as `take` answers true: a
  // walk page by page that copies no leaf. False when a page read found the table
  // changed.
  template <typename Take>
  bool WalkLeavesAfter(TIndexFileCursor& check, int32_t from, int32_t next, Take&& take, bool packedLeaf = false);
  // A leaf entered from its neighbour `from` in the walk's direction, the walk's
  // `hops`-th: a damaged chain raises 8965.
  void CheckEnteredLeaf(const TPage& leaf, int32_t from, bool forward, int32_t hops) const;
  // `Members` is a record bitmap or a list of slots.
  template <typename Members>
  bool CollectKeyRangeOnce(TIndexFileCursor& check, const uint8_t* low, const uint8_t* high, TKeyRangeEnds ends,
                           Members& members);
  // The pages of the subtree under `number`, children before their parent.
  void CollectSubtree(TIndexFileCursor& check, int32_t number, int level, std::set<int32_t>& seen,
                      std::vector<int32_t>& order);
  bool KeyExistsOnce(TIndexFileCursor& check, const uint8_t* key, bool& exists);
  // A removal's descent checked as an exact search would check it.
  class ExistingKeyCheck;
  void Load(const TDataFile& data);
  [[noreturn]] void Raise(uint16_t code) const;
  [[noreturn]] void RaiseCorrupt() const;

  TIndexFile& file_;
  TCursorIndex order_;
  TIndexPath path_;
  // The last descent's trail to its leaf (VisitLeaf), for a removal of the key it found.
  TIndexTrail trail_;
  std::unique_ptr<TGatheredKeys> gathered_;
  // The lowest key gathered, in the index's order: a key below it cannot be gathered.
  std::vector<uint8_t> lowestGathered_;
  std::unique_ptr<TIndexKeyRun> removals_;
  bool loaded_ = false;
  uint32_t descriptorGeneration_ = 0;
  uint32_t fieldsVersion_ = 0;
};

}  // namespace korvel
