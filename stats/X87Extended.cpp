#include "stats/X87Extended.h"

#include <charconv>
#include <cmath>
#include <cstdint>

#include "stats/CellDecimal.h"

namespace stats {
namespace {

constexpr int kBias = 16383;
constexpr int kMaxExponent = 0x7FFF;
constexpr int kDoubleDigits = 53;
// The exponent of the smallest double (a subnormal): 2^-1074.
constexpr int kLowestDoubleBit = -1074;

// m × 2^e with its lowest `drop` bits rounded away (ties to even); e grows by what
// was dropped, so the value stays the same but for the rounding.
void RoundMantissa(uint64_t& m, int& e, int drop) {
  if (drop <= 0) return;
  if (drop > 64) {
    m = 0;
    return;
  }
  const uint64_t kept = drop == 64 ? 0 : m >> drop;
  const uint64_t rest = drop == 64 ? m : m & ((uint64_t{1} << drop) - 1);
  const uint64_t half = uint64_t{1} << (drop - 1);
  uint64_t rounded = kept;
  if (rest > half || (rest == half && (kept & 1))) ++rounded;
  m = rounded;
  e += drop;
}

}  // namespace

std::optional<double> X87Extended(const X87Bytes& bytes) {
  uint64_t mantissa = 0;
  for (int i = 7; i >= 0; --i) mantissa = mantissa << 8 | bytes[static_cast<size_t>(i)];
  const int signAndExponent = bytes[9] << 8 | bytes[8];
  const bool negative = (signAndExponent & 0x8000) != 0;
  const int exponent = signAndExponent & kMaxExponent;
  const bool integerBit = (mantissa >> 63) != 0;
  // NaN, infinities and their pseudo forms; unnormals (no integer bit above the
  // smallest exponent) are invalid operands on the processor too.
  if (exponent == kMaxExponent || (exponent != 0 && !integerBit)) return std::nullopt;
  // value = mantissa × 2^(e); denormals and pseudo-denormals use exponent 1.
  int e = (exponent == 0 ? 1 : exponent) - kBias - 63;
  uint64_t m = mantissa;
  if (m == 0) return negative ? -0.0 : 0.0;
  const int topBit = 63 - __builtin_clzll(m);
  // Bits a double keeps: 53 below the top, fewer where the result is subnormal.
  const int lowestKept = std::max(e + topBit - (kDoubleDigits - 1), kLowestDoubleBit);
  RoundMantissa(m, e, lowestKept - e);
  const double value = std::ldexp(static_cast<double>(m), e);
  if (std::isinf(value)) return std::nullopt;
  return negative ? -value : value;
}

std::string X87ExtendedText(const X87Bytes& bytes) {
  const std::optional<double> value = X87Extended(bytes);
  if (!value) return std::string();
  if (*value == 0) return "0";
  // 15 significant digits, correctly rounded, then written out without an exponent.
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(*value), std::chars_format::scientific, 14);
  const std::string scientific(buffer, result.ptr);
  const size_t mark = scientific.find('e');
  std::string digits = scientific.substr(0, 1) + scientific.substr(2, mark - 2);
  int exponent = 0;
  std::from_chars(scientific.data() + mark + 1 + (scientific[mark + 1] == '+'), scientific.data() + scientific.size(),
                  exponent);
  std::string plain;
  if (exponent < 0) {
    plain = "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
  } else if (static_cast<size_t>(exponent) + 1 >= digits.size()) {
    plain = digits + std::string(static_cast<size_t>(exponent) + 1 - digits.size(), '0');
  } else {
    plain = digits.substr(0, static_cast<size_t>(exponent) + 1) + "." + digits.substr(static_cast<size_t>(exponent) + 1);
  }
  // The cell decimal drops the trailing zeros.
  return CellDecimal::FromCell((*value < 0 ? "-" : "") + plain).ToText();
}

}  // namespace stats
