#include "platform/dataset/PackedImage.h"

#include <cstring>

namespace platform {

namespace {

int SlotEnd(const std::vector<int>& offsets, size_t index, int imageSize) {
  return index + 1 < offsets.size() ? offsets[index + 1] : imageSize;
}

// The counts are written seven bits to a byte, low bits first, the high bit telling
// that another byte follows: a slot of fewer than 128 bytes kept costs one byte more.
void PutCount(std::vector<uint8_t>& out, uint32_t count) {
  while (count >= 0x80) {
    out.push_back(static_cast<uint8_t>(count | 0x80));
    count >>= 7;
  }
  out.push_back(static_cast<uint8_t>(count));
}

uint32_t TakeCount(const uint8_t*& at) {
  uint32_t count = 0;
  for (int shift = 0;; shift += 7) {
    const uint8_t byte = *at++;
    count |= static_cast<uint32_t>(byte & 0x7F) << shift;
    if (!(byte & 0x80)) return count;
  }
}

}  // namespace

std::vector<uint8_t> PackImage(const uint8_t* image, const std::vector<int>& offsets, int imageSize) {
  std::vector<uint8_t> packed;
  packed.reserve(offsets.size() * 2 + 16);
  for (size_t i = 0; i < offsets.size(); ++i) {
    const uint8_t* slot = image + offsets[i];
    int kept = SlotEnd(offsets, i, imageSize) - offsets[i];
    while (kept > 0 && slot[kept - 1] == 0) --kept;
    PutCount(packed, static_cast<uint32_t>(kept));
    packed.insert(packed.end(), slot, slot + kept);
  }
  packed.shrink_to_fit();
  return packed;
}

void UnpackImage(const std::vector<uint8_t>& packed, const std::vector<int>& offsets, int imageSize, uint8_t* image) {
  const uint8_t* at = packed.data();
  for (size_t i = 0; i < offsets.size(); ++i) {
    const int width = SlotEnd(offsets, i, imageSize) - offsets[i];
    const uint32_t kept = TakeCount(at);
    std::memcpy(image + offsets[i], at, kept);
    std::memset(image + offsets[i] + kept, 0, static_cast<size_t>(width) - kept);
    at += kept;
  }
}

void UnpackSlot(const std::vector<uint8_t>& packed, int index, const std::vector<int>& offsets, int imageSize,
                uint8_t* slot) {
  const uint8_t* at = packed.data();
  for (int i = 0; i < index; ++i) {
    const uint32_t kept = TakeCount(at);
    at += kept;
  }
  const int width = SlotEnd(offsets, static_cast<size_t>(index), imageSize) - offsets[static_cast<size_t>(index)];
  const uint32_t kept = TakeCount(at);
  std::memcpy(slot, at, kept);
  std::memset(slot + kept, 0, static_cast<size_t>(width) - kept);
}

}  // namespace platform
