#include "engine/storage/TRowBlocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

using namespace korvel;

namespace {

constexpr size_t kAmple = size_t{1} << 30;

std::vector<uint8_t*> TakeMany(TRowBlocks& blocks, size_t count, size_t limit) {
  std::vector<uint8_t*> taken;
  for (size_t i = 0; i < count; ++i) taken.push_back(blocks.Take(limit));
  return taken;
}

// Gives each block's bytes a value of its own, from `first` on.
void Fill(const std::vector<uint8_t*>& taken, size_t bytes, size_t first) {
  for (size_t i = 0; i < taken.size(); ++i) std::memset(taken[i], static_cast<int>((first + i) % 251), bytes);
}

// Whether each block still holds its value: blocks that overlapped would not.
void ExpectFilled(const std::vector<uint8_t*>& taken, size_t bytes, size_t first) {
  for (size_t i = 0; i < taken.size(); ++i) {
    const auto expected = static_cast<uint8_t>((first + i) % 251);
    EXPECT_TRUE(std::all_of(taken[i], taken[i] + bytes, [&](uint8_t b) { return b == expected; })) << i;
  }
}

}  // namespace

// Many blocks, past the first from the heap and over several large blocks, each of its
// own bytes; the limit decides whether large blocks are taken at all.
TEST(TRowBlocks, BlocksHoldTheirBytesOfTheirOwn) {
  const struct {
    size_t bytes;
    size_t limit;
    size_t largeBlocks;
  } cases[] = {
      {65520, kAmple, 3},           // 5 from the heap, then 32 a large block
      {65535, kAmple, 3},           // one record as large as records go
      {100, kAmple, 1},             // 2,622 from the heap, then 20,971 a large block
      {65520, size_t{1} << 20, 0},  // no large block fits
      {65520, size_t{4} << 20, 1},  // room for one large block and no second
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.bytes) + " bytes, limit " + std::to_string(c.limit));
    TRowBlocks blocks;
    blocks.SetBlockBytes(c.bytes);
    const size_t count = c.bytes == 100 ? 10000 : 100;
    const std::vector<uint8_t*> taken = TakeMany(blocks, count, c.limit);
    EXPECT_EQ(blocks.Count(), count);
    EXPECT_EQ(blocks.LargeCount(), c.largeBlocks);
    for (size_t i = 0; i < count; ++i) EXPECT_EQ(blocks[i], taken[i]);
    Fill(taken, c.bytes, 0);
    ExpectFilled(taken, c.bytes, 0);
  }
}

// Blocks kept after a cut, inside a large block or before any, keep their bytes while
// new blocks are taken after them.
TEST(TRowBlocks, KeptBlocksKeepTheirBytesAsMoreAreTaken) {
  constexpr size_t kBytes = 65520;
  for (size_t keep : {size_t{0}, size_t{2}, size_t{5}, size_t{20}, size_t{40}}) {
    SCOPED_TRACE(keep);
    TRowBlocks blocks;
    blocks.SetBlockBytes(kBytes);
    std::vector<uint8_t*> taken = TakeMany(blocks, 50, kAmple);
    blocks.Keep(keep);
    EXPECT_EQ(blocks.Count(), keep);
    taken.resize(keep);
    Fill(taken, kBytes, 0);
    const std::vector<uint8_t*> more = TakeMany(blocks, 50, kAmple);
    Fill(more, kBytes, keep);
    ExpectFilled(taken, kBytes, 0);
    ExpectFilled(more, kBytes, keep);
  }
}

// Records dropped leave their first heap block and first large block to the next: a
// result filled again takes no new memory for them; a heap block of another size is
// not reused.
TEST(TRowBlocks, ClearedBlocksLeaveSparesForTheNext) {
  constexpr size_t kBytes = 65520;
  TRowBlocks blocks;
  blocks.SetBlockBytes(kBytes);
  const std::vector<uint8_t*> first = TakeMany(blocks, 40, kAmple);
  blocks.Clear();
  EXPECT_EQ(blocks.Count(), 0u);
  EXPECT_EQ(blocks.LargeCount(), 0u);
  const std::vector<uint8_t*> again = TakeMany(blocks, 40, kAmple);
  EXPECT_EQ(again[0], first[0]);
  EXPECT_EQ(again[5], first[5]);  // the first carved from a large block
  Fill(again, kBytes, 0);
  ExpectFilled(again, kBytes, 0);
  blocks.Clear();
  blocks.SetBlockBytes(2 * kBytes);
  const std::vector<uint8_t*> larger = TakeMany(blocks, 3, kAmple);
  EXPECT_NE(larger[0], first[0]);
  Fill(larger, 2 * kBytes, 0);
  ExpectFilled(larger, 2 * kBytes, 0);
}
