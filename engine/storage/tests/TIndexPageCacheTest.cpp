/*
 * Checks which page a cache gives up and which it reports as dirty, and how pages pass between the
 * cache and a bounded pool of spares.
 */
#include "engine/storage/TIndexPageCache.h"

#include <gtest/gtest.h>

using namespace korvel;

namespace {

TPage* AddPage(TIndexPageCache& cache, TPageStack& pool, int32_t number) {
  // The pool starts empty here, so Pop has to supply a page even without a spare.
  std::unique_ptr<TPage> page = pool.Pop();
  page->Number = number;
  return cache.Add(std::move(page));
}

}  // namespace

TEST(TIndexPageCache, GivesUpTheLeastRecentCleanUnpinnedPage) {
  TIndexPageCache cache;
  TPageStack pool;
  TPage* p5 = AddPage(cache, pool, 5);
  TPage* p2 = AddPage(cache, pool, 2);
  TPage* p9 = AddPage(cache, pool, 9);
  ASSERT_EQ(cache.Pages()[0]->Number, 2);  // sorted by number
  ASSERT_EQ(cache.Pages()[2]->Number, 9);
  EXPECT_EQ(cache.Find(5), p5);  // 5 is now the most recent, 2 the least
  EXPECT_EQ(cache.Find(7), nullptr);
  p2->Dirty = true;
  p9->PinCount = 1;
  // From the least recent the order is now 2, 9, 5, so the search passes two busy pages.
  std::unique_ptr<TPage> taken = cache.TakeLeastRecentClean();
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->Number, 5);  // 2 is dirty, 9 pinned
  EXPECT_EQ(cache.TakeLeastRecentClean(), nullptr);
  std::vector<TPage*> dirty;
  cache.CollectDirty(dirty);
  EXPECT_EQ(dirty, std::vector<TPage*>{p2});
  cache.DropAll(pool);
  EXPECT_EQ(cache.Count(), 0);
  // Pages 2 and 9 came back despite being dirty and pinned; 5 still belongs to `taken`.
  EXPECT_EQ(pool.Count(), 2u);
}

TEST(TPageStack, KeepsAtMostFourSpareObjects) {
  TPageStack pool;
  for (int i = 0; i < 6; ++i) pool.Push(std::make_unique<TPage>());
  EXPECT_EQ(pool.Count(), 4u);
  std::unique_ptr<TPage> page = pool.Pop();
  EXPECT_EQ(page->Count, 0);
  EXPECT_EQ(pool.Count(), 3u);
}
