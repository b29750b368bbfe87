#include "stats/ColorHex.h"

#include <random>
#include <string>

#include <gtest/gtest.h>

using namespace stats;

namespace {

TEST(ColorHexTest, ColourValuesAndTheirTexts) {
  struct Case {
    int32_t color;
    const char* text;
  };
  const Case cases[] = {
      {255, "FF0000"},          // pure red in the platform's order
      {14594104, "38B0DE"},     // the settings dialog's design colour
      {0, "000000"},
      {16777215, "FFFFFF"},
      {0x123456, "563412"},
      {0x00FF00, "00FF00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(colorhex(c.color), c.text);
    EXPECT_EQ(hextoint(c.text), c.color);
  }
  // Bits above the 24 colour bits have no text of their own.
  EXPECT_EQ(colorhex(0x7F0000FF), "FF0000");
  // Any letter counts its code minus 55, so lower-case digits read as other values.
  EXPECT_EQ(hextoint("ff0000"), 47 * 16 + 47);
  // A short text: its characters 5-6 and 3-4 are missing.
  EXPECT_EQ(hextoint("FF"), 255);
  EXPECT_EQ(hextoint(""), 0);
}

// A line that names no colour the dialog can read gives the default colour, on the
// main screen and in the settings dialog alike.
TEST(ColorHexTest, AnEmptyOrUnreadableColourIsTheDefault) {
  struct Case {
    const char* line;
    const char* color;
  };
  const Case cases[] = {
      {"FF0000", "FF0000"}, {"000000", "000000"}, {"", "38B0DE"},      {"#", "38B0DE"},
      {"ff0000", "38B0DE"}, {"FF00", "38B0DE"},   {"FF00000", "38B0DE"}, {"GG0000", "38B0DE"},
      {" FF000", "38B0DE"},
  };
  for (const Case& c : cases) EXPECT_EQ(ScreenColorOrDefault(c.line), c.color) << '"' << c.line << '"';
  EXPECT_EQ(hextoint(kDefaultScreenColor), 14594104);
}

TEST(ColorHexTest, RandomColoursRoundTrip) {
  std::mt19937 random(14594104);
  for (int round = 0; round < 1000; ++round) {
    const int32_t color = static_cast<int32_t>(random() & 0xFFFFFF);
    const std::string text = colorhex(color);
    ASSERT_EQ(text.size(), 6u);
    EXPECT_EQ(hextoint(text), color) << text;
    EXPECT_EQ(colorhex(hextoint(text)), text);
  }
}

}  // namespace
