#pragma once
// Reading and writing values inside on-disk byte images: integers little-endian at
// any (unaligned) offset, doubles as their IEEE bits, and the length-prefixed short
// strings of the table files. Every record image of the engine goes through these,
// never through a cast of a struct onto the bytes.

#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <string>
#include <string_view>

namespace korvel {

// Any 2-, 4- or 8-byte arithmetic type, little-endian at an unaligned offset. On a
// little-endian machine the image's bytes are the value's own, so they move with one
// unaligned load or store; elsewhere they are assembled byte by byte.
template <typename T>
T GetLittleEndian(const uint8_t* bytes) {
  static_assert(sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8);
  using Bits = std::conditional_t<sizeof(T) == 2, uint16_t, std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>;
  Bits bits = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&bits, bytes, sizeof bits);
  } else {
    for (size_t i = sizeof(T); i-- > 0;) bits = static_cast<Bits>((bits << 8) | bytes[i]);
  }
  return std::bit_cast<T>(bits);
}

template <typename T>
void PutLittleEndian(uint8_t* bytes, T value) {
  static_assert(sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8);
  using Bits = std::conditional_t<sizeof(T) == 2, uint16_t, std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>;
  Bits bits = std::bit_cast<Bits>(value);
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(bytes, &bits, sizeof bits);
  } else {
    for (size_t i = 0; i < sizeof(T); ++i, bits = static_cast<Bits>(bits >> 8)) bytes[i] = static_cast<uint8_t>(bits);
  }
}

inline void PutU8(uint8_t* p, uint8_t v) { p[0] = v; }
inline void PutU16(uint8_t* p, uint16_t v) { PutLittleEndian(p, v); }
inline void PutU32(uint8_t* p, uint32_t v) { PutLittleEndian(p, v); }
inline void PutU64(uint8_t* p, uint64_t v) { PutLittleEndian(p, v); }
inline void PutI32(uint8_t* p, int32_t v) { PutLittleEndian(p, v); }
inline void PutI64(uint8_t* p, int64_t v) { PutLittleEndian(p, v); }
inline void PutDouble(uint8_t* p, double v) { PutLittleEndian(p, v); }

inline uint16_t GetU16(const uint8_t* p) { return GetLittleEndian<uint16_t>(p); }
inline uint32_t GetU32(const uint8_t* p) { return GetLittleEndian<uint32_t>(p); }
inline uint64_t GetU64(const uint8_t* p) { return GetLittleEndian<uint64_t>(p); }
inline int32_t GetI32(const uint8_t* p) { return GetLittleEndian<int32_t>(p); }
inline int64_t GetI64(const uint8_t* p) { return GetLittleEndian<int64_t>(p); }
inline double GetDouble(const uint8_t* p) { return GetLittleEndian<double>(p); }

// Short strings (names, passwords, messages) are at most this long.
constexpr size_t kMaxShortString = 255;

// A short string slot of `slotSize` bytes: a length byte and up to slotSize - 1
// characters. A longer text is cut; the bytes behind the characters are zeroed.
inline void PutShortString(uint8_t* p, size_t slotSize, std::string_view s) {
  size_t n = s.size() < slotSize - 1 ? s.size() : slotSize - 1;
  std::memset(p, 0, slotSize);
  p[0] = static_cast<uint8_t>(n);
  std::memcpy(p + 1, s.data(), n);
}
// The characters of a short string slot; a length byte beyond the slot is cut to it.
inline std::string GetShortString(const uint8_t* p, size_t slotSize) {
  size_t n = p[0] < slotSize - 1 ? p[0] : slotSize - 1;
  return std::string(reinterpret_cast<const char*>(p + 1), n);
}

}  // namespace korvel
