/*
 * Checks the conversions between numbers and text: a general and a plain float form, fixed
 * decimals, whole numbers, and the parsers, which answer with an empty optional when a text is not
 * a number as a whole. A mismatch in the tables prints the value it came from. One test switches
 * the numeric locale of the whole process and puts it back at its end.
 */
#include "platform/text/NumberText.h"

#include <clocale>

#include <gtest/gtest.h>

using namespace platform;

// The cases sit on both sides of the change to an exponent: 123456789012345 stays plain but 1e15
// gives 1E15, and 0.00001 stays plain but 1e-6 gives 1E-6.
TEST(NumberText, FloatTextUsesGeneralFormat) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {0, "0"},           {12, "12"},        {0.1, "0.1"},       {-2.5, "-2.5"},
      {1e20, "1E20"},     {1.5e20, "1.5E20"}, {0.00001, "0.00001"}, {1e-6, "1E-6"},
      {123456789012345.0, "123456789012345"}, {1e15, "1E15"},  {1.0 / 3, "0.333333333333333"},
  };
  for (const Case& c : cases) EXPECT_EQ(FloatToText(c.value), c.text) << c.value;
}

// A double cannot hold 9007199254740993 and stores ...992; rounded to fifteen digits and filled up
// with a zero, that is 9007199254740990. Minus zero loses its sign.
TEST(NumberText, PlainTextHasFifteenDigitsAndNoExponent) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {0.1 + 0.2, "0.3"},         {-0.0, "0"},         {12, "12"},          {-2.5, "-2.5"},
      {1.0 / 3, "0.333333333333333"}, {2.0 / 3, "0.666666666666667"}, {1e20, "100000000000000000000"},
      {1e-6, "0.000001"},         {-1.5e-7, "-0.00000015"}, {123456789012345678.0, "123456789012346000"},
      {9.9999999999999999, "10"}, {4.35 - 0.35, "4"},  {110.5, "110.5"},
      {-123, "-123"},             {999999999999999.0, "999999999999999"}, {-999999999999999.0, "-999999999999999"},
      {1e15, "1000000000000000"}, {9007199254740993.0, "9007199254740990"},
  };
  for (const Case& c : cases) EXPECT_EQ(PlainFloatText(c.value), c.text) << c.value;
  // Fewer digits round a whole number as well.
  EXPECT_EQ(PlainFloatText(123456, 3), "123000");
}

TEST(NumberText, IgnoresTheProcessLocale) {
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  // Copied, because a later setlocale call may overwrite the string it returned.
  std::string saved = old ? old : "C";
  // Both locales write a decimal comma; a failed setlocale changes nothing, so the second is tried
  // from the same state.
  if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) std::setlocale(LC_NUMERIC, "fr_FR.UTF-8");
  EXPECT_EQ(FloatToText(3.25), "3.25");
  EXPECT_EQ(FloatToFixedText(3.1, 2), "3.10");
  EXPECT_EQ(TextToFloat("3.25"), 3.25);
  std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(NumberText, ParsesWholeTextsOnly) {
  EXPECT_EQ(TextToFloat(" 1.5 "), 1.5);
  EXPECT_EQ(TextToFloat("+2"), 2.0);
  EXPECT_EQ(TextToFloat("1e3"), 1000.0);
  EXPECT_FALSE(TextToFloat("1,5").has_value());
  EXPECT_FALSE(TextToFloat("").has_value());
  EXPECT_FALSE(TextToFloat("12abc").has_value());
  EXPECT_EQ(TextToInt("-42"), -42);
  EXPECT_FALSE(TextToInt("4.2").has_value());
  EXPECT_FALSE(TextToInt("99999999999999999999").has_value());
  EXPECT_EQ(IntToText(-7), "-7");
}
