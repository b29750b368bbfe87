/*
 * Checks that the buffer grows to whole blocks, 65 bytes in blocks of 64 giving 128, keeps its
 * contents, and empties on a request for zero.
 */
#include "engine/base/ResizeBuffer.h"

#include <gtest/gtest.h>

using namespace korvel;

TEST(ResizeBuffer, GrowsInBlocksZeroFilledAndNeverShrinks) {
  ByteBuffer b;
  ResizeBuffer(1, 64, b);
  EXPECT_EQ(b.size(), 64u);
  b[10] = 7;
  ResizeBuffer(65, 64, b);
  ASSERT_EQ(b.size(), 128u);
  EXPECT_EQ(b[10], 7);
  EXPECT_EQ(b[127], 0);
  ResizeBuffer(3, 64, b);
  EXPECT_EQ(b.size(), 128u);
  ResizeBuffer(0, 64, b);
  EXPECT_EQ(b.size(), 0u);
  ResizeBuffer(4097, 4096, b);
  EXPECT_EQ(b.size(), 8192u);
}
