// Page images encoded as JPEG and read back with libjpeg: a baseline JPEG of the
// image's size.
#include <gtest/gtest.h>

#include "platform/JpegFile.h"
#include "platform/tests/JpegDecode.h"

using namespace platform;
using platform::testing::Decoded;
using platform::testing::Decode;
using platform::testing::Red;

namespace {

// A white page with a black rule across it.
RgbImage Page(int width, int height) {
  RgbImage image{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 3, 0xFF)};
  for (int x = 0; x < width; ++x)
    for (int c = 0; c < 3; ++c) image.pixels[(static_cast<size_t>(height / 2) * width + x) * 3 + c] = 0;
  return image;
}

}  // namespace

TEST(JpegFileTest, APageBecomesABaselineJpegOfItsSize) {
  Decoded decoded;
  ASSERT_TRUE(Decode(EncodeJpeg(Page(1200, 846), 90), decoded));
  EXPECT_EQ(decoded.width, 1200);
  EXPECT_EQ(decoded.height, 846);
  EXPECT_EQ(decoded.components, 3);
  EXPECT_FALSE(decoded.progressive);
  EXPECT_TRUE(decoded.baselineFrame);
  EXPECT_LT(Red(decoded, 600, 423), 64);   // the rule
  EXPECT_GT(Red(decoded, 600, 100), 192);  // the paper
}

TEST(JpegFileTest, AnImageWithoutPixelsEncodesToNothing) {
  EXPECT_TRUE(EncodeJpeg(RgbImage{}, 90).empty());
  EXPECT_TRUE(EncodeJpeg(RgbImage{4, 4, std::vector<uint8_t>(5)}, 90).empty());
}
