#include "engine/base/EngineKeyBytes.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace korvel {

// Both run eight bytes at a time (the shared prefix sixteen where the processor can): a
// compressed leaf computes them for every entry it takes, over keys of up to a few
// hundred bytes, and every text-index key comparison counts the prefix.
size_t CommonPrefixLength(const uint8_t* a, const uint8_t* b, size_t count) {
  count = std::min(count, kMaxCompressedRun);
  size_t n = 0;
#if defined(__SSE2__)
  // Sixteen at a time first: text-index keys of one word share their first 64 bytes.
  for (; n + 16 <= count; n += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + n));
    const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + n));
    const auto equal = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y)));
    if (equal != 0xFFFFu) return n + static_cast<size_t>(std::countr_zero(~equal));
  }
#endif
  for (; n + 8 <= count; n += 8) {
    uint64_t x, y;
    std::memcpy(&x, a + n, sizeof x);
    std::memcpy(&y, b + n, sizeof y);
    if (x != y) {
      if constexpr (std::endian::native == std::endian::little) return n + std::countr_zero(x ^ y) / 8;
      break;
    }
  }
  while (n < count && a[n] == b[n]) ++n;
  return n;
}

size_t TrailingZeroCount(const uint8_t* position, size_t count) {
  count = std::min(count, kMaxCompressedRun);
  size_t n = 0;
  for (; n + 8 <= count; n += 8) {
    uint64_t x;
    std::memcpy(&x, position - n - 7, sizeof x);
    if (x != 0) {
      if constexpr (std::endian::native == std::endian::little) return n + std::countl_zero(x) / 8;
      break;
    }
  }
  while (n < count && *(position - n) == 0) ++n;
  return n;
}

void ZeroFill(uint8_t* buffer, size_t count) { std::memset(buffer, 0, std::min<size_t>(count, 255)); }

}  // namespace korvel
