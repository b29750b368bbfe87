// The packed form of record images: every image comes back byte for byte, whatever
// zeros stand inside, at the end of or instead of a slot's value.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/dataset/PackedImage.h"

namespace platform {
namespace {

TEST(PackedImage, ImagesComeBackByteForByte) {
  // Slots of 3, 200 (a count of two bytes), 1 and 5 bytes.
  const std::vector<int> offsets = {0, 3, 203, 204};
  const int size = 209;
  std::vector<std::vector<uint8_t>> images;
  images.emplace_back(size, 0);  // every slot null and zero
  std::vector<uint8_t> full(size, 0xFF);
  images.push_back(full);
  std::vector<uint8_t> inner(size, 0);
  inner[0] = 1;    // a flag, a zero inside the value, then a byte
  inner[2] = 7;
  inner[3] = 1;    // a long text ending well before its slot's end
  for (int i = 4; i < 150; ++i) inner[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
  inner[100] = 0;  // a zero inside the text
  inner[205] = 9;  // a value after a zero flag
  images.push_back(inner);
  for (const std::vector<uint8_t>& image : images) {
    const std::vector<uint8_t> packed = PackImage(image.data(), offsets, size);
    std::vector<uint8_t> unpacked(size, 0xAA);
    UnpackImage(packed, offsets, size, unpacked.data());
    EXPECT_EQ(unpacked, image);
    for (size_t slot = 0; slot < offsets.size(); ++slot) {
      const int end = slot + 1 < offsets.size() ? offsets[slot + 1] : size;
      std::vector<uint8_t> one(static_cast<size_t>(end - offsets[slot]), 0xAA);
      UnpackSlot(packed, static_cast<int>(slot), offsets, size, one.data());
      EXPECT_EQ(one, std::vector<uint8_t>(image.begin() + offsets[slot], image.begin() + end)) << slot;
    }
  }
}

}  // namespace
}  // namespace platform
