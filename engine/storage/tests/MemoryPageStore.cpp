/*
 * Holds index pages in memory by page number and walks the whole tree to verify it. A fetch pins a
 * page and a release unpins it, and fetching the number one past the last page appends a new one.
 * Freed pages form a chain through their Next fields, and allocation takes from that chain before
 * it grows the store. The checker reads through the same page-store interface, level by level from
 * the root, then follows the free chain and accounts for each page number. It stops at the first
 * broken rule, so the entries collected by then may be partial.
 */
#include "MemoryPageStore.h"

#include <map>
#include <set>

#include "engine/base/EngineErrors.h"

namespace korvel::testing {

TMemoryPageStore::TMemoryPageStore(const TPageFormat& format, int32_t pageLimit)
    : format_(format), order_(format.KeyLength), pageLimit_(pageLimit) {
  // Slot 0 stays null so that a page number is its own index and 0 can mean "no page"; the first
  // page made is number 1.
  pages_.push_back(nullptr);
}

bool TMemoryPageStore::GetPage(int32_t number, bool newPage, TPage*& page) {
  if (number <= 0 || number > PageCounter()) RaiseTableError(KORVEL_INDEXCORRUPT, TableName());
  if (number == PageCounter()) {
    // The limit is the highest page number allowed: with a limit of 3, pages 1 to 3 can be made
    // and asking for 4 raises table full.
    if (number > pageLimit_) RaiseTableError(KORVEL_TABLEFULL, TableName());
    // Each page is its own heap object, so pointers held by callers stay valid when the vector
    // grows.
    pages_.push_back(std::make_unique<TPage>());
    pages_.back()->Bind(number, 0, format_);
    pages_.back()->TableName = TableName();
  }
  page = pages_[number].get();
  (void)newPage;
  ++page->PinCount;
  return true;
}

void TMemoryPageStore::ReleasePage(TPage* page) {
  if (page == nullptr || page->PinCount == 0) return;
  if (--page->PinCount > 0 || !page->Dirty || roundTripEvery_ == 0) return;
  // Only last-pin releases of dirty pages are counted; with n = 3, the third, sixth and ninth of
  // them make the round trip.
  if (++releases_ % roundTripEvery_ != 0) return;
  uint8_t image[kIndexPageSize];
  bool freed = page->Freed;
  page->Store(image);
  page->Load(image, false);
  page->Freed = freed;
}

bool TMemoryPageStore::AllocatePage(TPage*& page) {
  int32_t number = freeHead_ != 0 ? freeHead_ : PageCounter();
  GetPage(number, true, page);
  // The next free page must be read before Clear below resets the page, or the rest of the chain
  // could be lost.
  if (freeHead_ != 0) freeHead_ = page->Next;
  page->Bind(number, 0, format_);
  page->Clear();
  return true;
}

// Pushes the page on the front of the free list: after freeing 5 and then 7, allocation hands out
// 7 first. The caller's pin remains and still has to be released.
void TMemoryPageStore::FreePage(TPage* page) {
  page->Next = freeHead_;
  page->Freed = true;
  page->Dirty = true;
  freeHead_ = page->Number;
}

std::string TMemoryPageStore::Check(TTreeEntries* entries) {
  // Pins are checked first because the tree check takes pins of its own.
  for (size_t n = 1; n < pages_.size(); ++n) {
    if (pages_[n]->PinCount != 0) return "page " + std::to_string(n) + " still pinned";
  }
  return CheckIndexTree(*this, freeHead_, PageCounter(), entries);
}

namespace {

std::string KeyText(const TPage& page, int i) {
  return std::string(reinterpret_cast<const char*>(page.Key(i)), page.Format.KeyLength);
}

// Fetches pages for the checker and releases them all at the end.
class TCheckerPages {
 public:
  explicit TCheckerPages(TIndexPageStore& store) : store_(store) {}
  ~TCheckerPages() {
    for (TPage* page : pinned_) store_.ReleasePage(page);
  }
  TPage& Get(int32_t number) {
    TPage* page = nullptr;
    while (!store_.GetPage(number, false, page)) {
    }
    // A page fetched twice is listed twice, so each pin gets its own release, on early returns
    // too.
    pinned_.push_back(page);
    return *page;
  }

