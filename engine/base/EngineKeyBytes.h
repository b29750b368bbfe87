#pragma once
// Byte-string helpers of the index pages' key compression: the leading bytes a key
// shares with the one before it and the zero bytes at its end are left out of a
// compressed leaf entry (at most 254 of each).

#include <cstddef>
#include <cstdint>

namespace korvel {

constexpr size_t kMaxCompressedRun = 254;

// Number of equal leading bytes of a and b, at most count and at most 254.
size_t CommonPrefixLength(const uint8_t* a, const uint8_t* b, size_t count);
// Number of zero bytes at `position` and before it, going backwards, at most count
// and at most 254.
size_t TrailingZeroCount(const uint8_t* position, size_t count);
// Zeroes count bytes (at most 255).
void ZeroFill(uint8_t* buffer, size_t count);

}  // namespace korvel
