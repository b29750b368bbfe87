// Normalising a typed cell and reading its value.
#include "stats/CellText.h"

#include <limits>

#include <gtest/gtest.h>

#include "platform/Gbk.h"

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
  // Digit runs beyond a double.
  const std::string huge = "1" + std::string(400, '0'), tiny = "0." + std::string(400, '0') + "1";
  EXPECT_EQ(mystrtofloat(huge), std::numeric_limits<double>::infinity());
  EXPECT_EQ(mystrtofloat("-" + huge + ".5"), -std::numeric_limits<double>::infinity());
  EXPECT_EQ(mystrtofloat(tiny), 0.0);
  EXPECT_EQ(mystrtofloat("-" + tiny), 0.0);
}

}  // namespace
