/*
 * Runs a table of texts and field type codes through IsValidFieldValueText and compares each
 * verdict with the expected one.
 */
#include "engine/expr/IsValidFieldValueText.h"

#include <gtest/gtest.h>

using namespace korvel;

// Whole-number types are probed on both sides of a limit: type 5 refuses 32768, type 6 takes
// 2147483647 but not 2147483648. An empty text passes for type 6, and type 11 also takes a date or
// a time alone.
TEST(IsValidFieldValueText, ChecksTheTextAgainstTheFieldType) {
  struct Case {
    const char* text;
    uint8_t type;
    bool valid;
  } cases[] = {
      {"", 6, true},               {"anything", 1, true},        {"anything", 9, true},
      {"anything", 15, true},      {"anything", 3, true},        {"anything", 13, true},
      {"current_date", 2, true},   {"2024-02-29", 2, true},      {"2023-02-29", 2, false},
      {"Current_Time", 10, true},  {"12:30", 10, true},          {"noon", 10, false},
      {"CURRENT_TIMESTAMP", 11, true}, {"current_date", 11, true}, {"current_time", 11, true},
      {"2024-01-02 03:04", 11, true},  {"2024-01-02", 11, true},    {"03:04", 11, true},
      {"yesterday", 11, false},    {"true", 4, true},            {"yes", 4, false},
      {"-32768", 5, true},         {"32768", 5, false},          {"2147483647", 6, true},
      {"2147483648", 6, false},    {"1.5", 7, true},             {"1,5", 7, false},
      {"12.3456", 8, true},        {"abc", 8, false},            {"65535", 12, true},
      {"-1", 12, false},           {"9223372036854775807", 18, true}, {"9223372036854775808", 18, false},
  };
  // The cast prints the type code as a number; a uint8_t would be streamed as a character.
  for (const Case& c : cases) EXPECT_EQ(IsValidFieldValueText(c.text, c.type), c.valid) << c.text << " / " << int(c.type);
}
