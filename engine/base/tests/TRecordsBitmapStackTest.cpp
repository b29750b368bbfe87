/*
 * Checks a pool that lends out bitmaps and takes them back for reuse. Acquire hands the caller
 * ownership, and Release takes it back and leaves the caller's pointer null. The last test makes
 * the same exchange through the process-wide functions, with and without a pool in place.
 */
#include "engine/base/TRecordsBitmapStack.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

using namespace korvel;

TEST(TRecordsBitmapStack, AcquireReusesTheLastReleasedBitmapCleared) {
  TRecordsBitmapStack stack;
  std::unique_ptr<TRecordsBitmap> first = stack.Acquire();
  EXPECT_EQ(first->RecordCount(), 0);
  EXPECT_EQ(first->BufferSize(), 0);
  first->SetRecordCount(1000);
  first->SetAll();
  TRecordsBitmap* kept = first.get();

  std::unique_ptr<TRecordsBitmap> second = stack.Acquire();
  stack.Release(second);
  // `first` goes in after `second`, so last in, first out must hand back `kept`; a queue would
  // give the other bitmap.
  stack.Release(first);
  EXPECT_EQ(first, nullptr);
  EXPECT_EQ(stack.Count(), 2u);

  std::unique_ptr<TRecordsBitmap> again = stack.Acquire();
  EXPECT_EQ(again.get(), kept);
  // Only the bits were wiped: the count of 1000 and its buffer, 125 bytes rounded up to 256, stay
  // from the first use.
  EXPECT_EQ(again->RecordCount(), 1000);
  EXPECT_EQ(again->BufferSize(), 256);
  EXPECT_EQ(again->CountRecords(), 0);
  EXPECT_EQ(stack.Count(), 1u);

  std::unique_ptr<TRecordsBitmap> none;
  stack.Release(none);
  EXPECT_EQ(stack.Count(), 1u);
}

TEST(TRecordsBitmapStack, HoldsAtMostSixtyFour) {
  TRecordsBitmapStack stack;
  std::vector<std::unique_ptr<TRecordsBitmap>> taken;
  // All 65 are held at once, so none can be a reused one and the pool is offered 65 separate
  // bitmaps.
  for (int i = 0; i < 65; ++i) taken.push_back(stack.Acquire());
  for (auto& bitmap : taken) stack.Release(bitmap);
  EXPECT_EQ(stack.Count(), 64u);
  EXPECT_EQ(taken.back(), nullptr);  // freed, not pooled
}

TEST(TRecordsBitmapStack, ProcessPoolStartsAndStops) {
  CreateRecordsBitmapStack();
  std::unique_ptr<TRecordsBitmap> bitmap = AcquireRecordsBitmap();
  bitmap->SetRecordCount(50);
  bitmap->IncludeRecord(7);
  TRecordsBitmap* kept = bitmap.get();
  ReleaseRecordsBitmap(bitmap);
  EXPECT_EQ(bitmap, nullptr);
  CreateRecordsBitmapStack();  // a second start keeps the pooled bitmap
  bitmap = AcquireRecordsBitmap();
  EXPECT_EQ(bitmap.get(), kept);
  EXPECT_FALSE(bitmap->HasRecord(7));
  ReleaseRecordsBitmap(bitmap);
  FreeRecordsBitmapStack();

  // Without a pool bitmaps are simply made and freed.
  bitmap = AcquireRecordsBitmap();
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(bitmap->RecordCount(), 0);
  ReleaseRecordsBitmap(bitmap);
  EXPECT_EQ(bitmap, nullptr);
}
