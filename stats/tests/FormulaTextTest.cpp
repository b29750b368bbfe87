// The text side of formula lines: ranges, lists, substitution and written values.
#include "stats/FormulaText.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "platform/text/NumberText.h"

using namespace stats;

namespace {

TEST(FormulaText, Ranges) {
  const struct {
    std::string line, expanded;
  } kCases[] = {
      {"[1...4,2]", "[1+2+3+4,2]"},
      {"[4...1,2]", "[4+2+3+1,2]"},
      {"4...1", "4+1"},  // nothing before a
      {"[H,1];H=1...3", "[H,1];H=1+2+3"},
      {"...4", "...4"},            // at the first byte: left alone
      {"x....", "x+."},            // no number after it
      {"[...3,1]", "[+1+2+3,1]"},  // a missing a counts as 0
            {"[1...1,1]", "[1+1,1]"},
      // Nothing above the largest row, column or unit is written out.
      {"[65533...999999999,1]", "[65533+65534+65535+999999999,1]"},
      {"[1...99999999999999999999999,1]", "[1+"},
  };
  for (const auto& c : kCases) {
    const std::string got = ExpandRanges(c.line);
    if (c.expanded.back() == '+')
      EXPECT_EQ(got.substr(0, 3), c.expanded) << c.line;
    else
      EXPECT_EQ(got, c.expanded) << c.line;
  }
  EXPECT_LE(ExpandRanges("[1...99999999999999999999999,1]").size(), 400000u);
}

// The ranges of one line write out at most the largest number of numbers together;
// past that a range reaches no further than the sub-table, besides its ends.
TEST(FormulaText, ALineOfManyRangesStaysBounded) {
  std::string line = "[1,1]=N:[1...4,1]";
  for (int i = 0; i < 400; ++i) line += "+N:[1...65535,1]";
  const std::string expanded = ExpandRanges(line, MissingRangeStart::Zero, 3);
  EXPECT_LE(expanded.size(), 1000000u);
  const std::string capped = "+N:[1+2+3+65535,1]";
  ASSERT_GE(expanded.size(), capped.size());
  EXPECT_EQ(expanded.substr(expanded.size() - capped.size()), capped);
  EXPECT_EQ(expanded.substr(0, 21), "[1,1]=N:[1+2+3+4,1]+N");
  // A line within the budget is written out whole.
  EXPECT_EQ(ExpandRanges("[1...5,1]+[2...4,1]", MissingRangeStart::Zero, 1), "[1+2+3+4+5,1]+[2+3+4,1]");
}

TEST(FormulaText, BoundedLists) {
  const struct {
    std::vector<int64_t> list;
    int64_t highest;
    std::vector<int64_t> bounded;
  } kCases[] = {
      {{1, 2, 3}, 3, {1, 2, 3}},
      {{3, 1, 3, 2, 1}, 5, {3, 1, 2}},
      {{0, 4, 9, 65535, 2}, 4, {4, 2}},
      {{1, 2}, 0, {}},
      {{}, 10, {}},
  };
  for (const auto& c : kCases) EXPECT_EQ(BoundedList(c.list, c.highest), c.bounded);
  std::vector<int64_t> longest;
  for (int64_t n = 1; n <= kLargestListedNumber; ++n) longest.push_back(n);
  EXPECT_EQ(BoundedList(longest, 20).size(), 20u);
}

TEST(FormulaText, ListsAndSplit) {
  EXPECT_EQ(ListAfter("[H,1]=N:[H,2];H=1,3 5;L=2", "H="), (std::vector<int64_t>{1, 3, 5}));
  EXPECT_EQ(ListAfter("[H,1]=N:[H,2];H=1,3 5;L=2", "L="), (std::vector<int64_t>{2}));
  EXPECT_EQ(ListAfter("H=1,2", "H="), std::nullopt);  // at the first byte
  EXPECT_EQ(ListAfter("[1,1]=7", "H="), std::nullopt);
  EXPECT_EQ(ListAfter("[1,1]=7;H=", "H="), std::vector<int64_t>{});
  // The trail byte of a two-byte character (0xB0 0x48) is no "H".
  EXPECT_EQ(ListAfter("[1,1]\xB0H=7", "H="), std::nullopt);
  EXPECT_EQ(ListAfter("[1,1]\xB0H=7;H=2", "H="), std::vector<int64_t>{2});

  const auto parts = SplitFormulaLine("[1,L]=N:[2+3,L];L=1,4");
  ASSERT_TRUE(parts);
  EXPECT_EQ(parts->target, "[1,L]");
  EXPECT_EQ(parts->expression, "N:[2+3,L]");
  EXPECT_EQ(SplitFormulaLine("[1,1]N:[1,2]"), std::nullopt);
}

TEST(FormulaText, SignedListsAndSubstitution) {
  EXPECT_EQ(SumSignedList("5+1"), 6);
  EXPECT_EQ(SumSignedList("2-3+10"), 9);
  EXPECT_EQ(SumSignedList("0+0"), 0);
  for (const char* bad : {"", "+5", "5-", "5+-1", "99999999999", "2147483647+1"})
    EXPECT_EQ(SumSignedList(bad), std::nullopt) << bad;

  const struct {
    std::string text;
    char placeholder;
    int64_t number;
    std::optional<std::string> result;
  } kCases[] = {
      {"[H+1,L]", 'H', 5, "[6,L]"},
      {"[6,L]", 'L', 2, "[6,2]"},
      {"[H-1,1]", 'H', 1, "[0,1]"},
      {"N:[H,1]-N:[H,2]", 'H', 3, "N:[3,1]-N:[3,2]"},  // "]-N" breaks the run
      {"[1,L]", 'L', 0, "[1,0]"},
      {"[H+H,1]", 'H', 4, "[8,1]"},
      {"[-H,1]", 'H', 2, std::nullopt},
      {"[H+,1]", 'H', 2, std::nullopt},
      {"[1,2]", 'H', 2, "[1,2]"},
      // The trail byte of a two-byte character is no placeholder.
      {"[\xB0H,1]", 'H', 2, "[\xB0H,1]"},
      {"[\xB0HH+1,1]", 'H', 2, "[\xB0H3,1]"},
      {"\xB0L[L,1]", 'L', 4, "\xB0L[4,1]"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(strt1(c.text, c.placeholder, c.number), c.result) << c.text;
    EXPECT_EQ(strt2(c.text, c.placeholder, c.number), c.result) << c.text;
  }
}

TEST(FormulaText, WrittenValues) {
  const struct {
    double value;
    bool twoDecimals;
    std::string text;
  } kCases[] = {
      {25, true, "25.00"},           {2.5, false, "2.5"},
      {15, false, "15"},             {0, true, "0.00"},
      {0, false, "0"},               {4.35 - 0.35, false, "4"},
      {2.01 / 2, false, "1.005"},    {-2.01 / 2, false, "-1.005"},
      {0.125, false, "0.125"},       {0.125, true, "0.13"},
      {-7, false, "-7"},             {80 + 30.5, false, "110.5"},
      {0.999, false, "0.999"},       {1e20, false, "100000000000000000000"},
      {0.001, false, "0.001"},       {123456.785, true, "123456.79"},
      {1.0 / 3 * 300, true, "100.00"}, {10.0 / 3, false, "3.33333333333333"},
      {0.1 + 0.2, false, "0.3"},     {-0.001, true, "0.00"},
  };
  for (const auto& c : kCases) EXPECT_EQ(FormulaValueText(c.value, c.twoDecimals), c.text) << c.value;
}

// A percentage written with two decimals is its 15-significant-digit text rounded
// half up at the third decimal: values of every size and sign, halves included.
TEST(FormulaText, TwoDecimalsRoundTheTextAReaderSees) {
  const auto expected = [](double value) {
    std::string text = platform::PlainFloatText(value);
    const bool negative = text.front() == '-';
    if (negative) text.erase(0, 1);
    const size_t point = text.find('.');
    std::string fraction = point == std::string::npos ? "" : text.substr(point + 1);
    fraction.resize(std::max<size_t>(fraction.size(), 3), '0');
    std::string cents = text.substr(0, point) + fraction.substr(0, 2);
    if (fraction[2] >= '5') {
      size_t at = cents.size();
      while (at > 0 && cents[at - 1] == '9') cents[--at] = '0';
      if (at == 0) cents.insert(0, "1");
      else ++cents[at - 1];
    }
    text = cents.substr(0, cents.size() - 2) + "." + cents.substr(cents.size() - 2);
    return negative && text.find_first_not_of("0.") != std::string::npos ? "-" + text : text;
  };
  std::mt19937_64 random(20261215);
  std::uniform_real_distribution<double> mantissa(-10, 10);
  std::uniform_int_distribution<int> exponent(-12, 15);
  for (int i = 0; i < 20000; ++i) {
    double value = mantissa(random) * std::pow(10.0, exponent(random));
    if (i % 4 == 0) value = std::round(value * 1000) / 1000;  // exact thousandths: halves
    if (std::trunc(value) == value) continue;                 // whole numbers take their own path
    EXPECT_EQ(FormulaValueText(value, true), expected(value)) << value;
  }
  for (double value : {999999999999999.9, -999999999999999.9, 0.005, -0.005, 0.0049999999, 99.995, 1e-300})
    EXPECT_EQ(FormulaValueText(value, true), expected(value)) << value;
  // Shares in percent as a formula computes them, and values a few steps of a double
  // away from a half cent, where the rounding to 15 digits decides the cents.
  std::uniform_int_distribution<int64_t> count(-2000000, 2000000);
  for (int i = 0; i < 20000; ++i) {
    const double divisor = static_cast<double>(count(random) % 5000);
    const double share = divisor == 0 ? 0.5 : static_cast<double>(count(random)) / divisor * 100;
    const double half = (static_cast<double>(count(random) * 50) + 0.5) / 100;
    double near = half;
    for (int step = i % 7; step > 0; --step) near = std::nextafter(near, i % 2 ? 1e300 : -1e300);
    for (double value : {share, half, near, -near}) {
      if (std::trunc(value) == value) continue;  // whole numbers take their own path
      EXPECT_EQ(FormulaValueText(value, true), expected(value)) << value;
    }
  }
}

}  // namespace
