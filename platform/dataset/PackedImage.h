#pragma once
// The packed form an in-memory table keeps a record image in. A record image is
// fixed-width (a text field takes room for its widest value), so a table of many wide
// text columns held whole would take kilobytes a row while its texts take a few bytes.
// Packed, each field's slot (its null flag byte and stored value) keeps only what
// precedes its trailing zero bytes, after the count of bytes kept; unpacking gives the
// image back byte for byte.

#include <cstdint>
#include <vector>

namespace platform {

// `offsets` are where the fields' slots start in an image of `imageSize` bytes.
std::vector<uint8_t> PackImage(const uint8_t* image, const std::vector<int>& offsets, int imageSize);

// A slot's value given beside the image, as the slot would hold it: null (`value` is
// nullptr), or its null flag set and the `length` bytes at `value` followed by zeros.
// Its bytes in the image are zero and not read.
struct GivenSlot {
  bool given = false;
  const uint8_t* value = nullptr;
  uint32_t length = 0;
};
// As PackImage, the slots marked in `given` (one for each slot) packed from their
// given values: the same packed form as from an image holding those values.
std::vector<uint8_t> PackImage(const uint8_t* image, const std::vector<int>& offsets, int imageSize,
                               const std::vector<GivenSlot>& given);
// Writes the image of `packed` into the `imageSize` bytes at `image`.
void UnpackImage(const std::vector<uint8_t>& packed, const std::vector<int>& offsets, int imageSize, uint8_t* image);
// Zeroes the bytes of `image` that `packed` (packed from it) keeps: every other byte
// of the image is zero already, so the whole image is then zero. The slots marked in
// `given`, when given, were packed from values beside the image: their bytes in it are
// zero and are left.
void ClearPackedBytes(const std::vector<uint8_t>& packed, const std::vector<int>& offsets, uint8_t* image,
                      const std::vector<GivenSlot>* given = nullptr);
// The slots numbered in `slots` (rising, each once) unpacked into `image`, the packed
// form walked once up to the last of them; the image's other bytes stay as they are.
void UnpackSlots(const std::vector<uint8_t>& packed, const std::vector<int>& slots, const std::vector<int>& offsets,
                 int imageSize, uint8_t* image);
// The slot of field `index` unpacked into `slot` (which has room for it).
void UnpackSlot(const std::vector<uint8_t>& packed, int index, const std::vector<int>& offsets, int imageSize,
                uint8_t* slot);

}  // namespace platform
