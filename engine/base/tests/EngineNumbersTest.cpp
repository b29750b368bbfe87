/*
 * Checks the engine's rounding, its minimum and maximum functions and its packed decimals. A
 * Currency is a 64-bit integer counting ten-thousandths, so 10000 is one whole unit and four
 * decimal places are the most it can hold. Rounding takes halves away from zero for doubles,
 * currencies and packed decimals alike. The packed decimal tests go from Currency to the 34-byte
 * form and back, then look at single bytes, and end with values too large for either side.
 */
#include "engine/base/EngineNumbers.h"

#include <cmath>

#include <gtest/gtest.h>

#include "platform/errors/EConvertError.h"
#include "engine/base/EngineBcd.h"

using namespace korvel;

TEST(EngineNumbers, RoundFloatTakesHalvesAwayFromZero) {
  struct Case {
    int places;
    double value, rounded;
  } cases[] = {
      {0, 2.5, 3}, {0, -2.5, -3}, {0, 2.4, 2}, {0, -2.4, -2}, {0, 0, 0},
      {1, 1.25, 1.3}, {1, -1.25, -1.3}, {2, 1.234, 1.23}, {2, 1234.5678, 1234.57},
  };
  // Results such as 1.3 have no exact binary form, so the comparison allows for the last bits.
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(RoundFloat(c.places, c.value), c.rounded) << c.value;
  EXPECT_EQ(IntPower(0, 5), 1);
  // The exponent comes first and the base second: 2 to the power of 3 is 8.
  EXPECT_EQ(IntPower(3, 2), 8);
  EXPECT_EQ(IntPower(4, 0), 0);
  EXPECT_EQ(IntPart(-2.7), -2);
}

TEST(EngineNumbers, RoundCurrencyTakesHalvesAwayFromZero) {
  // Read in ten-thousandths: 25000 is 2.5 and rounds to 3, and 5 at three places is 0.0005 and
  // rounds to 0.001. Four or more places change nothing, and -1 works as 0 does, taking 1.5 to 2.
  struct Case {
    int places;
    Currency value, rounded;
  } cases[] = {
      {0, 25000, 30000},   {0, -25000, -30000}, {0, 24999, 20000}, {0, -24999, -20000},
      {2, 12350, 12400},   {2, -12350, -12400}, {2, 12349, 12300}, {3, 5, 10},
      {4, 12345, 12345},   {6, 12345, 12345},   {0, 0, 0},         {-1, 15000, 20000},
  };
  for (const Case& c : cases) EXPECT_EQ(RoundCurrency(c.places, c.value), c.rounded) << c.places << " " << c.value;
  // Gives the ten-thousandths in one unit of the last place kept: 100 for two places, 1 for four,
  // and 0 beyond, where no such unit exists.
  EXPECT_EQ(CurrencyTenthPower(0), 10000);
  EXPECT_EQ(CurrencyTenthPower(2), 100);
  EXPECT_EQ(CurrencyTenthPower(4), 1);
  EXPECT_EQ(CurrencyTenthPower(5), 0);
  EXPECT_EQ(TruncCurrency(-15678), -10000);
}

TEST(EngineNumbers, MinMaxKeepTheFirstOfEquals) {
  EXPECT_EQ(LargerInteger(-1, 3), 3);
  EXPECT_EQ(SmallerLargeInt(-1, 3), -1);
  // 65535, like the byte 200 below, has its top bit set and would lose as a negative number if
  // compared signed.
  EXPECT_EQ(LargerWord(65535, 1), 65535);
  EXPECT_EQ(SmallerSmallInt(-5, -6), -6);
  EXPECT_EQ(LargerByte(200, 100), 200);
  // +0 and -0 are equal: the first operand comes back.
  EXPECT_TRUE(std::signbit(LargerFloat(-0.0, 0.0)));
  EXPECT_FALSE(std::signbit(SmallerFloat(0.0, -0.0)));
}

