#include "platform/text/PackedDecimal.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/errors/EConvertError.h"

namespace platform {

namespace {

constexpr int kOffsetPrecision = 0;
constexpr int kOffsetSignPlaces = 1;
constexpr int kOffsetDigits = 2;
constexpr uint8_t kSignBit = 0x80;
constexpr uint8_t kPlacesMask = 0x3F;
constexpr int kWrittenPrecision = 32;

[[noreturn]] void RaiseBcdOverflow() { RaiseConvertError("BCD overflow", {}); }

using Wide = unsigned __int128;

int DigitAt(const uint8_t* packedDecimal, int index) {
  const uint8_t b = packedDecimal[kOffsetDigits + index / 2];
  return index % 2 == 0 ? b >> 4 : b & 0x0F;
}

constexpr uint64_t kTenTo16 = 10000000000000000ull;

}  // namespace

void CurrencyToBCD(int scale, int64_t value, uint8_t* packedDecimal) {
  if (scale < 0) scale = 0;
  if (scale > kWrittenPrecision) scale = kWrittenPrecision;
  const Wide scaled = CurrencyScaledDigits(scale, value);
  if (scaled >= kPackedDigitsLimit) RaiseBcdOverflow();
  packedDecimal[kOffsetPrecision] = kWrittenPrecision;
  packedDecimal[kOffsetSignPlaces] = static_cast<uint8_t>(scale | (value < 0 && scaled != 0 ? kSignBit : 0));
  PutPackedDigits(packedDecimal + kOffsetDigits, scaled);
}

void PutPackedDigits(uint8_t* at, unsigned __int128 digits, uint8_t invert) {
  // Two halves of 16 digits, each filled from its last byte with 64-bit arithmetic;
  // most values have fewer than 17 digits and need no wide division.
  const bool narrow = digits < kTenTo16;
  const uint64_t halves[2] = {narrow ? 0 : static_cast<uint64_t>(digits / kTenTo16),
                              narrow ? static_cast<uint64_t>(digits) : static_cast<uint64_t>(digits % kTenTo16)};
  for (int half = 0; half < 2; ++half) {
    uint64_t rest = halves[half];
    for (int byte = 8; byte-- > 0;) {
      const auto low = static_cast<unsigned>(rest % 10);
      rest /= 10;
      const auto high = static_cast<unsigned>(rest % 10);
      rest /= 10;
      at[half * 8 + byte] = static_cast<uint8_t>(((high << 4) | low) ^ invert);
    }
  }
}

unsigned __int128 CurrencyScaledDigits(int scale, int64_t value) {
  // Magnitude as unsigned so that the smallest value has a magnitude too.
  const uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  if (scale < 4) {
    uint64_t divisor = 1;
    for (int i = scale; i < 4; ++i) divisor *= 10;
    return magnitude / divisor + (magnitude % divisor * 2 >= divisor ? 1 : 0);
  }
  Wide scaled = magnitude;
  for (int i = 4; i < scale && scaled < kPackedDigitsLimit; ++i) scaled *= 10;
  return scaled;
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

  // Digit i stands for 10^(precision - places - 1 - i): the first `kept` digits reach
  // down to 10^-4, and the one after them decides the rounding. Leading zeros are
  // skipped, so that the count, once past 20 digits, is beyond the range for sure.
  const int kept = std::clamp(precision - places + 4, 0, precision);
  int i = 0;
  while (i < kept && DigitAt(packedDecimal, i) == 0) ++i;
  if (kept - i > 20) RaiseBcdOverflow();
  Wide count = 0;
  for (; i < kept; ++i) count = count * 10 + static_cast<unsigned>(DigitAt(packedDecimal, i));
  // Fewer than four fraction digits: widen to ten-thousandths.
  for (int exponent = -places; exponent > -4; --exponent) count *= 10;
  const int roundDigit = precision - places + 4;
  const bool roundUp = roundDigit >= 0 && roundDigit < precision && DigitAt(packedDecimal, roundDigit) >= 5;
  const Wide limit = static_cast<Wide>(std::numeric_limits<int64_t>::max()) + (negative ? 1 : 0);
  if (roundUp) ++count;
  if (count > limit) RaiseBcdOverflow();
  const auto magnitude = static_cast<uint64_t>(count);
  return negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
}

}  // namespace platform
