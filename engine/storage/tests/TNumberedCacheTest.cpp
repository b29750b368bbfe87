#include "engine/storage/TNumberedCache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

using namespace korvel;

namespace {

struct TItem {
  int32_t number = 0;
  bool dirty = false;
  int pins = 0;
};

struct TItemTraits {
  static int32_t Number(const TItem& item) { return item.number; }
  static bool Dirty(const TItem& item) { return item.dirty; }
  static bool Pinned(const TItem& item) { return item.pins > 0; }
};

using TItemCache = TNumberedCache<TItem, TItemTraits>;

TItem* Add(TItemCache& cache, int32_t number) {
  auto item = std::make_unique<TItem>();
  item->number = number;
  return cache.Insert(std::move(item));
}

std::vector<int32_t> NumbersOf(const std::vector<TItem*>& items) {
  std::vector<int32_t> numbers;
  for (const TItem* item : items) numbers.push_back(item->number);
  return numbers;
}

std::vector<int32_t> CollectDirty(TItemCache& cache) {
  std::vector<TItem*> dirty;
  cache.CollectDirty(dirty, [](const TItem&) { return true; });
  TItemCache::SortByNumber(dirty);
  return NumbersOf(dirty);
}

}  // namespace

// Items 1..5 added in order (5 the most recent), then some used again, changed or held.
TEST(TNumberedCache, VictimIsTheLeastRecentlyUsedCleanUnpinnedItem) {
  struct Case {
    std::string name;
    std::vector<int32_t> used;  // touched in this order after adding
    std::vector<int32_t> dirty;
    std::vector<int32_t> pinned;
    int32_t victim;  // 0: none
    std::vector<int32_t> byRecency;
  };
  const std::vector<Case> cases = {
      {"untouched", {}, {}, {}, 1, {5, 4, 3, 2, 1}},
      {"used again", {1, 2}, {}, {}, 3, {2, 1, 5, 4, 3}},
      {"dirty and pinned skipped", {}, {1, 3}, {2}, 4, {5, 4, 3, 2, 1}},
      {"use moves past the busy ones", {4}, {1}, {2, 3}, 5, {4, 5, 3, 2, 1}},
      {"all busy", {}, {1, 2, 3}, {4, 5}, 0, {5, 4, 3, 2, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TItemCache cache;
    for (int32_t n = 1; n <= 5; ++n) Add(cache, n);
    for (int32_t n : c.used) cache.Touch(cache.Find(n));
    for (int32_t n : c.dirty) cache.Find(n)->dirty = true;
    for (int32_t n : c.pinned) cache.Find(n)->pins = 1;
    TItem* victim = cache.LeastRecentlyUsedClean();
    EXPECT_EQ(victim ? victim->number : 0, c.victim);
    EXPECT_EQ(NumbersOf(cache.ByRecency()), c.byRecency);
    EXPECT_EQ(NumbersOf(cache.InNumberOrder()), (std::vector<int32_t>{1, 2, 3, 4, 5}));
  }
}

TEST(TNumberedCache, AVictimTakenOverServesAnotherNumber) {
  TItemCache cache;
  for (int32_t n : {4, 8, 6}) Add(cache, n);
  std::unique_ptr<TItem> item = cache.Remove(cache.LeastRecentlyUsedClean());
  ASSERT_TRUE(item);
  EXPECT_EQ(item->number, 4);
  EXPECT_EQ(cache.Find(4), nullptr);
  EXPECT_EQ(cache.Count(), 2u);
  item->number = 2;
  TItem* taken = cache.Insert(std::move(item));
  EXPECT_EQ(cache.Find(2), taken);
  EXPECT_EQ(NumbersOf(cache.ByRecency()), (std::vector<int32_t>{2, 6, 8}));
  EXPECT_EQ(cache.LeastRecentlyUsedClean()->number, 8);

  // A number cached already keeps its item.
  EXPECT_EQ(Add(cache, 6), nullptr);
  EXPECT_EQ(cache.Count(), 3u);
  // An item that is not the cache's own stays where it is.
  TItem stranger{8};
  EXPECT_EQ(cache.Remove(&stranger), nullptr);
  EXPECT_NE(cache.Find(8), nullptr);
}

TEST(TNumberedCache, FlushLooksAtTouchedItemsOnly) {
  TItemCache cache;
  for (int32_t n = 1; n <= 6; ++n) Add(cache, n);
  EXPECT_EQ(cache.TouchedCount(), 6u);
  cache.Find(2)->dirty = true;
  cache.Find(5)->dirty = true;
  cache.Find(6)->dirty = true;
  cache.Find(6)->pins = 1;
  cache.Find(3)->pins = 1;
  EXPECT_EQ(CollectDirty(cache), (std::vector<int32_t>{2, 5}));
  // Clean unpinned items left the list; dirty and pinned ones stay.
  EXPECT_EQ(cache.TouchedCount(), 4u);

  // Written: clean now, they leave the list at the next look.
  cache.Find(2)->dirty = cache.Find(5)->dirty = false;
  cache.Find(6)->pins = cache.Find(3)->pins = 0;
  EXPECT_EQ(CollectDirty(cache), (std::vector<int32_t>{6}));
  cache.Find(6)->dirty = false;
  EXPECT_EQ(CollectDirty(cache), std::vector<int32_t>{});
  EXPECT_EQ(cache.TouchedCount(), 0u);

  // Using an item touches it again; looking it up alone does not.
  EXPECT_EQ(cache.Use(77), nullptr);
  ASSERT_NE(cache.Use(4), nullptr);
  cache.Find(4)->dirty = true;
  EXPECT_EQ(CollectDirty(cache), (std::vector<int32_t>{4}));
  EXPECT_EQ(cache.TouchedCount(), 1u);
  cache.Find(1)->pins = 1;
  cache.KeepTouched(cache.Find(1));
  EXPECT_EQ(cache.TouchedCount(), 2u);
  EXPECT_EQ(NumbersOf(cache.ByRecency()).front(), 4);  // kept its place
}

// Items read in clean stay out of the touched list, also when a reader copies them;
// once someone uses one to change it, a flush finds it.
TEST(TNumberedCache, CleanItemsReadInWaitUntouchedUntilUsed) {
  TItemCache cache;
  for (int32_t n = 1; n <= 4; ++n) {
    auto item = std::make_unique<TItem>();
    item->number = n;
    ASSERT_NE(cache.Insert(std::move(item), false), nullptr);
  }
  EXPECT_EQ(cache.TouchedCount(), 0u);
  EXPECT_EQ(NumbersOf(cache.ByRecency()), (std::vector<int32_t>{4, 3, 2, 1}));

  EXPECT_EQ(cache.UseToCopy(9), nullptr);
  ASSERT_NE(cache.UseToCopy(2), nullptr);
  EXPECT_EQ(cache.TouchedCount(), 0u);
  EXPECT_EQ(cache.LeastRecentlyUsedClean()->number, 1);

  cache.Use(3)->dirty = true;
  EXPECT_EQ(CollectDirty(cache), (std::vector<int32_t>{3}));
}

TEST(TNumberedCache, RemovedItemsLeaveTheTouchedList) {
  TItemCache cache;
  for (int32_t n = 1; n <= 5; ++n) Add(cache, n)->dirty = true;
  cache.Remove(cache.Find(2));  // from the middle of the list
  cache.Remove(cache.Find(5));  // its end
  EXPECT_EQ(cache.TouchedCount(), 3u);
  EXPECT_EQ(CollectDirty(cache), (std::vector<int32_t>{1, 3, 4}));
  EXPECT_EQ(NumbersOf(cache.ByRecency()), (std::vector<int32_t>{4, 3, 1}));

  std::vector<std::unique_ptr<TItem>> all = cache.TakeAll();
  EXPECT_EQ(all.size(), 3u);
  EXPECT_EQ(cache.Count(), 0u);
  EXPECT_EQ(cache.TouchedCount(), 0u);
  EXPECT_EQ(cache.LeastRecentlyUsedClean(), nullptr);
  // The cache works on after being emptied.
  Add(cache, 3)->dirty = true;
  EXPECT_EQ(CollectDirty(cache), (std::vector<int32_t>{3}));
}

TEST(TNumberedCache, WritesInAscendingRunsOfConsecutiveNumbers) {
  struct Case {
    std::vector<int32_t> numbers;
    size_t longest;
    std::vector<std::vector<int32_t>> runs;
  };
  const std::vector<Case> cases = {
      {{12, 3, 8, 2, 7, 4}, 100, {{2, 3, 4}, {7, 8}, {12}}},
      {{12, 3, 8, 2, 7, 4}, 2, {{2, 3}, {4}, {7, 8}, {12}}},
      {{5}, 1, {{5}}},
      {{}, 1, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::unique_ptr<TItem>> owned;
    std::vector<TItem*> items;
    for (int32_t n : c.numbers) {
      owned.push_back(std::make_unique<TItem>(TItem{n}));
      items.push_back(owned.back().get());
    }
    std::vector<std::vector<int32_t>> runs;
    TItemCache::WriteInRuns(
        items, [&](std::span<TItem* const> run) { runs.push_back(NumbersOf({run.begin(), run.end()})); }, c.longest);
    EXPECT_EQ(runs, c.runs);
  }
}

// A failed run ends the flush: its items and those of later runs stay dirty and
// touched, and the next flush finds them again.
TEST(TNumberedCache, AFailedWriteLeavesItsItemsForTheNextFlush) {
  TItemCache cache;
  for (int32_t n : {1, 2, 5, 6, 9}) Add(cache, n)->dirty = true;
  std::vector<TItem*> dirty;
  cache.CollectDirty(dirty, [](const TItem&) { return true; });
  auto write = [](std::span<TItem* const> run) {
    if (run.front()->number == 5) throw std::runtime_error("write failed");
    for (TItem* item : run) item->dirty = false;
  };
  EXPECT_THROW(TItemCache::WriteInRuns(dirty, write), std::runtime_error);
  EXPECT_EQ(CollectDirty(cache), (std::vector<int32_t>{5, 6, 9}));
  EXPECT_EQ(cache.TouchedCount(), 3u);
}

// A copied item keeps its place until a search for a victim reaches it; then it moves
// to the front as a use would have moved it, and the search goes on past it.
TEST(TNumberedCache, CopiedItemsGetASecondChanceBeforeTheyAreTakenOver) {
  struct Case {
    std::string name;
    std::vector<int32_t> copied;  // items 1..4 added in order, then copied
    std::vector<int32_t> dirty;
    int32_t victim;
    std::vector<int32_t> byRecency;  // after the search
  };
  const std::vector<Case> cases = {
      {"none copied", {}, {}, 1, {4, 3, 2, 1}},
      {"the oldest copied", {1}, {}, 2, {1, 4, 3, 2}},
      {"the two oldest copied", {2, 1}, {}, 3, {2, 1, 4, 3}},
      {"all copied: the first passed", {3, 1, 4, 2}, {}, 1, {4, 3, 2, 1}},
      {"the newest alone clean and copied", {4}, {1, 2, 3}, 4, {4, 3, 2, 1}},
      {"a dirty copied item stays", {1}, {1}, 2, {4, 3, 2, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TItemCache cache;
    for (int32_t n = 1; n <= 4; ++n) Add(cache, n);
    for (int32_t n : c.dirty) cache.Find(n)->dirty = true;
    for (int32_t n : c.copied) ASSERT_NE(cache.UseToCopy(n), nullptr);
    TItem* victim = cache.LeastRecentlyUsedClean();
    ASSERT_NE(victim, nullptr);
    EXPECT_EQ(victim->number, c.victim);
    EXPECT_EQ(NumbersOf(cache.ByRecency()), c.byRecency);
    // The second chance is spent: the next search takes the same victim.
    EXPECT_EQ(cache.LeastRecentlyUsedClean(), victim);
  }
}

// The cache against a plain recency list, with most items dirty as in a transaction:
// every search must name the same victim as a walk of the whole list from its least
// recent end. Items change the way their holders change them: made dirty, pinned or
// clean only after being used or kept touched, clean after a flush wrote them,
// unpinned at any time.
TEST(TNumberedCache, VictimsMatchASimpleModelWithManyDirtyItems) {
  for (const unsigned dirtyPercent : {60u, 97u, 100u}) {
    SCOPED_TRACE("dirty percent " + std::to_string(dirtyPercent));
    std::mt19937 random(dirtyPercent);
    auto percent = [&](unsigned p) { return random() % 100 < p; };
    TItemCache cache;
    std::list<TItem*> model;  // most recently used first
    std::set<TItem*> copied;  // copied out since they last moved to the front
    auto front = [&](TItem* item) {
      model.remove(item);
      model.push_front(item);
      copied.erase(item);
    };
    auto forget = [&](TItem* item) {
      model.remove(item);
      copied.erase(item);
    };
    // A copied clean unpinned item met on the way moves to the front, after every item
    // the walk has yet to meet.
    auto modelVictim = [&]() -> TItem* {
      std::vector<TItem*> walk(model.rbegin(), model.rend());
      for (size_t i = 0; i < walk.size(); ++i) {
        TItem* item = walk[i];
        if (item->dirty || item->pins > 0) continue;
        if (copied.count(item) == 0) return item;
        front(item);
        walk.push_back(item);
      }
      return nullptr;
    };
    auto pick = [&]() { return *std::next(model.begin(), static_cast<long>(random() % model.size())); };
    // What a holder of the item does with it.
    auto change = [&](TItem* item) {
      if (percent(80)) item->dirty = percent(dirtyPercent);
      if (percent(10)) ++item->pins;
    };
    int32_t nextNumber = 1;
    for (int step = 0; step < 20000; ++step) {
      const unsigned op = random() % 100;
      if (model.empty() || op < 30) {
        TItem* item = Add(cache, nextNumber++);
        model.push_front(item);
        change(item);
      } else if (op < 40) {
        TItem* item = pick();
        ASSERT_EQ(cache.Use(item->number), item);
        front(item);
        change(item);
      } else if (op < 45) {
        TItem* item = pick();
        ASSERT_EQ(cache.UseToCopy(item->number), item);
        copied.insert(item);
      } else if (op < 50) {
        TItem* item = pick();
        cache.KeepTouched(item);
        change(item);
      } else if (op < 60) {
        TItem* item = pick();
        if (item->pins > 0) --item->pins;
      } else if (op < 62) {
        std::vector<TItem*> dirty;
        cache.CollectDirty(dirty, [&](const TItem&) { return percent(70); });
        for (TItem* item : dirty) item->dirty = false;
      } else if (op < 65) {
        TItem* item = pick();
        forget(item);
        cache.Remove(item);
      } else if (op < 66 && percent(5)) {
        cache.TakeAll();
        model.clear();
        copied.clear();
      } else {
        // Taking over a victim for a new number, as the files do when their cache is full.
        TItem* victim = cache.LeastRecentlyUsedClean();
        ASSERT_EQ(victim, modelVictim()) << "step " << step;
        if (victim != nullptr && percent(70)) {
          forget(victim);
          std::unique_ptr<TItem> item = cache.Remove(victim);
          *item = TItem{nextNumber++};
          model.push_front(cache.Insert(std::move(item)));
          change(model.front());
        }
      }
    }
    EXPECT_EQ(cache.ByRecency(), std::vector<TItem*>(model.begin(), model.end()));
  }
}

namespace {

// Counts the items whose life ended, to see that none is lost or let go twice (the
// cache makes its deleters anew, so the count is shared).
int itemsDeleted = 0;
struct TCountedDelete {
  void operator()(TItem* item) const {
    ++itemsDeleted;
    delete item;
  }
};
using TCountedCache = TNumberedCache<TItem, TItemTraits, std::unique_ptr<TItem, TCountedDelete>>;

}  // namespace

// Emptying in place hands over every item once, whatever the cache went through
// (items removed, so that entries were freed and taken again, and used out of order),
// and leaves a cache that works on; when the taker fails, the items not handed over
// yet end with the cache's emptying and none is handed over twice.
TEST(TNumberedCache, EmptyingInPlaceHandsEveryItemOverOnce) {
  for (const int failAt : {-1, 0, 7, 29}) {
    SCOPED_TRACE(failAt);
    int& deleted = itemsDeleted;
    deleted = 0;
    std::vector<int32_t> handed;
    {
      TCountedCache cache;
      const auto add = [&](int32_t number) {
        cache.Insert(std::unique_ptr<TItem, TCountedDelete>(new TItem{number}));
      };
      for (int32_t n = 1; n <= 40; ++n) add(n);
      for (int32_t n = 3; n <= 40; n += 4) cache.Remove(cache.Find(n));  // ends here
      for (int32_t n = 41; n <= 45; ++n) add(n);                         // in freed entries
      for (int32_t n : {2, 44, 9, 1}) cache.Use(n);
      cache.Find(6)->dirty = true;
      const int removed = deleted;
      const auto take = [&](std::unique_ptr<TItem, TCountedDelete> item) {
        if (static_cast<int>(handed.size()) == failAt) throw std::runtime_error("taker failed");
        handed.push_back(item->number);
      };
      if (failAt < 0) {
        cache.TakeAllInPlace(take);
      } else {
        EXPECT_THROW(cache.TakeAllInPlace(take), std::runtime_error);
      }
      EXPECT_EQ(deleted - removed, 35);
      EXPECT_EQ(cache.Count(), 0u);
      EXPECT_EQ(cache.TouchedCount(), 0u);
      EXPECT_EQ(cache.LeastRecentlyUsedClean(), nullptr);
      add(6);
      EXPECT_EQ(NumbersOf(cache.ByRecency()), (std::vector<int32_t>{6}));
    }
    EXPECT_EQ(deleted, 46);
    std::vector<int32_t> expected;
    for (int32_t n = 1; n <= 45; ++n) {
      if (n > 40 || n % 4 != 3) expected.push_back(n);
    }
    if (failAt >= 0) expected.resize(static_cast<size_t>(failAt));
    std::vector<int32_t> sorted = handed;
    std::sort(sorted.begin(), sorted.end());
    if (failAt < 0) {
      EXPECT_EQ(sorted, expected);
    } else {
      EXPECT_EQ(handed.size(), static_cast<size_t>(failAt));
      EXPECT_EQ(std::set<int32_t>(handed.begin(), handed.end()).size(), handed.size());
    }
  }
}
