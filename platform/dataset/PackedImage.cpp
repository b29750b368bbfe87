#include "platform/dataset/PackedImage.h"

#include <bit>
#include <cstring>

namespace platform {

namespace {

int SlotEnd(const std::vector<int>& offsets, size_t index, int imageSize) {
  return index + 1 < offsets.size() ? offsets[index + 1] : imageSize;
}

// The counts are written seven bits to a byte, low bits first, the high bit telling
// that another byte follows: a slot of fewer than 128 bytes kept costs one byte more.
size_t CountLength(uint32_t count) {
  size_t length = 1;
  for (; count >= 0x80; count >>= 7) ++length;
  return length;
}

uint8_t* PutCount(uint8_t* out, uint32_t count) {
  while (count >= 0x80) {
    *out++ = static_cast<uint8_t>(count | 0x80);
    count >>= 7;
  }
  *out++ = static_cast<uint8_t>(count);
  return out;
}

// The length of a slot without its trailing zero bytes. A wide text slot is mostly
// zeros, and every post and every loaded row packs each of them: the zeros are passed
// over thirty-two bytes, then eight bytes at a time.
int KeptLength(const uint8_t* slot, int length) {
  for (; length >= 32; length -= 32) {
    uint64_t words[4];
    std::memcpy(words, slot + length - 32, sizeof words);
    if ((words[0] | words[1] | words[2] | words[3]) != 0) break;
  }
  while (length >= 8) {
    uint64_t word;
    std::memcpy(&word, slot + length - 8, sizeof word);
    if (word != 0) {
      // The zero bytes at the word's end: its high bytes when little-endian.
      const int zeros = (std::endian::native == std::endian::little ? std::countl_zero(word) : std::countr_zero(word)) / 8;
      return length - zeros;
    }
    length -= 8;
  }
  while (length > 0 && slot[length - 1] == 0) --length;
  return length;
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

namespace {

// The packed form of the image's slots; `given`, when not null, holds one GivenSlot a
// slot. A wide text slot is mostly zeros: one given is not scanned for them.
std::vector<uint8_t> Pack(const uint8_t* image, const std::vector<int>& offsets, int imageSize, const GivenSlot* given) {
  // First what each slot keeps, so that the packed form is made once at its size: every
  // post packs its record.
  constexpr size_t kOnStack = 64;
  uint32_t keptOnStack[kOnStack];
  std::vector<uint32_t> keptWide;
  uint32_t* kept = keptOnStack;
  if (offsets.size() > kOnStack) {
    keptWide.resize(offsets.size());
    kept = keptWide.data();
  }
  size_t total = 0;
  for (size_t i = 0; i < offsets.size(); ++i) {
    if (given && given[i].given)
      // The null flag (set for a value), then the value up to its trailing zeros.
      kept[i] = given[i].value ? 1 + static_cast<uint32_t>(KeptLength(given[i].value, static_cast<int>(given[i].length))) : 0;
    else
      kept[i] = static_cast<uint32_t>(KeptLength(image + offsets[i], SlotEnd(offsets, i, imageSize) - offsets[i]));
    total += CountLength(kept[i]) + kept[i];
  }
  std::vector<uint8_t> packed(total);
  uint8_t* out = packed.data();
  for (size_t i = 0; i < offsets.size(); ++i) {
    out = PutCount(out, kept[i]);
    if (kept[i] == 0) continue;
    if (given && given[i].given) {
      *out = 1;
      std::memcpy(out + 1, given[i].value, kept[i] - 1);
    } else {
      std::memcpy(out, image + offsets[i], kept[i]);
    }
    out += kept[i];
  }
  return packed;
}

}  // namespace

std::vector<uint8_t> PackImage(const uint8_t* image, const std::vector<int>& offsets, int imageSize) {
  return Pack(image, offsets, imageSize, nullptr);
}

std::vector<uint8_t> PackImage(const uint8_t* image, const std::vector<int>& offsets, int imageSize,
                               const std::vector<GivenSlot>& given) {
  return Pack(image, offsets, imageSize, given.data());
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

void ClearPackedBytes(const std::vector<uint8_t>& packed, const std::vector<int>& offsets, uint8_t* image,
                      const std::vector<GivenSlot>* given) {
  const uint8_t* at = packed.data();
  for (size_t i = 0; i < offsets.size(); ++i) {
    const uint32_t kept = TakeCount(at);
    if (kept != 0 && !(given && (*given)[i].given)) std::memset(image + offsets[i], 0, kept);
    at += kept;
  }
}

void UnpackSlots(const std::vector<uint8_t>& packed, const std::vector<int>& slots, const std::vector<int>& offsets,
                 int imageSize, uint8_t* image) {
  const uint8_t* at = packed.data();
  int slot = 0;
  for (const int wanted : slots) {
    for (; slot < wanted; ++slot) at += TakeCount(at);
    const size_t index = static_cast<size_t>(slot);
    const uint32_t kept = TakeCount(at);
    std::memcpy(image + offsets[index], at, kept);
    std::memset(image + offsets[index] + kept, 0, static_cast<size_t>(SlotEnd(offsets, index, imageSize) - offsets[index]) - kept);
    at += kept;
    ++slot;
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
