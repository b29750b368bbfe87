// Normalising a typed cell and reading its value.
#include "stats/CellText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <random>

#include <gtest/gtest.h>

#include "platform/text/Gbk.h"

using namespace stats;

namespace {

TEST(CellText, NormalisedCells) {
  const struct {
    std::string typed;
    std::string stored;
  } kCases[] = {
      // stored empty
      {"", ""},
      {"0", ""},
      {"0.00", ""},
      {"000", ""},
      {"-0", ""},
      {"-0.0", ""},
      {".5", ""},
      {"-.5", ""},
      {"-", ""},
      {"1..2", ""},
      {"1.2.3", ""},
      {"1 2", ""},
      {"+3", ""},
      {"5%", ""},
      {"--5", ""},
      {"1e5", ""},
      {platform::Gbk("１２"), ""},
      {"abc", ""},
      // stored as typed
      {"007", "007"},
      {"-3", "-3"},
      {"1.50", "1.50"},
      {"2.", "2."},
      {"-0.5", "-0.5"},
      {"  12 \t\r\n", "12"},
      {"\x01" "8", "8"},
      {"123456789012345678901234567890", "123456789012345678901234567890"},
  };
  for (const auto& c : kCases) EXPECT_EQ(mytrim(c.typed), c.stored) << '"' << c.typed << '"';
}

TEST(CellText, ValueOfACell) {
  const struct {
    std::string cell;
    double value;
  } kCases[] = {
      {"", 0}, {"abc", 0}, {"0.0", 0}, {"12", 12}, {"-3.25", -3.25}, {"2.", 2}, {"007", 7}, {" 1.5 ", 1.5},
  };
  for (const auto& c : kCases) EXPECT_DOUBLE_EQ(mystrtofloat(c.cell), c.value) << c.cell;
  // A zero written with a sign is the empty cell's zero.
  for (const char* zero : {"-0", "-0.00", "-000.", "0.000"}) EXPECT_FALSE(std::signbit(mystrtofloat(zero))) << zero;
  // Digit runs beyond a double.
  const std::string huge = "1" + std::string(400, '0'), tiny = "0." + std::string(400, '0') + "1";
  EXPECT_EQ(mystrtofloat(huge), std::numeric_limits<double>::infinity());
  EXPECT_EQ(mystrtofloat("-" + huge + ".5"), -std::numeric_limits<double>::infinity());
  EXPECT_EQ(mystrtofloat(tiny), 0.0);
  EXPECT_EQ(mystrtofloat("-" + tiny), 0.0);
}

// Every cell reads as the full decimal parser reads it, bit for bit: short cells by
// their digits and a power of ten, long ones by the parser.
TEST(CellText, ValueOfACellIsTheParsersDouble) {
  std::mt19937_64 random(20261215);
  std::uniform_int_distribution<int> length(1, 19), digit(0, 9), decimals(0, 24);
  for (int i = 0; i < 20000; ++i) {
    std::string digits;
    for (int n = length(random); n > 0; --n) digits += static_cast<char>('0' + digit(random));
    const int point = std::min<int>(decimals(random), static_cast<int>(digits.size()));
    std::string cell = digits;
    if (point > 0) cell = std::string(std::max(0, point + 1 - static_cast<int>(digits.size())), '0') + cell;
    if (point > 0) cell.insert(cell.size() - point, ".");
    if (i % 2) cell = "-" + cell;
    if (mytrim(cell).empty()) continue;
    double expected = 0;
    std::from_chars(cell.data(), cell.data() + cell.size(), expected);
    EXPECT_EQ(mystrtofloat(cell), expected) << cell;
  }
}

}  // namespace
