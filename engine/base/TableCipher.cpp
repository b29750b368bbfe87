/*
 * One XOR pass serves both directions, its key bytes set by seeds and index alone.
 */
#include "engine/base/TableCipher.h"

namespace korvel {

void EncipherBlock(uint8_t* buffer, uint32_t length, uint8_t lowSeed, uint8_t highSeed) {
  if ((length & 0xFFFFu) == 0) return;
  uint8_t low = lowSeed;
  uint8_t high = highSeed;
  for (uint32_t i = 0; i < length; ++i) {
    // For seeds 0x5A and 0xC3, index 2 uses 0x5C ^ 0xC1 = 0x9D.
    buffer[i] = static_cast<uint8_t>(buffer[i] ^ low ^ high);
    ++low;
    --high;
  }
}

void DecipherBlock(uint8_t* buffer, uint32_t length, uint8_t lowSeed, uint8_t highSeed) {
  EncipherBlock(buffer, length, lowSeed, highSeed);
}

}  // namespace korvel
