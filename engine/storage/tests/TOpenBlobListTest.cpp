#include "engine/storage/TOpenBlobList.h"

#include <gtest/gtest.h>

#include "BlobTestFixture.h"

using namespace korvel;
using korvel::blobtests::BlobTestCursor;

TEST(TOpenBlobList, HandlesAreNotHandedOutAgain) {
  BlobTestCursor cursor(nullptr);
  TOpenBlobList list;
  int32_t first = list.Add(std::make_unique<TBlobBuffer>(cursor));
  int32_t second = list.Add(std::make_unique<TBlobBuffer>(cursor));
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 2);
  TBlobBuffer* secondBuffer = list.Find(second);
  ASSERT_NE(secondBuffer, nullptr);

  list.Remove(first);
  EXPECT_EQ(list.Find(first), nullptr);  // a stale reference names nothing
  int32_t third = list.Add(std::make_unique<TBlobBuffer>(cursor));
  EXPECT_EQ(third, 3);
  EXPECT_EQ(list.Find(first), nullptr);
  EXPECT_EQ(list.Find(second), secondBuffer);
  ASSERT_EQ(list.Count(), 2u);
  EXPECT_EQ(list.HandleAt(0), second);
  EXPECT_EQ(list.HandleAt(1), third);
  EXPECT_EQ(list.Find(0), nullptr);
  EXPECT_EQ(list.Find(-2), nullptr);
}
