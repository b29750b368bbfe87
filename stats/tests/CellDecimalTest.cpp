// Exact sums and differences of cells, written back as plain decimals.
#include "stats/CellDecimal.h"

#include <cstdint>
#include <random>
#include <string>

#include <gtest/gtest.h>

using namespace stats;

namespace {

CellDecimal D(const std::string& text) { return CellDecimal::FromCell(text); }

// Text that is no number counts as zero, so "abc" + "007" gives 7, and results come back without
// spare zeros: 1.50 + 2.50 prints as "4", not "4.00".
TEST(CellDecimal, FixedResults) {
  const struct {
    std::string a, op, b, result;
  } kCases[] = {
      {"100.1", "-", "100", "0.1"},
      {"0.000001", "+", "0", "0.000001"},
      {"1000000000000000", "+", "0.5", "1000000000000000.5"},
      {"99999999999999999999", "+", "1", "100000000000000000000"},
      {"1.50", "+", "2.50", "4"},
      {"-3", "+", "3", "0"},
      {"5", "-", "7.25", "-2.25"},
      {"-0.1", "-", "-0.1", "0"},
      {"abc", "+", "007", "7"},
      {"", "-", "2.", "-2"},
  };
  for (const auto& c : kCases) {
    // Any op other than "+" subtracts, so a new case must spell its operator exactly.
    const CellDecimal result = c.op == "+" ? D(c.a) + D(c.b) : D(c.a) - D(c.b);
    EXPECT_EQ(result.ToText(), c.result) << c.a << c.op << c.b;
  }
  // ToCellText writes zero as an empty cell, where ToText writes "0".
  EXPECT_EQ(D("0.00").ToCellText(), "");
  EXPECT_EQ(D("-1.10").ToCellText(), "-1.1");
}

// Sums and comparisons around 18 digits, where a sum stops fitting a 64-bit count
// and goes on digit by digit.
TEST(CellDecimal, SumsAcrossEighteenDigits) {
  // The operands' scales matter as much as their lengths: taking 123456789012345678.000001 from
  // 123456789012345678 needs 24 digits at the common scale, though the result is only -0.000001.
  const struct {
    std::string a, op, b, result;
  } kCases[] = {
      {"999999999999999999", "+", "1", "1000000000000000000"},
      {"99999999999999999.9", "+", "0.1", "100000000000000000"},
      {"999999999999999999", "+", "999999999999999999", "1999999999999999998"},
      {"9999999999999999999", "-", "0.5", "9999999999999999998.5"},
      {"0.000000000000000001", "+", "1", "1.000000000000000001"},
      {"123456789012345678", "-", "123456789012345678.000001", "-0.000001"},
      {"-999999999999999999", "-", "1", "-1000000000000000000"},
  };
  for (const auto& c : kCases) {
    const CellDecimal result = c.op == "+" ? D(c.a) + D(c.b) : D(c.a) - D(c.b);
    EXPECT_EQ(result.ToText(), c.result) << c.a << c.op << c.b;
  }
  EXPECT_LT(D("999999999999999999"), D("1000000000000000000.5"));
  EXPECT_LT(D("-12345678901234567890"), D("-12345678901234567889.99"));
  // The difference shrinks from 21 digits to one and must still equal a 1 read directly, so
  // equality may not depend on how a value was reached.
  EXPECT_EQ(D("100000000000000000000") - D("99999999999999999999"), D("1"));
}

// A cell read in one pass equals the same cell read after trimming (a leading blank
// takes the general reading), and adding in place equals adding, across 18 digits.
TEST(CellDecimal, PlainCellsAndSumsInPlaceAgreeWithTheGeneralPath) {
  std::mt19937_64 random(20261215);
  std::uniform_int_distribution<int> length(1, 22), digit(0, 9), point(-1, 21), sign(0, 3);
  const auto randomCell = [&] {
    std::string cell;
    for (int n = length(random); n > 0; --n) cell += static_cast<char>('0' + digit(random));
    // `at` counts the digits after the point: "12345" with 2 becomes "123.45", with 0 "12345.",
    // and -1 leaves the cell whole. Keeping it below the size leaves a digit before the point,
    // since a cell such as ".5" reads as zero.
    if (const int at = point(random); at >= 0 && at < static_cast<int>(cell.size())) cell.insert(cell.size() - at, ".");
    return sign(random) == 0 ? "-" + cell : cell;
  };
  for (int i = 0; i < 20000; ++i) {
    const std::string a = randomCell(), b = randomCell();
    SCOPED_TRACE(a + " " + b);
    // An assertion, because the sums below mean nothing once the two readings of one cell differ.
    ASSERT_EQ(D(a), D(" " + a));
    CellDecimal sum = D(a), difference = D(a);
    sum += D(b);
    difference -= D(b);
    EXPECT_EQ(sum, D(a) + D(b));
    EXPECT_EQ(difference, D(a) - D(b));
    EXPECT_EQ(sum.ToText(), (D(" " + a) + D(" " + b)).ToText());
  }
  EXPECT_EQ(D("1.2.3"), CellDecimal());
  EXPECT_EQ(D(".5"), CellDecimal());
  EXPECT_EQ(D("-0.00"), CellDecimal());
  EXPECT_EQ(D("2.").ToText(), "2");
}

// The cell text of value / 10^scale, spelled with leading zeros and trailing zeros
// after the point as a user may type it.
std::string Spell(int64_t value, int scale, int leadingZeros, int trailingZeros) {
  std::string digits = std::to_string(value < 0 ? -value : value);
  // Pads so that a digit stands before the point: value 5 at scale 2 becomes "005", then "0.05".
  if (static_cast<int>(digits.size()) <= scale) digits.insert(0, scale + 1 - digits.size(), '0');
  if (scale > 0) digits.insert(digits.size() - scale, ".");
  // Zeros are added only behind a point; after a whole number they would multiply its value by
  // ten.
  if (scale > 0) digits += std::string(trailingZeros, '0');
  return (value < 0 ? "-" : "") + std::string(leadingZeros, '0') + digits;
}

// The plain text of micros / 10^6 without trailing zeros.
std::string PlainMicros(int64_t micros) {
  // Scale 6 guarantees a point, which stops the stripping of zeros: 100000000 gives "100.000000",
  // then "100." and finally "100".
  std::string text = Spell(micros, 6, 0, 0);
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  return text == "-0" ? "0" : text;
}

int64_t Pow10(int n) {
  int64_t p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

// Plain 64-bit integers serve as the independent reference for sums, differences and comparisons,
// whatever extra zeros the spelling carries.
TEST(CellDecimal, AgreesWithScaledIntegers) {
  std::mt19937_64 random(20261214);
  std::uniform_int_distribution<int64_t> magnitude(-999'999'999'999, 999'999'999'999);
  std::uniform_int_distribution<int> scale(0, 6), zeros(0, 3);
  for (int i = 0; i < 5000; ++i) {
    const int scaleA = scale(random), scaleB = scale(random);
    // Every third round shrinks a to at most six digits, so operands of very different size meet.
    const int64_t a = magnitude(random) / (i % 3 == 0 ? 1000000 : 1), b = magnitude(random);
    const std::string textA = Spell(a, scaleA, zeros(random), zeros(random));
    const std::string textB = Spell(b, scaleB, zeros(random), zeros(random));
    // Both values are brought to millionths: 25 at scale 1 is 2.5, hence 2500000. Each stays below
    // 10^18, so their sum or difference fits in int64_t; larger magnitudes or scales could
    // overflow.
    const int64_t microsA = a * Pow10(6 - scaleA), microsB = b * Pow10(6 - scaleB);
    SCOPED_TRACE(textA + " " + textB);
    EXPECT_EQ((D(textA) + D(textB)).ToText(), PlainMicros(microsA + microsB));
    EXPECT_EQ((D(textA) - D(textB)).ToText(), PlainMicros(microsA - microsB));
    EXPECT_EQ(D(textA) < D(textB), microsA < microsB);
    EXPECT_EQ(D(textA) == D(textB), microsA == microsB);
  }
}

}  // namespace
