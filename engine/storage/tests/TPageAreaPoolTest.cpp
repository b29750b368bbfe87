#include "engine/storage/TPageAreaPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

using namespace korvel;

namespace {

constexpr size_t kHeap = 1024;

struct TArea {
  uint8_t* at;
  size_t bytes;
};

// Fills an area with a pattern of its own, so that overlapping areas show.
void Stamp(const TArea& area, uint8_t tag) { std::memset(area.at, tag, area.bytes); }
bool StampHolds(const TArea& area, uint8_t tag) {
  for (size_t i = 0; i < area.bytes; ++i) {
    if (area.at[i] != tag) return false;
  }
  return true;
}

}  // namespace

// The first areas come from the heap; past the heap allowance they come from blocks,
// counted in whole size classes of 256 bytes.
TEST(TPageAreaPool, AreasPastTheHeapAllowanceComeFromBlocksInWholeClasses) {
  TPageAreaPool pool(kHeap);
  std::vector<TArea> heap{{pool.Allocate(1000), 1000}};
  EXPECT_EQ(pool.BlockCount(), 0u);
  const struct {
    size_t bytes;
    size_t counted;
  } cases[] = {{1, 256}, {256, 256}, {257, 512}, {4000, 4096}, {16384, 16384}};
  size_t inUse = 0;
  std::vector<TArea> areas;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    areas.push_back({pool.Allocate(c.bytes), c.bytes});
    inUse += c.counted;
    EXPECT_EQ(pool.BlockBytesInUse(), inUse);
    EXPECT_EQ(pool.BlockCount(), 1u);
  }
  // Larger areas are the heap's, whatever is in use.
  TArea large{pool.Allocate(16385), 16385};
  EXPECT_EQ(pool.BlockBytesInUse(), inUse);
  areas.push_back(large);
  areas.insert(areas.end(), heap.begin(), heap.end());
  for (size_t n = 0; n < areas.size(); ++n) Stamp(areas[n], static_cast<uint8_t>(n + 1));
  for (size_t n = 0; n < areas.size(); ++n) EXPECT_TRUE(StampHolds(areas[n], static_cast<uint8_t>(n + 1))) << n;
  for (const TArea& area : areas) pool.Free(area.at, area.bytes);
  EXPECT_EQ(pool.BlockBytesInUse(), 0u);
  EXPECT_EQ(pool.BlockCount(), 1u);
}

// A freed block area serves the next area of its class, never a larger one;
// when no block area is in use any more, the blocks go back to the system but the
// newest, which serves the next areas from its start.
TEST(TPageAreaPool, FreedAreasServeTheirClassAndEmptyBlocksGoBack) {
  TPageAreaPool pool(0);
  uint8_t* small = pool.Allocate(300);
  uint8_t* keep = pool.Allocate(300);
  pool.Free(small, 300);
  uint8_t* other = pool.Allocate(700);
  EXPECT_NE(other, small);
  EXPECT_EQ(pool.Allocate(512), small);  // 300 and 512 share the class of 257-512 bytes
  pool.Free(other, 700);
  pool.Free(small, 512);
  EXPECT_EQ(pool.BlockCount(), 1u);
  pool.Free(keep, 300);
  EXPECT_EQ(pool.BlockCount(), 1u);
  uint8_t* again = pool.Allocate(700);
  EXPECT_EQ(again, small);
  EXPECT_EQ(pool.Allocate(300), small + 768);  // 700 bytes took 768; no freed area was kept
  EXPECT_EQ(pool.BlockCount(), 1u);
}

// With no freed area of its class, an area takes the front of the smallest larger
// freed one, and the rest serves the next areas that fit it: areas that moved to
// larger classes as their pages grew leave no memory behind that smaller ones cannot use.
TEST(TPageAreaPool, AnAreaTakesTheFrontOfTheSmallestLargerFreedArea) {
  TPageAreaPool pool(0);
  uint8_t* big = pool.Allocate(4096);
  uint8_t* middle = pool.Allocate(2048);
  uint8_t* keep = pool.Allocate(256);
  pool.Free(big, 4096);
  pool.Free(middle, 2048);
  EXPECT_EQ(pool.Allocate(700), middle);        // 768 of the 2048 freed
  EXPECT_EQ(pool.Allocate(1280), middle + 768);  // the rest, exactly
  EXPECT_EQ(pool.Allocate(1000), big);          // the smallest larger one left
  EXPECT_EQ(pool.Allocate(3072), big + 1024);
  EXPECT_EQ(pool.BlockBytesInUse(), size_t{4096 + 2048 + 256});
  uint8_t* fresh = pool.Allocate(256);  // nothing freed is left: the block goes on
  EXPECT_EQ(fresh, keep + 256);
  EXPECT_EQ(pool.BlockCount(), 1u);
}

// Small areas freed side by side serve a larger one before a new block is taken.
TEST(TPageAreaPool, FreedNeighboursJoinBeforeANewBlockIsTaken) {
  TPageAreaPool pool(0);
  const size_t small = 512;
  std::vector<uint8_t*> areas;
  for (size_t n = 0; n < TLargeBlock::kUnitBytes / small; ++n) areas.push_back(pool.Allocate(small));
  ASSERT_EQ(pool.BlockCount(), 1u);
  for (size_t n = 0; n + 1 < areas.size(); ++n) pool.Free(areas[n], small);  // the last one stays
  // Both from the freed areas before the one kept, without overlapping.
  uint8_t* first = pool.Allocate(16384);
  uint8_t* second = pool.Allocate(16384);
  for (uint8_t* large : {first, second}) {
    EXPECT_GE(large, areas.front());
    EXPECT_LE(large + 16384, areas.back());
  }
  EXPECT_GE(std::max(first, second) - std::min(first, second), 16384);
  EXPECT_EQ(pool.BlockCount(), 1u);
  EXPECT_EQ(pool.BlockBytesInUse(), 2 * 16384 + small);
}

// Areas that do not fit the rest of a block start a new one; none overlaps another.
TEST(TPageAreaPool, AreasSpreadOverBlocksWithoutOverlapping) {
  TPageAreaPool pool(0);
  const size_t bytes = 16384;
  const size_t perBlock = TLargeBlock::kUnitBytes / bytes;
  std::vector<TArea> areas;
  for (size_t n = 0; n < perBlock + 3; ++n) areas.push_back({pool.Allocate(bytes), bytes});
  EXPECT_EQ(pool.BlockCount(), 2u);
  for (size_t n = 0; n < areas.size(); ++n) Stamp(areas[n], static_cast<uint8_t>(n * 7 + 1));
  for (size_t n = 0; n < areas.size(); ++n) EXPECT_TRUE(StampHolds(areas[n], static_cast<uint8_t>(n * 7 + 1))) << n;
  for (const TArea& area : areas) pool.Free(area.at, area.bytes);
  EXPECT_EQ(pool.BlockCount(), 1u);
}
