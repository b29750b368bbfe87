// The packed form of record images: every image comes back byte for byte, whatever
// zeros stand inside, at the end of or instead of a slot's value.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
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
    // Some slots in one walk: those given, each whole; the others left as they were.
    std::vector<uint8_t> some(static_cast<size_t>(size), 0xAA);
    const int last = static_cast<int>(offsets.size()) - 1;
    UnpackSlots(packed, {0, last}, offsets, size, some.data());
    for (size_t at = 0; at < static_cast<size_t>(size); ++at) {
      const bool given = at < static_cast<size_t>(offsets[1]) || at >= static_cast<size_t>(offsets.back());
      EXPECT_EQ(some[at], given ? image[at] : 0xAA) << at;
    }
    // Clearing what the packed form keeps leaves the image all zero (a loading table
    // reuses its record room so).
    std::vector<uint8_t> cleared = image;
    ClearPackedBytes(packed, offsets, cleared.data());
    EXPECT_EQ(cleared, std::vector<uint8_t>(size, 0));
  }
}

// The packed form as first written, pushing byte by byte: the packing must keep giving
// exactly these bytes (tables hold and compare them).
std::vector<uint8_t> PackedAsFirstWritten(const uint8_t* image, const std::vector<int>& offsets, int imageSize) {
  std::vector<uint8_t> packed;
  for (size_t i = 0; i < offsets.size(); ++i) {
    const int end = i + 1 < offsets.size() ? offsets[i + 1] : imageSize;
    const uint8_t* slot = image + offsets[i];
    int kept = end - offsets[i];
    while (kept > 0 && slot[kept - 1] == 0) --kept;
    for (uint32_t count = static_cast<uint32_t>(kept);; count >>= 7) {
      packed.push_back(static_cast<uint8_t>(count >= 0x80 ? (count | 0x80) : count));
      if (count < 0x80) break;
    }
    packed.insert(packed.end(), slot, slot + kept);
  }
  return packed;
}

TEST(PackedImage, PackedBytesAreThoseFirstWritten) {
  // Slot widths around the one- and two-byte count edges (127, 128, 16,383, 16,384 kept
  // bytes), empty slots and more slots than are counted on the stack.
  std::vector<int> widths = {1, 0, 127, 128, 129, 16383, 16384, 16385, 3};
  for (int i = 0; i < 70; ++i) widths.push_back(1 + i % 5);
  std::vector<int> offsets;
  int size = 0;
  for (int width : widths) {
    offsets.push_back(size);
    size += width;
  }
  uint32_t seed = 74;
  for (int fill : {0, 1, 2, 3}) {
    std::vector<uint8_t> image(static_cast<size_t>(size), 0);
    for (size_t slot = 0; slot < offsets.size(); ++slot) {
      const int end = slot + 1 < offsets.size() ? offsets[slot + 1] : size;
      for (int at = offsets[slot]; at < end; ++at) {
        seed = seed * 1103515245u + 12345u;
        const uint8_t random = static_cast<uint8_t>(seed >> 16);
        // 0: all zero; 1: all set; 2: random with zeros; 3: set up to the last byte, then zero
        image[static_cast<size_t>(at)] = fill == 0 ? 0 : fill == 1 ? 0xFF : fill == 2 ? (random & 1 ? random : 0)
                                                                              : (at + 1 < end ? 0x81 : 0);
      }
    }
    for (size_t first = 0; first < 3; ++first) {
      const std::vector<int> some(offsets.begin() + static_cast<long>(first), offsets.end());
      SCOPED_TRACE(std::to_string(fill) + "/" + std::to_string(first));
      EXPECT_EQ(PackImage(image.data(), some, size), PackedAsFirstWritten(image.data(), some, size));
    }
  }
  EXPECT_EQ(PackImage(nullptr, {}, 0), std::vector<uint8_t>());
}

// The zeros ending a slot are passed over a word at a time: the last byte kept must be
// found wherever it stands against those words, in slots of every small width.
TEST(PackedImage, TheLastKeptByteIsFoundWhereverItStands) {
  for (int width = 1; width <= 80; ++width) {
    const std::vector<int> offsets = {0, 1, 1 + width};  // a flag byte, the slot, one more
    const int size = 2 + width;
    for (int last = -1; last < width; ++last) {
      std::vector<uint8_t> image(static_cast<size_t>(size), 0);
      image[0] = 1;
      if (last >= 0) image[static_cast<size_t>(1 + last)] = static_cast<uint8_t>(1 + last % 200);
      if (last > 3) image[1] = 0x80;  // a byte set further in front too
      EXPECT_EQ(PackImage(image.data(), offsets, size), PackedAsFirstWritten(image.data(), offsets, size))
          << width << " " << last;
    }
  }
}

TEST(PackedImage, ValuesGivenBesideTheImagePackAsTheImageHoldingThemWould) {
  // A text slot of 256 bytes (a count of two bytes when full), a whole number, a float
  // and a short text; each case gives some slots their values and writes the others
  // into the image.
  const std::vector<int> offsets = {0, 257, 262, 271};
  const int size = 282;
  const std::string gbk = "\xD0\xD5\xC3\xFB";  // a GBK text: high bytes, no zero
  const std::string longText(255, 'x');
  const uint8_t whole[4] = {0x10, 0, 0, 0};  // zeros at its end
  const uint8_t zero[4] = {0, 0, 0, 0};
  const uint8_t real[8] = {0, 0, 0, 0, 0, 0, 0xD0, 0xBF};  // -0.25: zeros at its start
  struct Value {
    const uint8_t* bytes;  // nullptr: null
    size_t length;
  };
  const auto text = [](const std::string& t) { return Value{reinterpret_cast<const uint8_t*>(t.data()), t.size()}; };
  const std::string empty;
  const std::vector<std::vector<Value>> cases = {
      {text(longText), {whole, 4}, {real, 8}, text(gbk)},
      {text("ab"), {zero, 4}, {nullptr, 0}, text(empty)},
      {{nullptr, 0}, {nullptr, 0}, {real, 8}, text(longText.substr(0, 10))},
      {text(gbk), {whole, 4}, {nullptr, 0}, {nullptr, 0}},
  };
  for (size_t c = 0; c < cases.size(); ++c)
    for (unsigned givenMask = 0; givenMask < 16; ++givenMask) {
      std::vector<uint8_t> held(static_cast<size_t>(size), 0), beside(static_cast<size_t>(size), 0);
      std::vector<GivenSlot> given(offsets.size());
      for (size_t slot = 0; slot < offsets.size(); ++slot) {
        const Value& value = cases[c][slot];
        uint8_t* at = held.data() + offsets[slot];
        if (value.bytes) {
          at[0] = 1;
          std::memcpy(at + 1, value.bytes, value.length);
        }
        if (givenMask & (1u << slot))
          given[slot] = {true, value.bytes, static_cast<uint32_t>(value.length)};
        else
          std::memcpy(beside.data() + offsets[slot], at, static_cast<size_t>((slot + 1 < offsets.size() ? offsets[slot + 1] : size) - offsets[slot]));
      }
      EXPECT_EQ(PackImage(beside.data(), offsets, size, given), PackImage(held.data(), offsets, size))
          << "case " << c << ", given " << givenMask;
    }
}

}  // namespace
}  // namespace platform
