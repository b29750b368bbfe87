// Plain decimal numbers: digits only, and the 16-bit limit of page sizes and batch
// file numbers.
#include "platform/text/DecimalDigits.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

TEST(DecimalDigits, OnlyDigitsCount) {
  const struct {
    const char* text;
    bool digits;
  } kCases[] = {{"0", true}, {"0123", true}, {"", false}, {" 1", false}, {"+1", false}, {"1.5", false}, {"\xB1\xED", false}};
  for (const auto& c : kCases) EXPECT_EQ(AllDecimalDigits(c.text), c.digits) << c.text;
}

TEST(DecimalDigits, Word16NumberHoldsUpTo65535) {
  const struct {
    const char* text;
    int value;
  } kCases[] = {{"7", 7}, {"00042", 42}, {"65535", 65535}, {"65536", 0}, {"99999", 0}, {"000001", 0}, {"", 0}, {"1a", 0}};
  for (const auto& c : kCases) EXPECT_EQ(Word16Number(c.text), c.value) << c.text;
}

}  // namespace
