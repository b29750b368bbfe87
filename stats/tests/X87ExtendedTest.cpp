// The extended numbers of the party-statistics file: every 10-byte pattern decoded
// as the processor converts it to a double, and the texts the cells get.
#include <cmath>
#include <cstring>
#include <random>

#include <gtest/gtest.h>

#include "stats/X87Extended.h"

using namespace stats;

namespace {

X87Bytes Encode(bool negative, int exponent, uint64_t mantissa) {
  X87Bytes bytes{};
  for (int i = 0; i < 8; ++i) bytes[static_cast<size_t>(i)] = static_cast<unsigned char>(mantissa >> (8 * i));
  const int top = (negative ? 0x8000 : 0) | exponent;
  bytes[8] = static_cast<unsigned char>(top & 0xFF);
  bytes[9] = static_cast<unsigned char>(top >> 8);
  return bytes;
}

constexpr uint64_t kOne = uint64_t{1} << 63;

TEST(X87ExtendedTest, CellTexts) {
  struct Case {
    X87Bytes bytes;
    const char* text;
  };
  const Case cases[] = {
      {Encode(false, 0, 0), "0"},
      {Encode(true, 0, 0), "0"},
      {Encode(false, 16383 + 3, 0xC000000000000000), "12"},
      {Encode(false, 16383, 0xC000000000000000), "1.5"},
      {Encode(true, 16383 + 1, 0xC000000000000000), "-3"},
      // 0.1 and 1/3 rounded to 15 significant digits.
      {Encode(false, 16383 - 4, 0xCCCCCCCCCCCCCCCD), "0.1"},
      {Encode(false, 16383 - 2, 0xAAAAAAAAAAAAAAAB), "0.333333333333333"},
      {Encode(false, 16383 + 67, kOne), "147573952589676000000"},
      // NaN, the infinities, an unnormal, a pseudo-infinity and a value beyond a double.
      {Encode(false, 0x7FFF, 0xC000000000000000), ""},
      {Encode(false, 0x7FFF, kOne), ""},
      {Encode(true, 0x7FFF, kOne), ""},
      {Encode(false, 16383, 0x4000000000000000), ""},
      {Encode(false, 0x7FFF, 0), ""},
      {Encode(false, 16383 + 1024, kOne), ""},
      // A denormal of the extended format is far below the smallest double.
      {Encode(false, 0, 1), "0"},
  };
  for (const Case& c : cases) EXPECT_EQ(X87ExtendedText(c.bytes), c.text) << c.text;
#if defined(__x86_64__)
  long double millionth = 0.000001L;
  X87Bytes bytes{};
  std::memcpy(bytes.data(), &millionth, bytes.size());
  EXPECT_EQ(X87ExtendedText(bytes), "0.000001");
#endif
}

#if defined(__x86_64__)
// Random patterns, their exponents mostly in and around the range of a double (the
// subnormal end included), against the processor's own conversion.
TEST(X87ExtendedTest, AgreesWithTheProcessorsConversion) {
  std::mt19937_64 random(20261214);
  for (int i = 0; i < 200000; ++i) {
    const uint64_t mantissa = random();
    int exponent = static_cast<int>(random() % 0x8000);
    if (i % 4 != 0) exponent = 16383 - 1100 + static_cast<int>(random() % 2200);
    X87Bytes bytes = Encode(random() & 1, exponent, i % 16 == 0 ? mantissa & ~kOne : mantissa | kOne);
    if (i % 64 == 0) bytes = Encode(random() & 1, 16383 - 1075 + static_cast<int>(random() % 60), mantissa | kOne);
    long double value;
    std::memcpy(&value, bytes.data(), bytes.size());
    const double expected = static_cast<double>(value);
    const std::optional<double> decoded = X87Extended(bytes);
    if (std::isnan(expected) || std::isinf(expected)) {
      EXPECT_FALSE(decoded) << i;
    } else {
      ASSERT_TRUE(decoded) << i;
      EXPECT_EQ(std::memcmp(&*decoded, &expected, sizeof expected), 0) << i << " " << *decoded << " " << expected;
    }
  }
}
#endif

}  // namespace
