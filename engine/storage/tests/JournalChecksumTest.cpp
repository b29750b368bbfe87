// The journal's checksum is zlib's CRC-32, bit for bit, for every length and start
// of the bytes, on the folded path and the table-driven one alike.

#include "engine/storage/JournalChecksum.h"

#include <zlib.h>

#include <random>
#include <vector>

#include <gtest/gtest.h>

using namespace korvel;

TEST(JournalChecksumTest, EqualsZlibsCrc32ForEveryLengthAndStart) {
  std::mt19937 random(61);
  std::vector<uint8_t> bytes(20000);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
  for (size_t length = 0; length <= 600; ++length) {
    for (size_t start : {0, 1, 7, 16}) {
      const uint8_t* at = bytes.data() + start;
      const uint32_t expected = static_cast<uint32_t>(crc32(crc32(0L, Z_NULL, 0), at, static_cast<uInt>(length)));
      ASSERT_EQ(JournalChecksum({at, length}), expected) << "length " << length << ", start " << start;
    }
  }
  for (size_t length : {4096, 6990, 19999}) {
    const uint32_t expected = static_cast<uint32_t>(crc32(crc32(0L, Z_NULL, 0), bytes.data(), static_cast<uInt>(length)));
    EXPECT_EQ(JournalChecksum({bytes.data(), length}), expected) << "length " << length;
  }
  // All zero and all ones: no stretch folds to a false zero.
  for (uint8_t fill : {0x00, 0xFF}) {
    const std::vector<uint8_t> same(5000, fill);
    EXPECT_EQ(JournalChecksum(same), static_cast<uint32_t>(crc32(crc32(0L, Z_NULL, 0), same.data(), 5000)));
  }
}
