/*
 * Walks a B-tree from its root, level 1, down to one leaf, noting the entry followed at each level
 * in Path and the page in Pages. Descents by key and to the last entry share one loop and differ
 * only in how they choose an entry; a trail is replayed and verified instead. First keys and
 * counts are then carried up through those recorded levels, so Path, Pages and LeafLevel must be
 * filled first.
 */
#include "engine/storage/IndexTreeChange.h"

#include <algorithm>

#include "engine/base/EngineErrors.h"

namespace korvel {

// A page fetched twice is listed twice, so each pin gets its own release.
TIndexTreeChange::~TIndexTreeChange() {
  for (size_t i = 0; i < pinnedInPlace_; ++i) Store.ReleasePage(pinned_[i]);
  for (TPage* page : pinnedMore_) Store.ReleasePage(page);
}

void TIndexTreeChange::RaiseCorrupt() const {
  RaiseTableError(KORVEL_INDEXCORRUPT, Store.TableName());
}

TPage* TIndexTreeChange::Fetch(int32_t number) {
  if (number == 0) RaiseCorrupt();
  TPage* page = nullptr;
  while (!Store.GetPage(number, false, page)) {
  }
  Pin(page);
  if (page->Type == kParameterPage) RaiseCorrupt();  // no page of a tree
  return page;
}

TPage* TIndexTreeChange::FetchOnDescent(int32_t number, int level) {
  if (Check == nullptr) return Fetch(number);
  TPage* page = nullptr;
  while (!Store.GetPage(number, false, page)) {
  }
  // Pinned before the check, so the destructor releases the page even when the check throws.
  Pin(page);
  Check->Entered(*page, level);
  if (page->Type == kParameterPage) RaiseCorrupt();
  return page;
}

void TIndexTreeChange::Descend(const uint8_t* key, bool forDelete) {
  const TKeyOrder& order = Store.KeyOrder();
  DescendChoosing([&](const TPage& page) {
    return forDelete ? page.FindForDelete(key, order) : page.FindForInsert(key, order);
  });
}

void TIndexTreeChange::DescendToLast() {
  DescendChoosing([this](const TPage& page) {
    // A page of a tree without entries is damage: there is no last entry to follow.
    if (page.Count <= 0) RaiseCorrupt();
    return page.Count;
  });
}

bool TIndexTreeChange::DescendAlong(const TIndexTrail& trail, const uint8_t* key) {
  // The range test keeps each level a valid index into Pages.
  if (trail.Levels < 1 || trail.Levels > kMaxIndexLevels || trail.Pages[1] != Store.RootPage()) return false;
  Path.Clear();
  for (int level = 1; level <= trail.Levels; ++level) {
    TPage* page = FetchOnDescent(trail.Pages[level], level);
    Pages[level] = page;
    const int entry = trail.Entries[level];
    Path.Position[level] = entry;
    if (level > 1) Path.Parent[level] = trail.Pages[level - 1];
    if (level == trail.Levels) {
      if (!page->IsLeaf() || entry < 1 || entry > page->Count) return false;
    } else if (page->IsLeaf() || page->Count < 1 || page->Link(std::max(entry, 1)) != trail.Pages[level + 1]) {
      return false;
    }
  }
  Path.Level = trail.Levels;
  LeafLevel = trail.Levels;
  const TPage& leaf = *Pages[LeafLevel];
  // The links may still match while the leaf's entry has changed, so the key itself decides.
  return Store.KeyOrder().CompareKeys(leaf.Key(Path.Position[LeafLevel]), key) == 0;
}

template <typename Choose>
void TIndexTreeChange::DescendChoosing(const Choose& choose) {
  Path.Clear();
  int level = 1;
  TPage* page = FetchOnDescent(Store.RootPage(), level);
  Pages[1] = page;
  for (;;) {
    const int position = choose(*page);
    Path.Position[level] = position;
    if (page->IsLeaf()) break;
    if (level == kMaxIndexLevels) RaiseCorrupt();
    // Position 0, a key before the first entry, follows the first child; Path keeps the 0.
    const int32_t child = page->Link(std::max(position, 1));
    ++level;
    Path.Parent[level] = page->Number;
    page = FetchOnDescent(child, level);
    Pages[level] = page;
  }
  Path.Level = level;
  LeafLevel = level;
}

void TIndexTreeChange::PropagateFirstKey(int level) {
  const uint8_t* key = Pages[level]->Key(1);
  // With positions 0, 0, 1 from the root down, each 0 becomes 1 on the way up, so the new first
  // key reaches the root; a position of 3 is updated and ends the climb.
  for (int l = level; l > 1 && Path.Position[l] == 1; --l) {
    TPage* parent = Pages[l - 1];
    int position = std::max(Path.Position[l - 1], 1);
    Path.Position[l - 1] = position;
    parent->SetKey(position, key);
  }
}

void TIndexTreeChange::AdjustCountsAboveTop(int32_t delta) {
  for (int l = 1; l < TopLevel && l <= LeafLevel; ++l) {
    TPage* page = Pages[l];
    if (!page->KeepsCounts()) continue;
    int position = std::max(Path.Position[l], 1);
    // Added in 64 bits, so INT32_MAX plus 1 is caught instead of overflowing.
    const int64_t count = int64_t{page->EntryCount(position)} + delta;
    if (count < 0 || count > INT32_MAX) RaiseCorrupt();  // a damaged count
    page->SetEntryCount(position, static_cast<int32_t>(count));
  }
}

}  // namespace korvel
