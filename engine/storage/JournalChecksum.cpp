#include "engine/storage/JournalChecksum.h"

#include <zlib.h>

#include <algorithm>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace korvel {
namespace {

// zlib's own checksum, continued from `crc`; zlib takes at most uInt bytes at a time.
uint32_t TableChecksum(uint32_t crc, std::span<const uint8_t> bytes) {
  uLong value = crc;
  while (!bytes.empty()) {
    const size_t piece = std::min<size_t>(bytes.size(), 1u << 30);
    value = crc32(value, bytes.data(), static_cast<uInt>(piece));
    bytes = bytes.subspan(piece);
  }
  return static_cast<uint32_t>(value);
}

#if defined(__x86_64__)

constexpr size_t kFoldedLeast = 64;

__attribute__((target("sse4.1,pclmul"))) inline __m128i Load(const uint8_t* at) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// `x` carried as far on as the constants in `k` say, and `next` added.
__attribute__((target("sse4.1,pclmul"))) inline __m128i Fold(__m128i x, __m128i k, __m128i next) {
  const __m128i low = _mm_clmulepi64_si128(x, k, 0x00);
  const __m128i high = _mm_clmulepi64_si128(x, k, 0x11);
  return _mm_xor_si128(_mm_xor_si128(high, low), next);
}

// The reflected CRC-32 folded with carry-less multiplication (the constants are the
// residues of x^(k) modulo the zlib polynomial for the fold distances of 512, 128 and
// 64 bits, then the polynomial and its Barrett quotient). `crc` and the answer are
// the inverted register, as zlib keeps it inside; `count` is a multiple of 16 and at
// least kFoldedLeast.
__attribute__((target("sse4.1,pclmul"))) uint32_t FoldedChecksum(const uint8_t* bytes, size_t count, uint32_t crc) {
  alignas(16) static const uint64_t kFold512[] = {0x0154442bd4, 0x01c6e41596};
  alignas(16) static const uint64_t kFold128[] = {0x01751997d0, 0x00ccaa009e};
  alignas(16) static const uint64_t kFold64[] = {0x0163cd6124, 0x0000000000};
  alignas(16) static const uint64_t kBarrett[] = {0x01db710641, 0x01f7011641};
  __m128i x1 = _mm_xor_si128(Load(bytes), _mm_cvtsi32_si128(static_cast<int>(crc)));
  __m128i x2 = Load(bytes + 16);
  __m128i x3 = Load(bytes + 32);
  __m128i x4 = Load(bytes + 48);
  bytes += 64;
  count -= 64;
  __m128i k = _mm_load_si128(reinterpret_cast<const __m128i*>(kFold512));
  for (; count >= 64; bytes += 64, count -= 64) {
    x1 = Fold(x1, k, Load(bytes));
    x2 = Fold(x2, k, Load(bytes + 16));
    x3 = Fold(x3, k, Load(bytes + 32));
    x4 = Fold(x4, k, Load(bytes + 48));
  }
  k = _mm_load_si128(reinterpret_cast<const __m128i*>(kFold128));
  x1 = Fold(x1, k, x2);
  x1 = Fold(x1, k, x3);
  x1 = Fold(x1, k, x4);
  for (; count >= 16; bytes += 16, count -= 16) x1 = Fold(x1, k, Load(bytes));

  // 128 bits to 64, then Barrett's reduction to 32.
  const __m128i mask = _mm_setr_epi32(~0, 0, ~0, 0);
  x2 = _mm_clmulepi64_si128(x1, k, 0x10);
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), x2);
  k = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kFold64));
  x2 = _mm_srli_si128(x1, 4);
  x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, mask), k, 0x00), x2);
  k = _mm_load_si128(reinterpret_cast<const __m128i*>(kBarrett));
  x2 = _mm_clmulepi64_si128(_mm_and_si128(x1, mask), k, 0x10);
  x2 = _mm_clmulepi64_si128(_mm_and_si128(x2, mask), k, 0x00);
  x1 = _mm_xor_si128(x1, x2);
  return static_cast<uint32_t>(_mm_extract_epi32(x1, 1));
}

bool CanFold() {
  static const bool can = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
  return can;
}

#endif

}  // namespace

uint32_t JournalChecksum(std::span<const uint8_t> bytes) {
  uint32_t crc = 0;
#if defined(__x86_64__)
  if (bytes.size() >= kFoldedLeast && CanFold()) {
    const size_t folded = bytes.size() & ~size_t{15};
    crc = ~FoldedChecksum(bytes.data(), folded, ~crc);
    bytes = bytes.subspan(folded);
  }
#endif
  return TableChecksum(crc, bytes);
}

}  // namespace korvel
