#include "stats/CellInSixteenBytes.h"

#if defined(STATS_CELL_IN_SIXTEEN_BYTES)

#include <emmintrin.h>

#include <cstring>

namespace stats {
namespace cell_in_sixteen_bytes {

// The value of eight digit values (bytes of 0 to 9, the first digit lowest).
inline uint64_t EightDigits(uint64_t digits) {
  digits = digits * 10 + (digits >> 8);
  constexpr uint64_t kPairs = 0x000000FF000000FF;
  return (((digits & kPairs) * (100 + (1000000ULL << 32))) + (((digits >> 16) & kPairs) * (1 + (10000ULL << 32)))) >>
         32;
}

// The low `count` bytes set, for `count` from 0 to 8.
inline uint64_t LowBytes(unsigned count) { return count >= 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * count)) - 1; }

}  // namespace cell_in_sixteen_bytes

[[gnu::noinline]] CellInSixteenBytes ReadCellInSixteenBytes(const char* at) {
  using namespace cell_in_sixteen_bytes;
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  const auto separators = static_cast<unsigned>(_mm_movemask_epi8(
      _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(',')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8(';')))));
  CellInSixteenBytes cell;
  cell.length = static_cast<unsigned>(__builtin_ctz(separators | 0x10000));
  // A digit's byte less '0' is below 10: with the bytes moved by 128, a signed compare.
  const auto digitBytes = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmplt_epi8(
      _mm_sub_epi8(bytes, _mm_set1_epi8(static_cast<char>('0' + 128))), _mm_set1_epi8(static_cast<char>(10 - 128)))));
  const unsigned inCell = (1u << cell.length) - 1;
  const unsigned points =
      static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('.')))) & inCell;
  uint64_t word;
  std::memcpy(&word, at, sizeof word);  // the first byte lowest: x86 is little-endian
  const unsigned sign = static_cast<uint8_t>(word) == '-' ? 1 : 0;
  // Every byte a digit but the sign and one point, the byte after the sign a digit;
  // or no byte at all.
  cell.read = cell.length <= 8 && ((digitBytes | points | sign) & inCell) == inCell && (points & (points - 1)) == 0 &&
              ((digitBytes >> sign & 1) != 0 || cell.length == 0);
  // The point taken out (`point` is the cell's end when it has none), the digits moved
  // to the word's top so that the bytes below are leading zeros.
  const auto point = static_cast<unsigned>(__builtin_ctz(points | 1u << cell.length));
  const uint64_t before = LowBytes(point);
  word = (word & before) | ((word >> 8) & ~before);
  const unsigned count = cell.length - (points != 0 ? 1 : 0);  // the sign and the digits
  constexpr uint64_t kZeros = 0x3030303030303030;
  const uint64_t digitMask = LowBytes(count) & ~LowBytes(sign);
  word = ((word & digitMask) | (kZeros & ~digitMask)) - kZeros;
  const uint64_t magnitude = EightDigits(word << ((64 - 8 * count) & 63));
  cell.digits = static_cast<int64_t>((magnitude ^ -uint64_t{sign}) + sign);
  cell.scale = points != 0 ? static_cast<int>(cell.length - 1 - point) : 0;
  return cell;
}

}  // namespace stats

#endif