 private:
  TIndexPageStore& store_;
  std::vector<TPage*> pinned_;
};

}  // namespace

std::string CheckIndexTree(TIndexPageStore& store, int32_t freeHead, int32_t pageCounter,
                           TTreeEntries* entries) {
  const TKeyOrder& order = store.KeyOrder();
  TCheckerPages pages(store);
  std::set<int32_t> used;
  // Pages level by level, left to right, as the branches list them.
  std::vector<int32_t> level;
  if (store.RootPage() != 0) level.push_back(store.RootPage());
  bool rootLevel = true;
  std::string previousKey;
  bool havePrevious = false;
  while (!level.empty()) {
    std::vector<int32_t> below;
    bool leaves = pages.Get(level[0]).IsLeaf();
    for (size_t j = 0; j < level.size(); ++j) {
      TPage& page = pages.Get(level[j]);
      std::string at = "page " + std::to_string(page.Number) + ": ";
      // This also ends the walk when a branch points back up the tree.
      if (!used.insert(page.Number).second) return at + "reached twice";
      if (page.Freed) return at + "in the tree and freed";
      if (page.IsLeaf() != leaves) return at + "leaves at different depths";
      uint8_t expectedType = rootLevel ? (leaves ? kRootLeafPage : kRootBranchPage)
                                       : (leaves ? kLeafPage : kBranchPage);
      if (page.Type != expectedType) return at + "type " + std::to_string(page.Type);
      if (page.Count == 0) return at + "no entries";
      if (page.IsOverfull()) return at + "overfull";
      // The root is exempt, since a small tree may not fill it.
      if (!rootLevel && page.IsUnderfull()) return at + "underfull";
      // Neighbours come from the whole level, so links must also join pages under different
      // parents.
      int32_t prior = j == 0 ? 0 : level[j - 1];
      int32_t next = j + 1 == level.size() ? 0 : level[j + 1];
      if (page.Prior != prior || page.Next != next) return at + "level links broken";
      if (page.IsCompressedLeaf()) {
        TPage copy;
        copy.Assign(page);
        copy.ComputePackedSize();
        if (copy.PackedSize != page.PackedSize) return at + "packed size out of step";
      }
      for (int i = 1; i <= page.Count; ++i) {
        if (i > 1 && order.CompareKeys(page.Key(i - 1), page.Key(i)) >= 0) {
          return at + "keys out of order";
        }
        if (leaves) {
          std::string key = KeyText(page, i);
          // The previous key carries over from page to page, so equal or falling keys across a
          // page boundary are caught as well.
          if (havePrevious && key <= previousKey) return at + "leaf chain out of order";
          previousKey = key;
          havePrevious = true;
          if (entries) entries->emplace_back(key, page.Link(i));
          continue;
        }
        int32_t child = page.Link(i);
        // Tested before the fetch, because fetching page number pageCounter would append a page to
        // the memory store.
        if (child <= 0 || child >= pageCounter) return at + "bad child";
        TPage& c = pages.Get(child);
        if (c.Count == 0 || KeyText(c, 1) != KeyText(page, i)) return at + "first key differs";
        if (page.KeepsCounts() && page.EntryCount(i) != c.SubtreeCount()) {
          return at + "count " + std::to_string(page.EntryCount(i)) + " for subtree of " +
                 std::to_string(c.SubtreeCount());
        }
        below.push_back(child);
      }
    }
    level = below;
    rootLevel = false;
  }
  // The free list holds exactly the pages outside the tree.
  std::set<int32_t> freed;
  for (int32_t n = freeHead; n != 0;) {
    if (n < 0 || n >= pageCounter) return "free list leaves the file";
    if (!freed.insert(n).second) return "free list loops";
    if (used.count(n)) return "page " + std::to_string(n) + " in the tree and the free list";
    n = pages.Get(n).Next;
  }
  // With pageCounter 6, pages 1 to 5 exist, so 3 in the tree need 2 on the free list.
  if (used.size() + freed.size() != static_cast<size_t>(pageCounter - 1)) return "pages lost";
  return "";
}

}  // namespace korvel::testing
