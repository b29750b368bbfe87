/*
 * Checks the conversions between engine values and their texts in both directions, then the
 * validators that answer yes or no for the same kinds of text. Expected dates and times come from
 * At, which builds them from calendar parts, and ConvertErrorOf turns a raised conversion error
 * into a string that a table can hold. The last test covers the conversion in place, where a field
 * buffer holds text before the call and little-endian binary after it. The locale test changes
 * state of the whole process and puts it back at its end.
 */
#include "engine/base/EngineValueTexts.h"

#include <array>
#include <clocale>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "engine/base/EngineTextValidators.h"

using namespace korvel;

namespace {
// Year 0 skips the date encoding and leaves day 0, which gives a pure time of day. Parts that
// can't be encoded fail the calling test but don't stop it.
TDateTime At(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int ms = 0) {
  TDateTime date = 0, time = 0;
  EXPECT_TRUE(year == 0 || TryEncodeDate(year, month, day, date));
  EXPECT_TRUE(TryEncodeTime(hour, minute, second, ms, time));
  // Day and time are joined, not added, because before day 0 the time counts away from zero:
  // 1899-12-29 06:00 is -1.25, while adding -1 and 0.25 would give -0.75.
  return JoinDateTime(DateTimeToDayNumber(date), DateTimeToMilliseconds(time));
}

// Returns the message, or "no error" when nothing was raised, so a missing error shows up as a
// text mismatch. Exceptions of other types pass through and fail the test.
std::string ConvertErrorOf(TDateTime (*conversion)(std::string_view), std::string_view text) {
  try {
    conversion(text);
  } catch (const platform::EConvertError& e) {
    return e.what();
  }
  return "no error";
}
}  // namespace

TEST(EngineValueTexts, WritesTheFixedForms) {
  struct Case {
    TDateTime value;
    bool use24Hour;
    const char* text;
  } times[] = {
      {At(0, 0, 0, 14, 5), true, "14:05"},
      {At(0, 0, 0, 14, 5, 9, 500), false, "02:05:09.500 PM"},
      {At(0, 0, 0, 0, 30), false, "12:30 AM"},
      {At(0, 0, 0, 12, 0), false, "12:00 PM"},
      {At(0, 0, 0, 23, 59, 59, 999), true, "23:59:59.999"},
      // Milliseconds are written padded, and also when the seconds are 0.
      {At(0, 0, 0, 14, 5, 9, 5), false, "02:05:09.005 PM"},
      {At(0, 0, 0, 10, 0, 0, 250), true, "10:00:00.250"},
      {At(0, 0, 0, 10, 0, 7), true, "10:00:07"},
  };
  for (const Case& c : times) EXPECT_EQ(TimeToEngineText(c.value, c.use24Hour), c.text);

  EXPECT_EQ(DateToEngineText(At(2015, 3, 5)), "2015-03-05");
  EXPECT_EQ(DateToEngineText(At(33, 1, 9)), "0033-01-09");
  EXPECT_EQ(TimeStampToEngineText(At(2015, 3, 5, 22, 30), true), "2015-03-05 22:30");
  // The value is -1.25, so the time must come from the size of the fraction: 0.25 of a day is
  // 06:00, not 18:00.
  EXPECT_EQ(TimeStampToEngineText(At(1899, 12, 29, 6, 0), false), "1899-12-29 06:00 AM");
  EXPECT_EQ(BooleanToEngineText(true), "True");
  EXPECT_EQ(BooleanToEngineText(false), "False");
}

// Compares whole milliseconds, so rounding in the floating-point day fraction doesn't matter. With
// 5 ms the texts are "13:00:00.005" and "01:00:00.005 PM"; both must give 46800005.
TEST(EngineValueTexts, TimeTextsReadBackToTheSameMillisecond) {
  for (int ms : {0, 1, 5, 50, 250, 999}) {
    for (bool use24Hour : {true, false}) {
      const TDateTime value = At(0, 0, 0, 13, 0, 0, ms);
      EXPECT_EQ(DateTimeToMilliseconds(EngineTextToTime(TimeToEngineText(value, use24Hour))),
                DateTimeToMilliseconds(value))
          << ms;
    }
  }
  // Texts written by older versions kept the milliseconds unpadded.
  EXPECT_EQ(DateTimeToMilliseconds(EngineTextToTime("02:05:09.5 PM")), (14 * 3600 + 5 * 60 + 9) * 1000 + 5);
}

