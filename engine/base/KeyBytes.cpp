/*
 * Turns numbers into byte strings that sort like the values under an unsigned byte comparison. The
 * signed and floating-point encoders first adjust the raw bits for the sign, then hand them to one
 * big-endian writer; comparison goes through the header's inline CompareBytes.
 */
#include "engine/base/KeyBytes.h"

#include <bit>
#include <cstring>

namespace korvel {
namespace {

void StoreBigEndian(uint64_t value, int size, uint8_t* destination) {
  for (int i = size - 1; i >= 0; --i) {
    destination[i] = static_cast<uint8_t>(value);
    value >>= 8;
  }
}

}  // namespace

void EncodeIntegerKey(int32_t value, uint8_t* destination) {
  StoreBigEndian(static_cast<uint32_t>(value) ^ 0x80000000u, 4, destination);
}

void EncodeSmallIntKey(int16_t value, uint8_t* destination) {
  StoreBigEndian(static_cast<uint16_t>(value) ^ 0x8000u, 2, destination);
}

void EncodeWordKey(uint16_t value, uint8_t* destination) { StoreBigEndian(value, 2, destination); }

void EncodeLargeIntKey(int64_t value, uint8_t* destination) {
  StoreBigEndian(static_cast<uint64_t>(value) ^ 0x8000000000000000ull, 8, destination);
}

void EncodeCurrencyKey(int64_t value, uint8_t* destination) { EncodeLargeIntKey(value, destination); }

void EncodeFloatKey(uint8_t* destination, double value) {
  uint64_t bits = std::bit_cast<uint64_t>(value);
  const bool negative = (bits >> 63) != 0 && value != 0.0;  // -0.0 keys as +0.0
  if (value == 0.0) bits = 0;
  // Complementing makes a larger magnitude sort lower: -2.0 (C0 00...) becomes 3F FF... and -1.0
  // (BF F0...) becomes 40 0F..., both below +0.0 at 80 00...
  bits = negative ? ~bits : (bits | 0x8000000000000000ull);
  StoreBigEndian(bits, 8, destination);
}

void InvertBytes(uint8_t* buffer, int count) {
  for (int i = 0; i < count; ++i) buffer[i] = static_cast<uint8_t>(255 - buffer[i]);
}

int CompareKeyBytes(const uint8_t* first, const uint8_t* second, uint16_t count, bool descending) {
  // Returned before the sign is turned, so it stays 1 for descending too.
  if (first == nullptr) return 1;
  const int result = CompareBytes(first, second, count);
  return descending ? -result : result;
}

}  // namespace korvel
