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

// Many blobs open at once, as a record with many memo fields has them, and taken out
// in no particular order: every handle still names its own buffer, a freed one none.
TEST(TOpenBlobList, ManyOpenBlobsAreFoundAfterScatteredRemovals) {
  BlobTestCursor cursor(nullptr);
  TOpenBlobList list;
  std::vector<TBlobBuffer*> buffers;
  for (int32_t n = 1; n <= 100; ++n) {
    auto buffer = std::make_unique<TBlobBuffer>(cursor);
    buffers.push_back(buffer.get());
    ASSERT_EQ(list.Add(std::move(buffer)), n);
  }
  for (int32_t handle : {50, 1, 100, 37, 38, 99, 2}) list.Remove(handle);
  list.Remove(50);   // gone already
  list.Remove(500);  // never handed out
  for (int32_t handle = 1; handle <= 100; ++handle) {
    const bool removed = handle == 50 || handle == 1 || handle == 100 || handle == 37 || handle == 38 ||
                         handle == 99 || handle == 2;
    EXPECT_EQ(list.Find(handle), removed ? nullptr : buffers[static_cast<size_t>(handle - 1)]) << handle;
  }
  EXPECT_EQ(list.Count(), 93u);
  EXPECT_EQ(list.Add(std::make_unique<TBlobBuffer>(cursor)), 101);
  EXPECT_NE(list.Find(101), nullptr);
}
