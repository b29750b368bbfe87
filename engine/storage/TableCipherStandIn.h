#pragma once
// Temporary stand-in for the table cipher; replaced when the cipher is merged.

#include <cstdint>

namespace korvel {

inline void EncipherBlock(uint8_t* buffer, uint32_t length, uint8_t lowSeed, uint8_t highSeed) {
  if ((length & 0xFFFF) == 0) return;
  for (uint32_t i = 0; i < length; ++i) {
    buffer[i] ^= lowSeed ^ highSeed;
    ++lowSeed;
    --highSeed;
  }
}
inline void DecipherBlock(uint8_t* buffer, uint32_t length, uint8_t lowSeed, uint8_t highSeed) {
  EncipherBlock(buffer, length, lowSeed, highSeed);
}
constexpr uint8_t kDataSeedLow = 0x5A, kDataSeedHigh = 0xC3;
constexpr uint8_t kHeaderSeedLow = 0x3C, kHeaderSeedHigh = 0xA5;

}  // namespace korvel
