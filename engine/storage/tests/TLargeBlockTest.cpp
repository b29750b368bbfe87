#include "engine/storage/TLargeBlock.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <utility>
#include <vector>

using namespace korvel;

namespace {
constexpr size_t kUnit = TLargeBlock::kUnitBytes;
}  // namespace

// Whole units, at least the bytes asked for, all of them usable; a mapping starts on a
// unit boundary.
TEST(TLargeBlock, HoldsWholeUnitsOnTheirBoundary) {
  const struct {
    size_t asked;
    size_t size;
  } cases[] = {{0, kUnit}, {1, kUnit}, {kUnit, kUnit}, {kUnit + 1, 2 * kUnit}, {5 * kUnit - 3, 5 * kUnit}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.asked);
    TLargeBlock block(c.asked);
    ASSERT_NE(block.Data(), nullptr);
    EXPECT_EQ(block.Size(), c.size);
    if (block.Mapped()) {
      EXPECT_EQ(reinterpret_cast<uintptr_t>(block.Data()) % kUnit, 0u);
    }
    std::memset(block.Data(), 0x5a, block.Size());
    EXPECT_EQ(block.Data()[0], std::byte{0x5a});
    EXPECT_EQ(block.Data()[block.Size() - 1], std::byte{0x5a});
  }
}

TEST(TLargeBlock, MovingHandsTheMemoryOver) {
  TLargeBlock first(1);
  std::byte* memory = first.Data();
  TLargeBlock second(std::move(first));
  EXPECT_EQ(first.Data(), nullptr);
  EXPECT_EQ(first.Size(), 0u);
  EXPECT_EQ(second.Data(), memory);
  TLargeBlock third(3 * kUnit);
  third = std::move(second);
  EXPECT_EQ(third.Data(), memory);
  EXPECT_EQ(third.Size(), kUnit);
  third = TLargeBlock();
  EXPECT_EQ(third.Data(), nullptr);
}

// Memory the system cannot give fails as any allocation does. (AddressSanitizer's
// allocator ends the process for such a size instead of failing the allocation.)
TEST(TLargeBlock, MemoryNobodyCanGiveRaisesBadAlloc) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's allocator ends the process for this size";
#endif
  for (size_t asked : {size_t{1} << 50, std::numeric_limits<size_t>::max() - 1}) {
    SCOPED_TRACE(asked);
    EXPECT_THROW(TLargeBlock block(asked), std::bad_alloc);
  }
}

// A block of one unit given back keeps its mapping for the next such block, which can
// be filled like fresh memory; meanwhile its memory is the system's again.
TEST(TLargeBlock, AGivenBackUnitServesTheNextBlock) {
  std::byte* given = nullptr;
  {
    TLargeBlock block(1, TLargeBlock::TFill::Now);
    if (!block.Mapped()) GTEST_SKIP() << "no mappings here";
    std::memset(block.Data(), 0x11, block.Size());
    given = block.Data();
  }
  // Kept, its memory no longer counts as the process's: no page of it is resident.
  std::vector<unsigned char> resident(kUnit / static_cast<size_t>(sysconf(_SC_PAGESIZE)));
  ASSERT_EQ(mincore(given, kUnit, resident.data()), 0);
  size_t residentPages = 0;
  for (unsigned char page : resident) residentPages += page & 1;
  EXPECT_EQ(residentPages, 0u);
  TLargeBlock again(kUnit, TLargeBlock::TFill::Now);
  EXPECT_EQ(again.Data(), given);
  std::memset(again.Data(), 0x22, again.Size());
  EXPECT_EQ(again.Data()[kUnit - 1], std::byte{0x22});
}
