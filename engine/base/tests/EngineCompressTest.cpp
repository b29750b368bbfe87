/*
 * Checks that the engine's compression gives back what it was given, that its output is an
 * ordinary zlib stream, and that damaged input is refused with one error code. Packed data is fed
 * both to the engine's own reader and to zlib's. The damage cases go through a helper that turns a
 * raised engine error into its code.
 */
#include "engine/base/EngineCompress.h"

#include <zlib.h>

#include <gtest/gtest.h>

#include "engine/base/EKORVELEngineError.h"
#include "engine/base/EngineErrors.h"

using namespace korvel;

namespace {
// Gives 0 when nothing was raised, so a damaged stream that is wrongly accepted fails the
// comparison with the expected code.
uint16_t CodeOfDecompressing(const ByteBuffer& data) {
  try {
    DecompressBuffer(data.data(), data.size());
  } catch (const EKORVELEngineError& e) {
    return e.ErrorCode;
  }
  return 0;
}
}  // namespace

TEST(EngineCompress, RoundTripsEmptySmallAndLargeData) {
  ByteBuffer large(1 << 20);
  for (size_t i = 0; i < large.size(); ++i) large[i] = static_cast<uint8_t>((i * 7) % 13);
  for (const ByteBuffer& data : {ByteBuffer{}, ByteBuffer{'a', 'b', 'c'}, large}) {
    const ByteBuffer packed = CompressBuffer(data.data(), data.size());
    EXPECT_EQ(DecompressBuffer(packed.data(), packed.size()), data);
  }
}

TEST(EngineCompress, WritesOneZlibStreamAtLevelNine) {
  const ByteBuffer data(5000, 'x');
  const ByteBuffer packed = CompressBuffer(data.data(), data.size());
  ASSERT_GE(packed.size(), 2u);
  EXPECT_EQ(packed[0], 0x78);
  EXPECT_EQ(packed[1], 0xDA);  // the header of the best compression level
  // zlib reads this as the room in `out` and overwrites it with the length it produced.
  uLongf size = data.size();
  ByteBuffer out(size);
  EXPECT_EQ(uncompress(out.data(), &size, packed.data(), packed.size()), Z_OK);
  EXPECT_EQ(out, data);
}

TEST(EngineCompress, DamagedStreamsRaiseUncompressError) {
  const ByteBuffer data(1000, 'q');
  ByteBuffer packed = CompressBuffer(data.data(), data.size());
  // A zlib stream ends in a four-byte checksum, so this cut leaves the packed data whole and the
  // checksum incomplete.
  ByteBuffer cut(packed.begin(), packed.end() - 3);
  ByteBuffer trailing = packed;
  // A complete stream with a byte after it is refused too: the reader has to notice input left
  // over.
  trailing.push_back(0);
  ByteBuffer flipped = packed;
  flipped[packed.size() / 2] ^= 0xFF;
  for (const ByteBuffer& bad : {ByteBuffer{}, ByteBuffer{1, 2, 3}, cut, trailing, flipped})
    EXPECT_EQ(CodeOfDecompressing(bad), KORVEL_UNCOMPRESS);
}
