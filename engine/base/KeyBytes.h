#pragma once
// Order-preserving key bytes. Index keys, sort keys and range keys are byte strings
// built so that comparing them byte by byte as unsigned numbers gives the order of
// the values: integers big-endian with the sign bit flipped, floats big-endian with
// the sign bit set (and every byte complemented when negative).

#include <cstdint>
#include <cstring>

namespace korvel {

// 4 bytes: big-endian, sign bit flipped.
void EncodeIntegerKey(int32_t value, uint8_t* destination);
// 2 bytes: big-endian, sign bit flipped.
void EncodeSmallIntKey(int16_t value, uint8_t* destination);
// 2 bytes: big-endian, unchanged (booleans and words are unsigned).
void EncodeWordKey(uint16_t value, uint8_t* destination);
// 8 bytes: big-endian, sign bit flipped.
void EncodeLargeIntKey(int64_t value, uint8_t* destination);
// A currency number (ten-thousandths, 64-bit): the same layout as a large integer.
void EncodeCurrencyKey(int64_t value, uint8_t* destination);
// 8 bytes: the IEEE double big-endian; a value >= 0 (negative zero too) gets its top
// bit set, a negative value has all eight bytes complemented.
void EncodeFloatKey(uint8_t* destination, double value);

// Every byte b of the buffer becomes 255 - b.
void InvertBytes(uint8_t* buffer, int count);

// 0 when the count bytes are equal; otherwise 1 or -1 as the first differing byte
// (unsigned) of `first` is greater or smaller, both inverted when descending.
// A missing first operand gives 1.
int CompareKeyBytes(const uint8_t* first, const uint8_t* second, uint16_t count, bool descending);

namespace key_bytes_detail {
template <typename Word>
Word LoadBigEndian(const uint8_t* bytes) {
  Word word;
  std::memcpy(&word, bytes, sizeof(Word));
  if constexpr (sizeof(Word) == 8) return __builtin_bswap64(word);
  else return __builtin_bswap32(word);
}

// Two windows of one word each, the first at the start and the second ending at the
// last byte (they overlap when count < 2 words): where the first windows are equal,
// the second ones hold every byte that can still differ, in order.
template <typename Word>
int CompareTwoWindows(const uint8_t* first, const uint8_t* second, int count) {
  Word a = LoadBigEndian<Word>(first);
  Word b = LoadBigEndian<Word>(second);
  if (a == b) {
    a = LoadBigEndian<Word>(first + count - sizeof(Word));
    b = LoadBigEndian<Word>(second + count - sizeof(Word));
  }
  return (a > b) - (a < b);
}
}  // namespace key_bytes_detail

// -1, 0 or 1 as the first differing byte (unsigned) of `first` is smaller or greater,
// the order of memcmp. Keys of 4 to 16 bytes, the most searched ones (integer and date
// keys with their null flag and identifier), compare as two big-endian words each
// without a call.
inline int CompareBytes(const uint8_t* first, const uint8_t* second, int count) {
  const unsigned fromFour = static_cast<unsigned>(count) - 4;
  if (fromFour < 4) return key_bytes_detail::CompareTwoWindows<uint32_t>(first, second, count);
  if (fromFour - 4 <= 8) return key_bytes_detail::CompareTwoWindows<uint64_t>(first, second, count);
  const int c = std::memcmp(first, second, static_cast<size_t>(count));
  return (c > 0) - (c < 0);
}

}  // namespace korvel
