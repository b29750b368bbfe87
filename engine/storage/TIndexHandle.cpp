#include "engine/storage/TIndexHandle.h"

#include <algorithm>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/base/EngineErrors.h"
#include "engine/storage/IndexTree.h"
#include "engine/storage/TDataFile.h"
#include "engine/storage/TIndexPagePin.h"

namespace korvel {

TIndexHandle::TIndexHandle(TIndexFile& file, uint8_t number) : file_(file) { order_.Number = number; }

void TIndexHandle::Raise(uint16_t code) const {
  RaiseErrorWithContext(code, ErrorContext{.database = file_.DatabaseName(), .table = file_.TableName()});
}

void TIndexHandle::RaiseCorrupt() const {
  RaiseErrorWithContext(KORVEL_INDEXCORRUPT, ErrorContext{.database = file_.DatabaseName(),
                                                          .table = file_.TableName(),
                                                          .index = order_.Descriptor.Name});
}

void TIndexHandle::Refresh(const TDataFile& data) {
  const bool collationChanged = !loaded_ || data.LanguageId() != order_.LanguageId() ||
                                data.SortId() != order_.SortId();
  if (!collationChanged && descriptorGeneration_ == file_.Header.DescriptorGeneration() &&
      fieldsVersion_ == data.FieldsVersion()) {
    return;
  }
  if (collationChanged) order_.SetLanguage(data.LanguageId(), data.SortId());
  Load(data);
  descriptorGeneration_ = file_.Header.DescriptorGeneration();
  fieldsVersion_ = data.FieldsVersion();
  loaded_ = true;
}

// The descriptor's key fields as the table's fields lay them out in a record buffer.
void TIndexHandle::Load(const TDataFile& data) {
  order_.Descriptor = file_.Header.GetIndexDescriptor(order_.Number);
  const TIndexDescriptor& descriptor = order_.Descriptor;
  order_.Fields.clear();
  // The text index's field list names the fields under it, not key fields.
  const int fieldCount =
      order_.Number == kTextIndex ? 0 : std::min<int>(descriptor.FieldCount, kMaxIndexKeyFields);
  for (int i = 0; i < fieldCount; ++i) {
    TFieldDescriptor field;
    if (descriptor.FieldNumbers[i] == 0 || !data.FieldDescByNumber(descriptor.FieldNumbers[i], field)) break;
    order_.Fields.push_back(
        {field.KeyShape(), field.Offset, descriptor.FieldDescending[i] != 0, field.IsAutoIncrement()});
  }
  order_.Prepare();
  // Every key built, searched for and copied for the index is KeyLength bytes: a length
  // that the key fields do not make is damage. (A slot without key fields holds no
  // index: a table without a primary index has none in its first slot.)
  const bool ordinary = order_.Number != kDeletedIndex && order_.Number != kTextIndex && descriptor.FieldCount > 0;
  if (ordinary && (descriptor.KeyLength == 0 || !order_.KeySizeMatchesFields())) Raise(KORVEL_HEADERCORRUPT);
}

// --- Reading the tree ---

bool TIndexHandle::FetchPage(TIndexFileCursor& check, int32_t number, TPage*& page) {
  TakeGatheredKeys(check);
  return ReadPage(check, number, page);
}

bool TIndexHandle::Descend(TIndexFileCursor& check, const TPageSearch& search, TIndexLeafWalk& walk, bool& empty) {
  walk.Leaf.Clear();
  walk.CopiedAt = 0;
  return VisitLeaf(check, search, empty, [&](const TPage& leaf, int entry, int32_t position) {
    CopyLeaf(leaf, walk);
    walk.Entry = entry;
    walk.Position = position;
  });
}

template <typename Search, typename Visit>
bool TIndexHandle::VisitLeaf(TIndexFileCursor& check, const Search& search, bool& empty, Visit&& visit,
                             bool packedLeaf) {
  empty = false;
  TakeGatheredKeys(check);
  TPage* page = nullptr;
  if (!file_.GetRootPage(order_.Number, check, page, packedLeaf)) return false;
  if (page == nullptr) {
    empty = true;
    return true;
  }
  int64_t total = 0;
  trail_.Mark = 0;
  // A damaged page (a leaf whose type byte says branch, a child link back up the tree)
  // would lead down for ever: no sound tree is deeper than the descent path.
  for (int level = 1;; ++level) {
    int32_t child = 0;
    {
      TIndexPagePin pin(file_, page);
      if (!IsUsableTreePage(*page) || level > kMaxIndexLevels) Raise(KORVEL_INDEXCORRUPT);
      if (packedLeaf && page->HeldPacked()) {
        visit(*page, 0, 0);
        return true;
      }
      const int entry = search(*page, total);
      trail_.Pages[level] = page->Number;
      trail_.Entries[level] = entry;
      if (page->IsLeaf()) {
        trail_.Levels = level;
        trail_.Mark = file_.PageMark();
        visit(*page, entry, static_cast<int32_t>(total + 1));
        return true;
      }
      child = page->Link(entry);
    }
    if (!ReadPage(check, child, page, packedLeaf)) return false;
  }
}

// Leaves link both ways, and a walk enters each at most once: a neighbour that does
// not link back, or more leaves than the file has pages, is a damaged chain (one
// leading round in a loop would be walked for ever).
void TIndexHandle::CheckEnteredLeaf(const TPage& leaf, int32_t from, bool forward, int32_t hops) const {
  const bool linksBack = (forward ? leaf.Prior : leaf.Next) == from;
  if (!IsUsableTreePage(leaf) || !linksBack || hops > file_.PageCounter(order_.Number)) Raise(KORVEL_INDEXCORRUPT);
}

bool TIndexHandle::Step(TIndexFileCursor& check, TIndexLeafWalk& walk, bool forward, bool& moved) {
  moved = false;
  if (forward ? walk.Entry < walk.Leaf.Count : walk.Entry > 1) {
    walk.Entry += forward ? 1 : -1;
    walk.Position += forward ? 1 : -1;
    moved = true;
    return true;
  }
  const int32_t neighbour = forward ? walk.Leaf.Next : walk.Leaf.Prior;
  if (neighbour == 0) return true;
  // Along the leaves the walk's descent found: gathered keys wait for the next descent.
  TPage* page = nullptr;
  if (!ReadPage(check, neighbour, page)) return false;
  TIndexPagePin pin(file_, page);
  CheckEnteredLeaf(*page, walk.Leaf.Number, forward, ++walk.LeafHops);
  CopyLeaf(*page, walk);
  walk.Entry = forward ? 1 : walk.Leaf.Count;
  walk.Position += forward ? 1 : -1;
  moved = true;
  return true;
}

// Only the numbers of the leaf left behind and of the next one are kept between two
// pages: no pin is held across a page request, which may find the table changed and
// drop the cached pages.
template <typename Take>
bool TIndexHandle::WalkLeavesAfter(TIndexFileCursor& check, int32_t from, int32_t next, Take&& take,
                                   bool packedLeaf) {
  for (int32_t hops = 1; next != 0; ++hops) {
    TPage* page = nullptr;
    if (!ReadPage(check, next, page, packedLeaf)) return false;
    TIndexPagePin pin(file_, page);
    CheckEnteredLeaf(*page, from, true, hops);
    if (!take(*page)) return true;
    from = page->Number;
    next = page->Next;
  }
  return true;
}

bool TIndexHandle::KeyExistsOnce(TIndexFileCursor& check, const uint8_t* key, bool& exists) {
  const auto search = [&](const TPage& page, int64_t&) {
    bool found = false;
    return page.FindExact(key, order_, found);
  };
  bool empty = false;
  exists = false;
  return VisitLeaf(check, search, empty, [&](const TPage& leaf, int entry, int32_t) {
    exists = order_.CompareKeys(leaf.Key(entry), key) == 0;
  });
}

bool TIndexHandle::KeyExists(TIndexFileCursor& check, const uint8_t* key) {
  bool exists = false;
  while (!KeyExistsOnce(check, key, exists)) {
  }
  return exists;
}

bool TIndexHandle::RefusesRepeatedKeys() const {
  return order_.Descriptor.Unique || Number() == kDeletedIndex || Number() == kTextIndex;
}

bool TIndexHandle::IsDuplicate(TIndexFileCursor& check, const uint8_t* key) {
  return RefusesRepeatedKeys() && KeyExists(check, key);
}

namespace {

void ClearMembers(TRecordsBitmap& bitmap) { bitmap.ClearAll(); }
void ClearMembers(std::vector<int32_t>& slots) { slots.clear(); }

}  // namespace

void TIndexHandle::CollectKeyRange(TIndexFileCursor& check, const uint8_t* low, const uint8_t* high,
                                   TRecordsBitmap& bitmap) {
  while (!CollectKeyRangeOnce(check, low, high, TKeyRangeEnds{}, bitmap)) {
  }
}

void TIndexHandle::CollectKeyRange(TIndexFileCursor& check, const uint8_t* low, const uint8_t* high,
                                   std::vector<int32_t>& slots, TKeyRangeEnds ends) {
  while (!CollectKeyRangeOnce(check, low, high, ends, slots)) {
  }
}

// Each leaf of the range is read where it is cached, the one it starts in and those it
// goes on into. Into a record bitmap a leaf held packed is read as it is held.
template <typename Members>
bool TIndexHandle::CollectKeyRangeOnce(TIndexFileCursor& check, const uint8_t* low, const uint8_t* high,
                                       TKeyRangeEnds ends, Members& members) {
  ClearMembers(members);
  const int span = order_.CompareKeys(low, high);
  if (span > 0 || (span == 0 && !(ends.LowIncluded && ends.HighIncluded))) return true;
  constexpr bool packedLeaf = std::is_same_v<Members, TRecordsBitmap>;
  // The members are collected without their key positions: no key is counted.
  const auto search = [&](const TPage& page, int64_t&) { return page.FindLowerBound(low, order_); };
  // A low end left out is passed over where the search ends and, should its leaf end
  // with it, on the leaves after it, up to the first entry above it.
  bool pastLow = ends.LowIncluded;
  const auto firstAfterLow = [&](const TPage& leaf, int first) {
    if (pastLow) return first;
    while (first <= leaf.Count && order_.CompareKeys(leaf.Key(first), low) <= 0) ++first;
    pastLow = first <= leaf.Count;
    return first;
  };
  // Whether the range may go on past the leaf held packed: from its first entry past
  // the low end when `fromLow`.
  const auto takePacked = [&](const TPage& leaf, bool fromLow) {
    if constexpr (packedLeaf) {
      return leaf.AddPackedSlotsBetween(fromLow || !pastLow ? low : nullptr, ends.LowIncluded, high,
                                        ends.HighIncluded, order_, members, pastLow);
    }
    return true;
  };
  bool empty = false;
  int32_t left = 0, next = 0;
  const bool visited = VisitLeaf(
      check, search, empty,
      [&](const TPage& leaf, int entry, int32_t) {
        if (leaf.HeldPacked()) {
          if (!takePacked(leaf, true)) return;
        } else {
          // The search ends next to the bound: on the leaf's last entry, when every
          // entry is below it, else on the first entry not below it.
          const bool allBelow = entry == leaf.Count && order_.CompareKeys(leaf.Key(entry), low) < 0;
          const int first = firstAfterLow(leaf, allBelow ? entry + 1 : entry);
          if (first <= leaf.Count && !leaf.AddSlotsUpTo(first, high, order_, members, ends.HighIncluded)) return;
        }
        left = leaf.Number;
        next = leaf.Next;
      },
      packedLeaf);
  if (!visited) return false;
  return WalkLeavesAfter(
      check, left, next,
      [&](const TPage& leaf) {
        if (leaf.HeldPacked()) return takePacked(leaf, false);
        const int first = firstAfterLow(leaf, 1);
        return first > leaf.Count || leaf.AddSlotsUpTo(first, high, order_, members, ends.HighIncluded);
      },
      packedLeaf);
}

// The bound is read on the cached leaf where the descent ends, and on its neighbour
// when it lies one entry past that leaf's edge: a count copies no leaf but the one a
// caller asks for.
bool TIndexHandle::CountedBound(TIndexFileCursor& check, const uint8_t* key, bool lower, int32_t& sequence,
                                TIndexLeafWalk* leafCopy) {
  sequence = 0;
  if (leafCopy != nullptr) leafCopy->CopiedAt = 0;
  const auto search = [&](const TPage& page, int64_t& total) {
    return lower ? page.FindLowerBound(key, order_, total) : page.FindUpperBound(key, order_, total);
  };
  // Whether an entry's key lies on the far side of the key, seen from the bound's side.
  const auto outside = [&](const uint8_t* entryKey) {
    const int order = order_.CompareKeys(entryKey, key);
    return lower ? order < 0 : order > 0;
  };
  const int step = lower ? 1 : -1;
  bool empty = false;
  int32_t leafNumber = 0, neighbour = 0, position = 0;
  const bool visited = VisitLeaf(check, search, empty, [&](const TPage& leaf, int entry, int32_t at) {
    if (leafCopy != nullptr) {
      CopyLeaf(leaf, *leafCopy);
      leafCopy->Entry = entry;
      leafCopy->Position = at;
    }
    if (!outside(leaf.Key(entry))) {
      sequence = at;
      return;
    }
    const int next = entry + step;
    if (next >= 1 && next <= leaf.Count) {
      if (!outside(leaf.Key(next))) sequence = at + step;
      return;
    }
    leafNumber = leaf.Number;
    neighbour = lower ? leaf.Next : leaf.Prior;
    position = at + step;
  });
  if (!visited) return false;
  if (empty || neighbour == 0) return true;
  TPage* page = nullptr;
  if (!FetchPage(check, neighbour, page)) return false;
  TIndexPagePin pin(file_, page);
  CheckEnteredLeaf(*page, leafNumber, lower, 1);
  if (!outside(page->Key(lower ? 1 : page->Count))) sequence = position;
  return true;
}

// The leaf of the low key holds the high key's bound when its first key is not above the
// high key (every entry before the leaf is not either) and it is the last leaf or its
// last key is above the high key (no entry after it is below): the bound is then the
// last entry of the leaf not above the high key, numbered from the leaf's place.
bool TIndexHandle::CountedRange(TIndexFileCursor& check, const uint8_t* low, const uint8_t* high, int32_t& first,
                                int32_t& last, TIndexLeafWalk& lowLeaf) {
  last = 0;
  if (!CountedBound(check, low, true, first, &lowLeaf)) return false;
  const TPage& leaf = lowLeaf.Leaf;
  if (lowLeaf.CopiedAt != 0 && leaf.IsLeaf() && leaf.Count > 0 && order_.CompareKeys(leaf.Key(1), high) <= 0 &&
      (leaf.Next == 0 || order_.CompareKeys(leaf.Key(leaf.Count), high) > 0)) {
    last = lowLeaf.Position - lowLeaf.Entry + leaf.LastAtMost(high, order_);
    return true;
  }
  return CountedBound(check, high, false, last);
}

// A range that ends inside the leaf where its first key lies (an entry above the high
// end follows in that leaf, as for the keys of one value) is counted there, by one
// descent; `counted` stays false for any other range.
bool TIndexHandle::CountKeysInOneLeaf(TIndexFileCursor& check, const uint8_t* low, const uint8_t* high,
                                      int32_t& count, bool& counted) {
  counted = false;
  const auto search = [&](const TPage& page, int64_t&) { return page.FindLowerBound(low, order_); };
  bool empty = false;
  return VisitLeaf(check, search, empty, [&](const TPage& leaf, int entry, int32_t) {
    if (entry < 1 || order_.CompareKeys(leaf.Key(entry), low) < 0) return;
    const int last = leaf.LastAtMost(high, order_);
    if (last >= leaf.Count) return;
    count = last >= entry ? last - entry + 1 : 0;
    counted = true;
  });
}

int32_t TIndexHandle::CountKeysInRange(TIndexFileCursor& check, const uint8_t* low, const uint8_t* high) {
  if (order_.CompareKeys(low, high) > 0) return 0;
  int32_t count = 0;
  bool counted = false;
  while (!CountKeysInOneLeaf(check, low, high, count, counted)) {
  }
  if (counted) return count;
  int32_t first = 0, last = 0;
  while (!CountedBound(check, low, true, first)) {
  }
  while (!CountedBound(check, high, false, last)) {
  }
  return first > 0 && last >= first ? last - first + 1 : 0;
}

// --- Changing the tree ---

void TIndexHandle::InsertKey(TIndexFileCursor& check, const uint8_t* key, int32_t slot) {
  TakeGatheredKeys(check);
  TIndexPages pages(file_, order_.Number, order_, check);
  korvel::InsertKey(pages, path_, key, slot);
}

void TIndexHandle::InsertKeys(TIndexFileCursor& check, const std::function<const uint8_t*(int32_t& slot)>& next,
                              bool build) {
  TakeGatheredKeys(check);
  TIndexPages pages(file_, order_.Number, order_, check);
  korvel::InsertKeys(pages, path_, next, build ? TEdgeSplit::KeepFull : TEdgeSplit::Halves);
}

void TIndexHandle::InsertSortedRun(TIndexFileCursor& check, TIndexKeyRun& run) {
  TakeGatheredKeys(check);
  TIndexPages pages(file_, order_.Number, order_, check);
  korvel::InsertKeys(pages, path_, [&run](int32_t& slot) { return run.Next(slot); }, TEdgeSplit::KeepFull);
}

bool TIndexHandle::InsertKeyUnlessHeld(TIndexFileCursor& check, const uint8_t* key, int32_t slot) {
  TakeGatheredKeys(check);
  TIndexPages pages(file_, order_.Number, order_, check);
  return korvel::InsertKeyUnlessHeld(pages, path_, key, slot);
}

void TIndexHandle::DeleteKey(TIndexFileCursor& check, const uint8_t* key) {
  TakeGatheredKeys(check);
  if (RootPage() == 0) RaiseCorrupt();
  TIndexPages pages(file_, order_.Number, order_, check);
  korvel::DeleteKey(pages, path_, key);
}

// The checks of an exact search (a look-up through VisitLeaf), made on the descent of
// the removal: a damaged page, or a key the index does not hold, raises the error that
// looking the key up first would have raised, before the tree changes.
class TIndexHandle::ExistingKeyCheck final : public TDescentCheck {
 public:
  ExistingKeyCheck(const TIndexHandle& index, const uint8_t* key) : index_(index), key_(key) {}
  // The key of the next descent checked.
  void Aim(const uint8_t* key) { key_ = key; }
  void Entered(const TPage& page, int level) const override {
    // A search goes below the deepest level only to find it too deep.
    if (!IsUsableTreePage(page) || (level >= kMaxIndexLevels && !page.IsLeaf())) index_.Raise(KORVEL_INDEXCORRUPT);
  }
  void Reached(const TPage& leaf, int entry) const override {
    if (index_.order_.CompareKeys(leaf.Key(entry), key_) != 0) index_.RaiseCorrupt();
  }

