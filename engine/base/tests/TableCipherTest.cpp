#include "engine/base/TableCipher.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

using namespace korvel;

namespace {
std::vector<uint8_t> Pattern(size_t length) {
  std::vector<uint8_t> bytes(length);
  for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(i * 37 + 11);
  return bytes;
}
}  // namespace

// Fixed bytes with the engine's seed pairs: a change of the seeds or of the stepping
// would make existing encrypted tables unreadable, so it must fail here.
TEST(TableCipher, GoldenBytesWithTheEngineSeeds) {
  std::vector<uint8_t> record{'K', 'O', 'R', 'V', 'E', 'L', 0x00, 0xFF};
  EncipherBlock(record.data(), static_cast<uint32_t>(record.size()), kDataSeedPair);
  EXPECT_EQ(record, (std::vector<uint8_t>{0xD2, 0xD6, 0xCF, 0xCB, 0xA4, 0xAD, 0xDD, 0x22}));

  std::vector<uint8_t> password{'a', 'b', 'c'};
  EncipherBlock(password.data(), 3, kHeaderSeedPair);
  EXPECT_EQ(password, (std::vector<uint8_t>{0xFA, 0xF9, 0xF8}));

  // The low state passes 255 and the high state 0 within one page; both wrap.
  std::vector<uint8_t> page(4096, 0);
  EncipherBlock(page.data(), 4096, kDataSeedPair);
  struct Case {
    size_t offset;
    uint8_t value;
  } cases[] = {{0, 0x99}, {1, 0x99}, {2, 0x9D}, {165, 0xE1}, {166, 0x1D}, {195, 0x1D}, {196, 0xE1}, {4095, 0x9D}};
  for (const Case& c : cases) EXPECT_EQ(page[c.offset], c.value) << "offset " << c.offset;
}

TEST(TableCipher, DecipheringRestoresTheBlockAndLengthsWithLowSixteenBitsZeroStayPlain) {
  struct Case {
    uint32_t length;
    bool staysPlain;
  } cases[] = {
      {0, true}, {1, false}, {15, false}, {768, false}, {4096, false}, {65535, false},
      {65536, true}, {65537, false}, {131073, false},
      {196608, true},  // the descriptor block of a table with exactly 256 fields
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> plain = Pattern(c.length + 1);
    std::vector<uint8_t> block = plain;
    EncipherBlock(block.data(), c.length, kDataSeedPair);
    EXPECT_EQ(block == plain, c.staysPlain) << c.length;
    EXPECT_EQ(block[c.length], plain[c.length]) << "past the block " << c.length;
    DecipherBlock(block.data(), c.length, kDataSeedPair);
    EXPECT_EQ(block, plain) << c.length;
  }
}

TEST(TableCipher, LongBlockIsEnciphered) {
  // Only the low 16 bits decide whether a block stays plain; a longer block is
  // enciphered to its last byte, the states wrapping every 256 bytes.
  std::vector<uint8_t> block(65537, 0);
  EncipherBlock(block.data(), 65537, kDataSeedPair);
  EXPECT_EQ(block[0], 0x99);
  EXPECT_EQ(block[65536], 0x99);
}

TEST(TableCipher, EveryBlockRestartsFromItsSeeds) {
  std::vector<uint8_t> first = Pattern(120);
  std::vector<uint8_t> second = first;
  EncipherBlock(first.data(), 120, kDataSeedPair);
  EncipherBlock(second.data(), 120, kDataSeedPair);
  EXPECT_EQ(first, second);
}
