// Packed decimals against a digit-by-digit reckoning of the same values: every scale,
// values at the edges of rounding and of the currency's range, both signs, and packed
// decimals of other precisions and places as other writers make them.

#include <algorithm>
#include <climits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/errors/EConvertError.h"
#include "platform/text/PackedDecimal.h"

namespace platform {
namespace {

// The packed decimal of a currency value, reckoned on its decimal digits as text;
// nullopt when the whole part does not fit.
std::optional<PackedDecimal> DigitByDigit(int scale, int64_t value) {
  const uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  std::string digits;
  if (scale < 4) {
    uint64_t divisor = 1;
    for (int i = scale; i < 4; ++i) divisor *= 10;
    digits = std::to_string(magnitude / divisor + (magnitude % divisor >= (divisor + 1) / 2 ? 1 : 0));
  } else {
    digits = std::to_string(magnitude) + std::string(static_cast<size_t>(scale - 4), '0');
  }
  digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
  if (digits.size() > 32) return std::nullopt;
  const bool zero = digits.empty();
  digits.insert(0, 32 - digits.size(), '0');
  PackedDecimal packed{};
  packed[0] = 32;
  packed[1] = static_cast<uint8_t>(scale | (value < 0 && !zero ? 0x80 : 0));
  for (size_t i = 0; i < 32; ++i) {
    const auto digit = static_cast<uint8_t>(digits[i] - '0');
    packed[2 + i / 2] |= static_cast<uint8_t>(i % 2 == 0 ? digit << 4 : digit);
  }
  return packed;
}

// The currency value of a packed decimal, reckoned digit by digit; nullopt past the
// currency's range.
std::optional<int64_t> CurrencyDigitByDigit(const PackedDecimal& packed) {
  const int precision = std::min<int>(packed[0], 64);
  const int places = packed[1] & 0x3F;
  const bool negative = (packed[1] & 0x80) != 0;
  __int128 count = 0;
  bool roundUp = false;
  for (int i = 0; i < precision; ++i) {
    const int digit = i % 2 == 0 ? packed[2 + i / 2] >> 4 : packed[2 + i / 2] & 0x0F;
    const int exponent = precision - places - 1 - i;
    if (exponent >= -4) count = count * 10 + digit;
    if (exponent == -5) roundUp = digit >= 5;
    if (count > static_cast<__int128>(1) << 64) return std::nullopt;
  }
  for (int exponent = -places; exponent > -4; --exponent) count *= 10;
  count += roundUp ? 1 : 0;
  const __int128 limit = static_cast<__int128>(INT64_MAX) + (negative ? 1 : 0);
  if (count > limit) return std::nullopt;
  return static_cast<int64_t>(negative ? -count : count);
}

std::vector<int64_t> EdgeValues() {
  std::vector<int64_t> values = {0, INT64_MAX, INT64_MIN, INT64_MAX - 4999, INT64_MIN + 5000, INT64_MIN + 1};
  for (int64_t power = 1; power <= INT64_MAX / 10; power *= 10) {
    for (const int64_t near : {power - 1, power, power + 1, power * 5 - 1, power * 5, power * 5 + 1}) {
      values.push_back(near);
      values.push_back(-near);
    }
  }
  std::mt19937_64 random(74);
  for (int i = 0; i < 2000; ++i) values.push_back(static_cast<int64_t>(random()) >> (random() % 64));
  return values;
}

TEST(PackedDecimal, CurrencyToBcdPlacesTheRoundedDigitsAtEveryScale) {
  for (int scale = 0; scale <= 32; ++scale) {
    for (const int64_t value : EdgeValues()) {
      const std::optional<PackedDecimal> expected = DigitByDigit(scale, value);
      if (!expected) {
        EXPECT_THROW(CurrencyToBCD(scale, value), EConvertError) << scale << " " << value;
        continue;
      }
      EXPECT_EQ(CurrencyToBCD(scale, value), *expected) << scale << " " << value;
    }
  }
  // Scales outside 0..32 are taken as the nearest one.
  EXPECT_EQ(CurrencyToBCD(-3, 15000), CurrencyToBCD(0, 15000));
  EXPECT_EQ(CurrencyToBCD(40, 1), CurrencyToBCD(32, 1));
}

TEST(PackedDecimal, BcdToCurrencyReadsEveryPrecisionAndPlaces) {
  std::mt19937 random(76);
  for (int round = 0; round < 20000; ++round) {
    PackedDecimal packed{};
    packed[0] = static_cast<uint8_t>(round % 3 == 0 ? 32 : random() % 70);
    packed[1] = static_cast<uint8_t>((random() % 2 ? 0x80 : 0) | random() % 40);
    // Mostly leading zeros, as the written form has them; then some digits.
    const int first = static_cast<int>(random() % 34);
    for (int i = first; i < 64; ++i) {
      const auto digit = static_cast<uint8_t>(random() % 10);
      packed[static_cast<size_t>(2 + i / 2)] |= static_cast<uint8_t>(i % 2 == 0 ? digit << 4 : digit);
    }
    if (packed[0] == 0) {
      EXPECT_EQ(BCDToCurrency(packed.data()), 0);
      continue;
    }
    const std::optional<int64_t> expected = CurrencyDigitByDigit(packed);
    if (!expected) {
      EXPECT_THROW(BCDToCurrency(packed.data()), EConvertError) << round;
      continue;
    }
    EXPECT_EQ(BCDToCurrency(packed.data()), *expected) << round;
  }
  for (int scale = 0; scale <= 32; ++scale) {
    for (const int64_t value : EdgeValues()) {
      PackedDecimal packed{};
      try {
        packed = CurrencyToBCD(scale, value);
      } catch (const EConvertError&) {
        continue;
      }
      const std::optional<int64_t> expected = CurrencyDigitByDigit(packed);
      if (expected)
        EXPECT_EQ(BCDToCurrency(packed.data()), *expected) << scale << " " << value;
      else
        EXPECT_THROW(BCDToCurrency(packed.data()), EConvertError) << scale << " " << value;
    }
  }
}

}  // namespace
}  // namespace platform
