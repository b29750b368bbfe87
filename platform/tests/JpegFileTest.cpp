// Page images encoded as JPEG and read back with libjpeg: a baseline JPEG of the
// image's size.
#include <gtest/gtest.h>

#include "platform/documents/JpegFile.h"
#include "platform/tests/JpegDecode.h"

using namespace platform;
using platform::testing::Decoded;
using platform::testing::Decode;
using platform::testing::Red;

namespace {

// A white page with a black rule across it.
RgbImage Page(int width, int height) {
  // Three bytes of 0xFF make a white pixel; the rule is the single row height / 2, row 423 for a
  // height of 846.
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
  // JPEG is lossy, so the bounds leave room round 0 and 255 instead of asking for exact bytes.
  EXPECT_LT(Red(decoded, 600, 423), 64);   // the rule
  EXPECT_GT(Red(decoded, 600, 100), 192);  // the paper
}

TEST(JpegFileTest, AnImageWithoutPixelsEncodesToNothing) {
  EXPECT_TRUE(EncodeJpeg(RgbImage{}, 90).empty());
  // A 4 × 4 image needs 48 bytes, so five do not count as its pixels.
  EXPECT_TRUE(EncodeJpeg(RgbImage{4, 4, std::vector<uint8_t>(5)}, 90).empty());
}

TEST(JpegFileTest, DataThatIsNotAWholeJpegDoesNotDecode) {
  const std::vector<uint8_t> whole = EncodeJpeg(Page(64, 48), 75);
  // The same header claiming 40000 × 40000 pixels.
  std::vector<uint8_t> huge = whole;
  // After the marker FF C0 come two length bytes and one for precision, then the height at i + 5
  // and the width at i + 7, high byte first: 40000 is 9C 40. The bound i + 8 keeps the last write
  // inside the data.
  for (size_t i = 0; i + 8 < huge.size(); ++i) {
    if (huge[i] == 0xFF && huge[i + 1] == 0xC0) {
      huge[i + 5] = huge[i + 7] = 40000 >> 8;
      huge[i + 6] = huge[i + 8] = 40000 & 0xFF;
      break;
    }
  }
  const std::string text = "not a picture";
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"empty", {}},
      {"cut", std::vector<uint8_t>(whole.begin(), whole.begin() + whole.size() / 2)},
      {"text", std::vector<uint8_t>(text.begin(), text.end())},
      {"too large", huge},
  };
  for (const Case& c : cases) {
    // Starts with a pixel so that the checks show a failed decode clearing what the image held.
    RgbImage image{1, 1, {1, 2, 3}};
    EXPECT_FALSE(DecodeJpeg(c.bytes, image)) << c.what;
    EXPECT_EQ(image.width, 0) << c.what;
    EXPECT_TRUE(image.pixels.empty()) << c.what;
  }
  RgbImage image;
  // The unchanged bytes decode, so the cut and oversized cases fail because of their changes.
  ASSERT_TRUE(DecodeJpeg(whole, image));
  EXPECT_EQ(image.width, 64);
  EXPECT_EQ(image.height, 48);
  EXPECT_EQ(image.pixels.size(), 64u * 48 * 3);
}
