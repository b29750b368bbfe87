#include "engine/storage/TPageAreaPool.h"

#include <gtest/gtest.h>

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

// A freed block area serves the next area of its class, never one of another class;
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

// Areas that do not fit the rest of a block start a new one; none overlaps another.
TEST(TPageAreaPool, AreasSpreadOverBlocksWithoutOverlapping) {
  TPageAreaPool pool(0);
  const size_t bytes = 16384;
  const size_t perBlock = TLargeBlock::kHugePageBytes / bytes;
  std::vector<TArea> areas;
  for (size_t n = 0; n < perBlock + 3; ++n) areas.push_back({pool.Allocate(bytes), bytes});
  EXPECT_EQ(pool.BlockCount(), 2u);
  for (size_t n = 0; n < areas.size(); ++n) Stamp(areas[n], static_cast<uint8_t>(n * 7 + 1));
  for (size_t n = 0; n < areas.size(); ++n) EXPECT_TRUE(StampHolds(areas[n], static_cast<uint8_t>(n * 7 + 1))) << n;
  for (const TArea& area : areas) pool.Free(area.at, area.bytes);
  EXPECT_EQ(pool.BlockCount(), 1u);
}
