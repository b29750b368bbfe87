/*
 * Checks that WholeNumber takes an optional sign and digits, and gives nullopt, not a cut or
 * clamped number, for text that does not fit.
 */
#include "platform/text/WholeNumber.h"

#include <gtest/gtest.h>

using platform::WholeNumber;

namespace {

TEST(WholeNumber, SignedDigitsWithin32Bits) {
  EXPECT_EQ(WholeNumber("7"), 7);
  EXPECT_EQ(WholeNumber("-7"), -7);
  EXPECT_EQ(WholeNumber("+7"), 7);
  EXPECT_EQ(WholeNumber("2147483647"), 2147483647);
  for (const char* bad : {"", "-", "1.5", "2147483648", "1a", "--1"})
    EXPECT_EQ(WholeNumber(bad), std::nullopt) << bad;
}

}  // namespace
