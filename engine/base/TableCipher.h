#pragma once
// The table cipher. An encrypted table has every block the engine writes to its
// three files enciphered on the way to disk and deciphered on the way back: each
// record, the field-descriptor block, each index page and each blob block (with the
// data seed pair), and the characters of the header's password and description (with
// the header seed pair). Every block starts again from its seed pair, so blocks can
// be read and written one at a time and in any order.

#include <cstdint>

namespace korvel {

// The two seed pairs are part of the file format: a file enciphered with one pair
// reads back only with the same pair. Never change them.
struct CipherSeedPair {
  uint8_t Low;
  uint8_t High;
};
inline constexpr CipherSeedPair kDataSeedPair{0x5A, 0xC3};
inline constexpr CipherSeedPair kHeaderSeedPair{0x3C, 0xA7};

// Enciphers `length` bytes of `buffer` in place. Each byte is XORed with the low and
// the high state, which start at the seeds and then step by +1 and -1 (mod 256).
// A block whose length has its low 16 bits 0 (so also a block of 65,536 bytes)
// stays plain.
void EncipherBlock(uint8_t* buffer, uint32_t length, uint8_t lowSeed, uint8_t highSeed);
// The same operation: enciphering a block twice gives back the plain bytes.
void DecipherBlock(uint8_t* buffer, uint32_t length, uint8_t lowSeed, uint8_t highSeed);

inline void EncipherBlock(uint8_t* buffer, uint32_t length, CipherSeedPair seeds) {
  EncipherBlock(buffer, length, seeds.Low, seeds.High);
}
inline void DecipherBlock(uint8_t* buffer, uint32_t length, CipherSeedPair seeds) {
  DecipherBlock(buffer, length, seeds.Low, seeds.High);
}

}  // namespace korvel
