#include "engine/storage/TOpenBlobList.h"

#include <gtest/gtest.h>

#include "BlobTestFixture.h"

using namespace korvel;
using korvel::blobtests::BlobTestCursor;

namespace {

// Opens `count` blobs in `list`, handles 1 to count; their buffers in that order.
std::vector<TBlobBuffer*> AddBlobs(BlobTestCursor& cursor, TOpenBlobList& list, int32_t count) {
  std::vector<TBlobBuffer*> buffers;
  for (int32_t n = 1; n <= count; ++n) {
    auto buffer = std::make_unique<TBlobBuffer>(cursor);
    buffers.push_back(buffer.get());
    EXPECT_EQ(list.Add(std::move(buffer)), n);
  }
  return buffers;
}

}  // namespace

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
  const std::vector<TBlobBuffer*> buffers = AddBlobs(cursor, list, 100);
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

// A freed buffer serves the next blob as a new one would: no bytes, no chain, no
// identifier, not opened, not modified; only as many are kept as a cursor may open.
TEST(TOpenBlobList, AFreedBufferServesTheNextBlobAsANewOne) {
  BlobTestCursor cursor(nullptr);
  TOpenBlobList list;
  EXPECT_EQ(list.TakeSpare(), nullptr);
  auto buffer = std::make_unique<TBlobBuffer>(cursor);
  const uint8_t bytes[] = {1, 2, 3, 4, 5};
  buffer->Write(0, bytes, 5);
  buffer->SetFirstBlock(7);
  buffer->SetBlobIdentifier(9);
  buffer->SetRecordSlot(11);
  buffer->SetFieldNumber(2);
  buffer->SetOpenMode(2);
  buffer->SetFreeAfterPost(true);
  buffer->RaiseOpenCount();
  buffer->KeepLoadedCopy();
  TBlobBuffer* const freed = buffer.get();
  list.Remove(list.Add(std::move(buffer)));
  std::unique_ptr<TBlobBuffer> spare = list.TakeSpare();
  ASSERT_EQ(spare.get(), freed);
  EXPECT_EQ(spare->Size(), 0);
  EXPECT_EQ(spare->LoadedSize(), 0);
  EXPECT_EQ(spare->FirstBlock(), 0);
  EXPECT_EQ(spare->BlobIdentifier(), 0);
  EXPECT_EQ(spare->RecordSlot(), 0);
  EXPECT_EQ(spare->FieldNumber(), 0);
  EXPECT_EQ(spare->OpenMode(), 0);
  EXPECT_FALSE(spare->FreeAfterPost());
  EXPECT_EQ(spare->OpenCount(), 0);
  EXPECT_FALSE(spare->Modified());
  // Written from a place past its end, the gap is zero, not the freed value's bytes.
  spare->Write(3, bytes, 1);
  EXPECT_EQ(std::vector<uint8_t>(spare->Data(), spare->Data() + spare->Size()), (std::vector<uint8_t>{0, 0, 0, 1}));
  EXPECT_EQ(list.TakeSpare(), nullptr);

  std::vector<int32_t> handles;
  for (size_t n = 0; n < TOpenBlobList::kMaxSpares + 5; ++n) handles.push_back(list.Add(std::make_unique<TBlobBuffer>(cursor)));
  for (int32_t handle : handles) list.Remove(handle);
  size_t kept = 0;
  while (list.TakeSpare() != nullptr) ++kept;
  EXPECT_EQ(kept, TOpenBlobList::kMaxSpares);
}

// Blobs freed oldest first, as record after record frees its own, while others stay
// open: the open ones keep their handles, places and order, past the point where the
// freed entries are dropped from the front.
TEST(TOpenBlobList, BlobsFreedOldestFirstLeaveTheOthersFoundInOrder) {
  BlobTestCursor cursor(nullptr);
  TOpenBlobList list;
  const std::vector<TBlobBuffer*> buffers = AddBlobs(cursor, list, 300);
  for (int32_t handle = 1; handle <= 200; ++handle) {
    list.Remove(handle);
    ASSERT_EQ(list.Count(), static_cast<size_t>(300 - handle));
    ASSERT_EQ(list.HandleAt(0), handle + 1);
    ASSERT_EQ(&list.At(0), buffers[static_cast<size_t>(handle)]);
  }
  list.Remove(250);
  for (int32_t handle = 1; handle <= 300; ++handle) {
    const bool open = handle > 200 && handle != 250;
    EXPECT_EQ(list.Find(handle), open ? buffers[static_cast<size_t>(handle - 1)] : nullptr) << handle;
  }
  ASSERT_EQ(list.Count(), 99u);
  EXPECT_EQ(list.HandleAt(48), 249);
  EXPECT_EQ(list.HandleAt(49), 251);
  EXPECT_EQ(list.Add(std::make_unique<TBlobBuffer>(cursor)), 301);
  EXPECT_EQ(list.HandleAt(99), 301);
}

// A freed large value gives its memory back as it is freed, not only when a later blob
// takes its buffer: spares hold at most a small value's room each.
TEST(TOpenBlobList, AFreedLargeValueLeavesNoMemoryInItsSpare) {
  BlobTestCursor cursor(nullptr);
  TOpenBlobList list;
  const std::vector<uint8_t> large(1 << 20, 7);
  std::vector<TBlobBuffer*> freed;
  for (int n = 0; n < 3; ++n) {
    auto buffer = std::make_unique<TBlobBuffer>(cursor);
    buffer->Write(0, large.data(), static_cast<int32_t>(large.size()));
    buffer->KeepLoadedCopy();
    freed.push_back(buffer.get());
    list.Add(std::move(buffer));
  }
  for (int32_t handle : {1, 2, 3}) list.Remove(handle);
  for (TBlobBuffer* spare : freed) EXPECT_LE(spare->HeldBytes(), TBlobBuffer::kKeptCapacity);
}
