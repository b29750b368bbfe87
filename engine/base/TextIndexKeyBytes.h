#pragma once
// The order of two whole text-index keys of a table without a language (release 3.24),
// in line: the 3 prefix bytes, the word up to its zero end (what follows that end never
// counts; a word that ends where the other goes on sorts first), then the 4 identifier
// bytes, all as unsigned bytes. A bulk write of memos compares millions of such keys
// while it sorts and appends them, most of them on their first sixteen bytes.

#include <bit>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace korvel {

inline int CompareWholeTextIndexKeysAsBytes(const uint8_t* first, const uint8_t* second) {
  constexpr int kWordStart = 3;
  constexpr int kIdentifierStart = 64;
#if defined(__SSE2__)
  // Sixteen bytes at a time up to the identifier; a zero of the first key's word before
  // the first difference ended both words, and the identifiers decide.
  const __m128i zero = _mm_setzero_si128();
  unsigned wordEnded = 0;
  for (int at = 0; at < kIdentifierStart; at += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first + at));
    const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(second + at));
    const unsigned differing = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y))) ^ 0xFFFFu;
    unsigned zeros = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, zero)));
    if (at == 0) zeros &= ~((1u << kWordStart) - 1);  // the prefix is no part of the word
    if (differing != 0) {
      const int place = std::countr_zero(differing);
      if (wordEnded == 0 && (zeros & ((1u << place) - 1)) == 0) {
        return first[at + place] < second[at + place] ? -1 : 1;
      }
      break;
    }
    wordEnded |= zeros;
  }
#else
  bool wordEnded = false;
  for (int at = 0; at < kIdentifierStart && !wordEnded; ++at) {
    if (first[at] != second[at]) return first[at] < second[at] ? -1 : 1;
    wordEnded = at >= kWordStart && first[at] == 0;
  }
#endif
  uint32_t x;
  uint32_t y;
  std::memcpy(&x, first + kIdentifierStart, sizeof x);
  std::memcpy(&y, second + kIdentifierStart, sizeof y);
  if constexpr (std::endian::native == std::endian::little) {
    x = __builtin_bswap32(x);
    y = __builtin_bswap32(y);
  }
  return x < y ? -1 : (x > y ? 1 : 0);
}

}  // namespace korvel
