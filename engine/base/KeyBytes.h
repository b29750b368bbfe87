#pragma once
// Order-preserving key bytes. Index keys, sort keys and range keys are byte strings
// built so that comparing them byte by byte as unsigned numbers gives the order of
// the values: integers big-endian with the sign bit flipped, floats big-endian with
// the sign bit set (and every byte complemented when negative).

#include <cstdint>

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

}  // namespace korvel