TEST(EngineValueTexts, ReadsDatesTimesAndTimestamps) {
  // Hour 12 is the special case of the 12-hour form: with am it becomes 0, with PM it stays 12,
  // while other PM hours gain 12.
  EXPECT_EQ(EngineTextToTime("12:15 am"), At(0, 0, 0, 0, 15));
  EXPECT_EQ(EngineTextToTime("12:15 PM"), At(0, 0, 0, 12, 15));
  EXPECT_EQ(EngineTextToTime("1:15pm"), At(0, 0, 0, 13, 15));
  EXPECT_EQ(EngineTextToTime(" 08:07:06.5 "), At(0, 0, 0, 8, 7, 6, 5));
  EXPECT_EQ(EngineTextToDate("2015-3-5"), At(2015, 3, 5));
  EXPECT_EQ(EngineTextToTimeStamp("2015-3-5 10:30 PM"), At(2015, 3, 5, 22, 30));
  EXPECT_EQ(EngineTextToTimeStamp("2015-03-05"), At(2015, 3, 5));
  // A text without a date gets day 0, and one without a time gets midnight.
  EXPECT_EQ(EngineTextToTimeStamp("10:30"), At(0, 0, 0, 10, 30));
  EXPECT_EQ(EngineTextToTimeStamp("1899-12-29 06:00"), -1.25);
  EXPECT_TRUE(EngineTextToBoolean("true"));
  EXPECT_FALSE(EngineTextToBoolean("FaLsE"));
}

// Refused are, among others, milliseconds without seconds ("10:30.5") and milliseconds above 999.
// A timestamp error quotes the whole text, even when just its hour is wrong.
TEST(EngineValueTexts, FailuresRaiseTheConversionError) {
  struct Case {
    TDateTime (*conversion)(std::string_view);
    const char* text;
    const char* message;
  } cases[] = {
      {EngineTextToDate, "2015/03/05", "'2015/03/05' is not a valid date"},
      {EngineTextToDate, "2015-02-30", "'2015-02-30' is not a valid date"},
      {EngineTextToDate, "2015-x-1", "'2015-x-1' is not a valid date"},
      {EngineTextToDate, "2015-3", "'2015-3' is not a valid date"},
      {EngineTextToTime, "1030", "'1030' is not a valid time"},
      {EngineTextToTime, "24:00", "'24:00' is not a valid time"},
      {EngineTextToTime, "10:30.5", "'10:30.5' is not a valid time"},
      {EngineTextToTime, "10:00:00.1000", "'10:00:00.1000' is not a valid time"},
      {EngineTextToTimeStamp, "10:30 PM", "'10:30 PM' is not a valid date and time"},
      {EngineTextToTimeStamp, "2015-3-5 25:00", "'2015-3-5 25:00' is not a valid date and time"},
  };
  for (const Case& c : cases) EXPECT_EQ(ConvertErrorOf(c.conversion, c.text), c.message);
  EXPECT_THROW(EngineTextToBoolean("yes"), platform::EConvertError);
  try {
    EngineTextToBoolean("1");
  } catch (const platform::EConvertError& e) {
    EXPECT_STREQ(e.what(), "'1' is not a valid boolean");
  }
  EXPECT_THROW(EngineTextToFloat("1,5"), platform::EConvertError);
  EXPECT_THROW(EngineTextToFloat("inf"), platform::EConvertError);
  EXPECT_THROW(EngineTextToCurrency("1.2.3"), platform::EConvertError);
}

TEST(EngineValueTexts, NumbersUseThePointWhateverTheLocale) {
  const char* old = std::setlocale(LC_ALL, nullptr);
  // Copied before the locale changes, since a later setlocale call may overwrite the string that
  // the pointer refers to.
  const std::string saved = old ? old : "C";
  // Both locales write a decimal comma. If neither is installed, the checks run in the current
  // locale.
  if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) std::setlocale(LC_ALL, "fr_FR.UTF-8");
  EXPECT_EQ(FloatToEngineText(3.25), "3.25");
  EXPECT_EQ(FloatToEngineText(1.0 / 3), "0.333333333333333");
  EXPECT_EQ(EngineTextToFloat("3.25"), 3.25);
  EXPECT_EQ(EngineTextToFloat(" -1.5E3 "), -1500);
  EXPECT_EQ(EngineTextToCurrency("12.3456"), 123456);
  // A failed EXPECT doesn't leave the test, so the locale is restored after failed checks too.
  std::setlocale(LC_ALL, saved.c_str());
}

