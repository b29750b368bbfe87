/*
 * Converts between 64-bit counts of ten-thousandths and a packed decimal: byte 0 holds the digit
 * count, byte 1 the sign bit and the number of fraction digits, and the digits follow two to a
 * byte, high half first. Writing rounds to the wanted scale and right-aligns the digits in 32
 * places; reading accumulates digits down to 10^-4 and rounds on the next one. Both directions
 * round halves away from zero and raise a conversion error on overflow.
 */
#include "platform/PackedDecimal.h"

#include <cstring>
#include <limits>
#include <string>

#include "platform/EConvertError.h"

namespace platform {

namespace {

constexpr int kOffsetPrecision = 0;
constexpr int kOffsetSignPlaces = 1;
constexpr int kOffsetDigits = 2;
constexpr uint8_t kSignBit = 0x80;
constexpr uint8_t kPlacesMask = 0x3F;
constexpr int kWrittenPrecision = 32;

[[noreturn]] void RaiseBcdOverflow() { RaiseConvertError("BCD overflow", {}); }

int DigitAt(const uint8_t* packedDecimal, int index) {
  const uint8_t b = packedDecimal[kOffsetDigits + index / 2];
  return index % 2 == 0 ? b >> 4 : b & 0x0F;
}

void SetDigitAt(uint8_t* packedDecimal, int index, int digit) {
  uint8_t& b = packedDecimal[kOffsetDigits + index / 2];
  b = index % 2 == 0 ? static_cast<uint8_t>((b & 0x0F) | (digit << 4)) : static_cast<uint8_t>((b & 0xF0) | digit);
}

// The decimal digits of |value| / 10,000 with exactly `scale` fraction digits.
std::string ScaledDigits(int scale, int64_t value) {
  // Magnitude as unsigned so that the smallest value has a magnitude too.
  uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  // Fewer than four fraction digits drop the rest, halves rounding up in magnitude: at scale 2,
  // 12350 has divisor 100 and rest 50, which gives 124, while 12349 gives 123.
  if (scale < 4) {
    uint64_t divisor = 1;
    for (int i = scale; i < 4; ++i) divisor *= 10;
    const uint64_t rest = magnitude % divisor;
    magnitude = magnitude / divisor + (rest * 2 >= divisor ? 1 : 0);
    return std::to_string(magnitude);
  }
  return std::to_string(magnitude) + std::string(static_cast<size_t>(scale - 4), '0');
}

}  // namespace

void CurrencyToBCD(int scale, int64_t value, uint8_t* packedDecimal) {
  if (scale < 0) scale = 0;
  if (scale > kWrittenPrecision) scale = kWrittenPrecision;
  std::string digits = ScaledDigits(scale, value);
  const size_t firstNonZero = digits.find_first_not_of('0');
  const bool isZero = firstNonZero == std::string::npos;
  digits.erase(0, isZero ? digits.size() : firstNonZero);
  // Writing 1 with 32 fraction digits needs 33 digits and overflows. The check comes before the
  // first write, so the caller's buffer is then untouched.
  if (digits.size() > static_cast<size_t>(kWrittenPrecision)) RaiseBcdOverflow();
  digits.insert(0, static_cast<size_t>(kWrittenPrecision) - digits.size(), '0');

  std::memset(packedDecimal, 0, kPackedDecimalSize);
  packedDecimal[kOffsetPrecision] = kWrittenPrecision;
  // A negative amount that rounds to zero gets no sign: -40 at scale 2 becomes plain 0.
  packedDecimal[kOffsetSignPlaces] = static_cast<uint8_t>(scale | (value < 0 && !isZero ? kSignBit : 0));
  for (int i = 0; i < kWrittenPrecision; ++i) SetDigitAt(packedDecimal, i, digits[static_cast<size_t>(i)] - '0');
}

PackedDecimal CurrencyToBCD(int scale, int64_t value) {
  PackedDecimal result{};
  CurrencyToBCD(scale, value, result.data());
  return result;
}

int64_t BCDToCurrency(const uint8_t* packedDecimal) {
  int precision = packedDecimal[kOffsetPrecision];
  if (precision == 0) return 0;
  if (precision > kPackedDecimalMaxDigits) precision = kPackedDecimalMaxDigits;
  const int places = packedDecimal[kOffsetSignPlaces] & kPlacesMask;
  const bool negative = (packedDecimal[kOffsetSignPlaces] & kSignBit) != 0;

  // Digit i stands for 10^(precision - places - 1 - i); the count keeps the digits
  // down to 10^-4 and the next one decides the rounding.
  const __int128 limit = static_cast<__int128>(std::numeric_limits<int64_t>::max()) + (negative ? 1 : 0);
  // 128 bits have room for one more digit than the limit, so the count can be tested after it is
  // multiplied.
  __int128 count = 0;
  bool roundUp = false;
  for (int i = 0; i < precision; ++i) {
    const int exponent = precision - places - 1 - i;
    const int digit = DigitAt(packedDecimal, i);
    if (exponent >= -4) {
      count = count * 10 + digit;
      if (count > limit) RaiseBcdOverflow();
    } else {
      // Only the digit at 10^-5 decides: 1.234567 collects 12345, and the 6 makes it 12346.
      roundUp = exponent == -5 && digit >= 5;
      if (exponent == -5) break;
    }
  }
  // Fewer than four fraction digits: widen to ten-thousandths.
  for (int exponent = -places; exponent > -4; --exponent) {
    // 12.3 with one fraction digit collects 123, and three steps here make it 123000.
    count *= 10;
    if (count > limit) RaiseBcdOverflow();
  }
  if (roundUp && ++count > limit) RaiseBcdOverflow();
  return static_cast<int64_t>(negative ? -count : count);
}

}  // namespace platform