TEST(EngineBcd, CurrencyRoundTripsThroughPackedDecimals) {
  for (int scale : {0, 2, 4, 6, 10}) {
    for (Currency value : {Currency{0}, Currency{10000}, Currency{-10000}, Currency{123456789}, Currency{-50000},
                           Currency{922337203685470000}}) {
      // With fewer than four places the value is rounded before packing: 123456789, or 12345.6789,
      // at two places comes back as 123456800.
      const Currency expected = scale >= 4 ? value : RoundCurrency(scale, value);
      EXPECT_EQ(BCDToCurrency(CurrencyToBCD(scale, value).data()), expected) << scale << " " << value;
    }
  }
  EXPECT_EQ(BCDToCurrency(CurrencyToBCD(4, INT64_MAX).data()), INT64_MAX);
  // The smallest value has no positive counterpart in 64 bits, so its digits cannot be had by
  // simply negating it.
  EXPECT_EQ(BCDToCurrency(CurrencyToBCD(4, INT64_MIN).data()), INT64_MIN);
}

TEST(EngineBcd, LayoutIsPrecisionSignPlacesAndDigitNibbles) {
  // -123.45 with 2 places: 30 whole digits (ending in 123), then 45; digit i sits in
  // byte 2 + i / 2, the even ones in the high nibble.
  const PackedDecimal bcd = CurrencyToBCD(2, -1234500);
  // The precision counts all digits, 30 whole ones and 2 decimals. The next byte holds the places,
  // 2, with 0x80 added for the minus sign.
  EXPECT_EQ(bcd[0], 32);
  EXPECT_EQ(bcd[1], 0x82);
  for (int i = 2; i < 15; ++i) EXPECT_EQ(bcd[static_cast<size_t>(i)], 0) << i;
  // Digit 27, the "1" of 123, is odd and so sits in the low nibble of byte 2 + 13 = 15.
  EXPECT_EQ(bcd[15], 0x01);
  EXPECT_EQ(bcd[16], 0x23);
  EXPECT_EQ(bcd[17], 0x45);
  for (int i = 18; i < 34; ++i) EXPECT_EQ(bcd[static_cast<size_t>(i)], 0) << i;

  // A short packed decimal as other writers make it: precision 5, 3 places, 12.345.
  PackedDecimal shortForm{};
  // Two whole digits and three decimals fill five nibbles; the sixth, the low half of byte 4, is
  // not read as a digit.
  shortForm[0] = 5;
  shortForm[1] = 3;
  shortForm[2] = 0x12;
  shortForm[3] = 0x34;
  shortForm[4] = 0x50;
  EXPECT_EQ(BCDToCurrency(shortForm.data()), 123450);
  // -1.23455 with 5 places: the fifth decimal rounds off, halves away from zero.
  shortForm[0] = 7;
  shortForm[1] = 0x80 | 5;
  shortForm[2] = 0x01;
  shortForm[3] = 0x23;
  shortForm[4] = 0x45;
  shortForm[5] = 0x50;
  EXPECT_EQ(BCDToCurrency(shortForm.data()), -12346);
  // A precision of 0 means no digits and so the value 0, whatever the other bytes still hold.
  shortForm[0] = 0;
  EXPECT_EQ(BCDToCurrency(shortForm.data()), 0);
}

TEST(EngineBcd, OverflowIsAConversionError) {
  EXPECT_THROW(CurrencyToBCD(20, 1'000'000'000'000'0000), platform::EConvertError);  // 10^12 needs 13 whole digits
  PackedDecimal huge{};
  // Thirty-two nines without decimals, where a Currency ends at fifteen whole digits.
  huge[0] = 32;
  huge[1] = 0;
  for (int i = 2; i < 34; ++i) huge[static_cast<size_t>(i)] = 0x99;
  EXPECT_THROW(BCDToCurrency(huge.data()), platform::EConvertError);
}
