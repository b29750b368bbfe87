// Ranges of unit numbers written out for the number search.
#include "stats/UnitNumberRanges.h"

#include <gtest/gtest.h>

using namespace stats;

namespace {

// The numbers 2..65535, each followed by ",".
std::string UpToTheLimit() {
  std::string list;
  for (int n = 2; n <= 65535; ++n) list += std::to_string(n) + ",";
  return list;
}

TEST(UnitNumberRanges, RangesAreWrittenOut) {
  const struct {
    std::string typed, expanded;
  } kCases[] = {
      {"1,3,5-8", " 1,3,5,6,7,8 "},
      {"5-5", " 5,5 "},
      {"3-6", " 3,4,5,6 "},
      {"6-3", " 6,4,5,3 "},
      {"1-3-5", " 1,2,3,4,5 "},
      {"-3", "-3"},
      {"-3,5-6", "-3,5-6"},
      {"12", "12"},
      {"", ""},
      {"7-", " 7, "},
      {"a-3", " a,3 "},
      {"9-10", " 9,10 "},
      {"0003-5", " 0003,4,5 "},
      // Nothing above the highest unit number is written, however far the range goes.
      {"1-999999999", " 1," + UpToTheLimit() + "999999999 "},
      {"1-99999999999999999999999", " 1," + UpToTheLimit() + "99999999999999999999999 "},
      {"65534-70000", " 65534,65535,70000 "},
      {"70000-80000", " 70000,80000 "},
      {"000000000002-5", " 000000000002,3,4,5 "},
  };
  for (const auto& c : kCases) EXPECT_EQ(searfx(c.typed), c.expanded) << c.typed;
}

}  // namespace