 private:
  const TIndexHandle& index_;
  const uint8_t* key_;
};

// One descent both finds the key and removes it (an exact search and a removal take
// the same entry of every page).
// A key that the last look at the tree found (the record a cursor stands on, as a rule)
// is removed along that look's trail while no page changed since.
void TIndexHandle::DeleteExistingKey(TIndexFileCursor& check, const uint8_t* key) {
  TakeGatheredKeys(check);
  if (RootPage() == 0) RaiseCorrupt();
  const bool trailHolds = trail_.Mark != 0 && trail_.Mark == file_.PageMark();
  TIndexPages pages(file_, order_.Number, order_, check);
  korvel::DeleteCheckedKey(pages, path_, key, ExistingKeyCheck(*this, key), trailHolds ? &trail_ : nullptr);
}

void TIndexHandle::ReplaceKey(TIndexFileCursor& check, const uint8_t* oldKey, const uint8_t* newKey,
                              int32_t slot) {
  DeleteExistingKey(check, oldKey);
  InsertKey(check, newKey, slot);
}

// The pages are collected first: a damaged tree that names a page twice or leads
// deeper than any tree is refused before a page is freed (twice, or for ever). Keys
// kept to go in or out of the index go with its pages (taken now, they could move the
// root the caller read).
void TIndexHandle::FreePages(TIndexFileCursor& check, int32_t root) {
  ForgetGatheredKeys();
  std::vector<int32_t> order;
  std::set<int32_t> seen;
  CollectSubtree(check, root, 1, seen, order);
  for (int32_t number : order) {
    TPage* page = nullptr;
    while (!ReadPage(check, number, page)) {
    }
    file_.FreePage(order_.Number, page);
    file_.ReleasePage(page);
  }
}

void TIndexHandle::CollectSubtree(TIndexFileCursor& check, int32_t number, int level, std::set<int32_t>& seen,
                                  std::vector<int32_t>& order) {
  if (level > kMaxIndexLevels || !seen.insert(number).second) RaiseCorrupt();
  TPage* page = nullptr;
  while (!ReadPage(check, number, page)) {
  }
  std::vector<int32_t> children;
  if (!page->IsLeaf()) {
    for (int i = 1; i <= page->Count; ++i) children.push_back(page->Link(i));
  }
  file_.ReleasePage(page);
  for (int32_t child : children) CollectSubtree(check, child, level + 1, seen, order);
  order.push_back(number);
}

// --- Keys gathered for later ---

namespace {

// Keys gathered before they are inserted: up to 8 MiB with what sorting them adds,
// what 65,536 whole keys took while they were sorted (TGatheredKeys keeps a key of
// the text index in about a byte, so that this holds millions of them).
constexpr size_t kGatheredKeysBytes = size_t{8} << 20;

}  // namespace

// While keys are kept to go out, the lowest key gathered is noted (DeferKeyRemoval);
// the text index, which gathers millions of keys, keeps none to go out.
void TIndexHandle::GatherKey(TIndexFileCursor& check, const uint8_t* key, int32_t slot) {
  if (gathered_ && gathered_->MemoryBytes() >= kGatheredKeysBytes) InsertGatheredKeys(check);
  const auto keyLength = static_cast<size_t>(order_.Descriptor.KeyLength);
  if (!gathered_) {
    gathered_ = std::make_unique<TGatheredKeys>(order_.Descriptor.KeyLength);
    lowestGathered_.clear();
    if (removals_) lowestGathered_.assign(key, key + keyLength);
  } else if (!lowestGathered_.empty() && order_.CompareKeys(key, lowestGathered_.data()) < 0) {
    lowestGathered_.assign(key, key + keyLength);
  }
  gathered_->Add(key, slot);
}

// The removals go out before the gathered keys go in, which is right for a key kept to
// go out and then gathered to go in again; a key gathered and then kept to go out must
// go in first, so a key that may be gathered (none is noted lowest, or it is not below
// the lowest) takes the gathered keys in before it is kept. The removals take at most
// what the gathered keys may.
void TIndexHandle::DeferKeyRemoval(TIndexFileCursor& check, const uint8_t* key, int32_t slot) {
  if (gathered_ && (lowestGathered_.empty() || order_.CompareKeys(key, lowestGathered_.data()) >= 0)) {
    TakeGatheredKeys(check);
  }
  const auto keyLength = static_cast<size_t>(order_.Descriptor.KeyLength);
  if (removals_ && removals_->Size() * (keyLength + 8) >= kGatheredKeysBytes) RemoveDeferredKeys(check);
  if (!removals_) removals_ = std::make_unique<TIndexKeyRun>(order_.Descriptor.KeyLength);
  removals_->Add(key, slot);
}

// Sorted by their bytes (for most orders the index's own, and where not, only fewer
// keys share a leaf with the one before them), the keys go out leaf by leaf
// (DeleteKeysInTurn), each checked as DeleteExistingKey checks it. The key a failure stopped at and those after
// it stay kept.
void TIndexHandle::RemoveDeferredKeys(TIndexFileCursor& check) {
  std::unique_ptr<TIndexKeyRun> run = std::move(removals_);
  // The key going out, once the first was handed out, and its slot.
  const uint8_t* handedOut = nullptr;
  int32_t handedSlot = 0;
  try {
    run->SortForNeighbours();
    if (RootPage() == 0) RaiseCorrupt();
    TIndexPages pages(file_, order_.Number, order_, check);
    ExistingKeyCheck existing(*this, nullptr);
    korvel::DeleteKeysInTurn(
        pages, path_, [&](int32_t& slot) {
          handedOut = run->Next(slot);
          handedSlot = slot;
          return handedOut;
        },
        [&](const uint8_t* key) -> const TDescentCheck& {
          existing.Aim(key);
          return existing;
        });
  } catch (...) {
    auto rest = std::make_unique<TIndexKeyRun>(order_.Descriptor.KeyLength);
    int32_t slot = handedSlot;
    for (const uint8_t* key = handedOut; key != nullptr; key = run->Next(slot)) rest->Add(key, slot);
    removals_ = handedOut != nullptr ? std::move(rest) : std::move(run);
    throw;
  }
}

// Sorted by their bytes, a key gathered twice once (the first, as inserting each unless
// held keeps it): each key goes into the leaf the one before it went into while it
// falls there, without a descent, its leaf and path still in the cache. Bytes order
// the keys as the index does for the most part; where not, the keys go in as well,
// only with fewer of them sharing a leaf. Into an empty index (the first keys of a
// bulk write) the keys that ascend are appended at its right edge without a search,
// its pages split in halves as inserting them one by one splits them (so the tree is
// whole wherever a failure stops the keys); the rest go in as into any index.
void TIndexHandle::InsertGatheredKeys(TIndexFileCursor& check) {
  std::unique_ptr<TGatheredKeys> run = std::move(gathered_);
  try {
    run->Sort();
    TIndexPages pages(file_, order_.Number, order_, check);
    // A key handed out but not taken yet: the first that did not ascend.
    TKeyLeft waiting;
    if (RootPage() == 0) {
      korvel::InsertKeys(
          pages, path_, [&](int32_t& slot) { return run->Next(order_, slot); }, TEdgeSplit::Halves, &waiting);
      if (waiting.key == nullptr) return;
    }
    korvel::InsertAscendingKeysUnlessHeld(pages, path_, [&](int32_t& slot) {
      if (waiting.key == nullptr) return run->Next(order_, slot);
      slot = waiting.slot;
      return std::exchange(waiting.key, nullptr);
    });
  } catch (...) {
    // Every key stays gathered: those inserted already are passed over next time.
    gathered_ = std::move(run);
    throw;
  }
}

}  // namespace korvel
