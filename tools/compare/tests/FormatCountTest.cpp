/*
 * Runs FormatCount and Pct over tables of inputs and compares each result with a UTF-8 literal
 * passed through Gbk.
 */
#include "tools/compare/FormatCount.h"

#include <gtest/gtest.h>

#include "platform/text/Gbk.h"

using namespace tools::compare;
using platform::Gbk;

namespace {

// 12500 is 1.25万 and shows 1.3, so a tie rounds up; 99950 carries to 10.0. -12345 stays in plain
// digits.
TEST(FormatCountTest, TenThousandsWithOneDecimalAboveNineThousandNineHundredNinetyNine) {
  const struct {
    int64_t n;
    const char* shown;
  } cases[] = {
      {0, "0"},          {9999, "9999"},         {10000, "1.0万"},   {12345, "1.2万"},   {12500, "1.3万"},
      {14999, "1.5万"},  {99950, "10.0万"},      {1234567, "123.5万"}, {-5, "-5"},        {-12345, "-12345"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatCount(c.n), Gbk(c.shown)) << c.n;
}

// 1/16 is 6.25 and -1/16 mirrors it: ties round away from zero.
TEST(FormatCountTest, PercentagesWithOneDecimalAndADashForAZeroDenominator) {
  const struct {
    int64_t a, b;
    const char* shown;
  } cases[] = {
      {1, 3, "33.3"},  {2, 3, "66.7"},   {1, 8, "12.5"},    {1, 16, "6.3"},   {-1, 16, "-6.3"}, {0, 7, "0.0"},
      {3, -4, "-75.0"}, {200, 100, "200.0"}, {5, 0, "—"}, {0, 0, "—"},     {-7, 0, "—"},
  };
  for (const auto& c : cases) EXPECT_EQ(Pct(c.a, c.b), Gbk(c.shown)) << c.a << " / " << c.b;
}

}  // namespace