TEST(EngineValueTexts, CurrencyTextsAreExactTenThousandths) {
  struct Case {
    const char* text;
    Currency value;
  } cases[] = {
      {"0", 0},          {"1", 10000},       {"-1.5", -15000},         {".5", 5000},
      {"1.00005", 10000}, {"1.00015", 10002}, {"1.000051", 10001},     {"-1.00015", -10002},
      {"1E2", 1000000},  {"1.5e-2", 150},    {"922337203685477.5807", INT64_MAX},
      {"-922337203685477.5808", INT64_MIN},
  };
  for (const Case& c : cases) EXPECT_EQ(EngineTextToCurrency(c.text), c.value) << c.text;
  EXPECT_THROW(EngineTextToCurrency("922337203685477.5808"), platform::EConvertError);
  EXPECT_THROW(EngineTextToCurrency(""), platform::EConvertError);
  EXPECT_THROW(EngineTextToCurrency("1e"), platform::EConvertError);
}

TEST(EngineTextValidators, AcceptOnlyWholeConversions) {
  EXPECT_TRUE(IsValidWordText("65535"));
  EXPECT_FALSE(IsValidWordText("65536"));
  EXPECT_FALSE(IsValidWordText("-1"));
  EXPECT_TRUE(IsValidSmallIntText("-32768"));
  EXPECT_FALSE(IsValidSmallIntText("32768"));
  EXPECT_TRUE(IsValidIntegerText("-2147483648"));
  EXPECT_FALSE(IsValidIntegerText("2147483648"));
  EXPECT_TRUE(IsValidLargeIntText("9223372036854775807"));
  EXPECT_FALSE(IsValidLargeIntText("9223372036854775808"));
  EXPECT_FALSE(IsValidIntegerText("12a"));
  EXPECT_TRUE(IsValidBooleanText("TRUE"));
  EXPECT_FALSE(IsValidBooleanText("T"));
  EXPECT_TRUE(IsValidFloatText("1.5e3"));
  EXPECT_FALSE(IsValidFloatText("1,5"));
  EXPECT_TRUE(IsValidCurrencyText("-3.25"));
  EXPECT_TRUE(IsValidDateText("2000-2-29"));
  EXPECT_FALSE(IsValidDateText("2001-2-29"));
  EXPECT_TRUE(IsValidTimeText("11:59 PM"));
  EXPECT_TRUE(IsValidTimeStampText("2000-2-29 11:59"));
}

TEST(EngineTextValidators, ParseDateTimeFieldStoresLittleEndianValues) {
  auto bufferWith = [](const char* text) {
    std::array<uint8_t, 32> buffer{};
    std::copy(text, text + std::char_traits<char>::length(text), buffer.begin());
    return buffer;
  };
  // Builds the number from single bytes, so the check doesn't depend on the machine's byte order.
  auto read32 = [](const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | p[3] << 24; };

  auto date = bufferWith("2015-3-5");
  ASSERT_TRUE(ParseDateTimeField(date.data(), date.size(), 2));
  EXPECT_EQ(read32(date.data()), 735662);

  auto time = bufferWith("14:05:09.5");
  ASSERT_TRUE(ParseDateTimeField(time.data(), time.size(), 10));
  EXPECT_EQ(read32(time.data()), (14 * 3600 + 5 * 60 + 9) * 1000 + 5);

  auto stamp = bufferWith("2015-3-5 00:00:01");
  ASSERT_TRUE(ParseDateTimeField(stamp.data(), stamp.size(), 11));
  double value = 0;
  uint64_t bits = 0;
  // Starts at byte 7, the highest, so that byte 0 ends up lowest; the 64 bits are then copied into
  // a double.
  for (int i = 7; i >= 0; --i) bits = bits << 8 | stamp[static_cast<size_t>(i)];
  std::memcpy(&value, &bits, sizeof value);
  EXPECT_EQ(value, 735662.0 * 86400000 + 1000);

  auto bad = bufferWith("2015-2-30");
  EXPECT_FALSE(ParseDateTimeField(bad.data(), bad.size(), 2));
  // A refused date still overwrites the text, with the day number of 1899-12-30, which is day 0 of
  // TDateTime: 735662 - 42068 = 693594.
  EXPECT_EQ(read32(bad.data()), 693594);

  auto text = bufferWith("abc");
  // Type 1 needs no conversion: the call succeeds and the text stays as it was.
  EXPECT_TRUE(ParseDateTimeField(text.data(), text.size(), 1));
  EXPECT_EQ(text[0], 'a');
}
