/*
 * Checks the conversions between calendar dates, day numbers, date-time values and stored time
 * stamps. A day number counts from 1 for 1 January of year 1, while a date-time counts days from
 * 30 December 1899, which is day number 693594, and holds the time as its fraction. Tables of
 * known dates are run in both directions, and further tests cover refused dates, times before the
 * base day and rounding at midnight. The week test switches the process-wide engine release and
 * sets R324 again at its end.
 */
#include "engine/base/EngineDates.h"

#include <cmath>

#include <gtest/gtest.h>

#include "engine/base/EngineRelease.h"

using namespace korvel;

namespace {
// One day in each form the functions give, so a row checks the encoders, the decoder and the
// weekday, day and week functions against each other.
struct CalendarCase {
  int year, month, day;
  int32_t dayNumber;  // the proleptic Gregorian ordinal
  int weekday;        // Monday 1 .. Sunday 7
  int dayOfYear;
  int week;
};

// Expected values from Python's date.toordinal(), isoweekday(), tm_yday and
// isocalendar().
const CalendarCase kCalendar[] = {
    {1, 1, 1, 1, 1, 1, 1},
    {1, 12, 31, 365, 1, 365, 1},
    {1600, 2, 29, 584082, 2, 60, 9},
    {1899, 12, 30, 693594, 6, 364, 52},
    {1900, 2, 28, 693654, 3, 59, 9},
    {1900, 3, 1, 693655, 4, 60, 9},
    {1970, 1, 1, 719163, 4, 1, 1},
    {2000, 2, 29, 730179, 2, 60, 9},
    {2015, 3, 5, 735662, 4, 64, 10},
    {2019, 12, 31, 737424, 2, 365, 1},
    {9999, 12, 31, 3652059, 5, 365, 52},
};
}  // namespace

TEST(EngineDates, DayNumbersMatchTheGregorianOrdinal) {
  for (const CalendarCase& c : kCalendar) {
    int32_t dayNumber = 0;
    ASSERT_TRUE(TryEncodeDayNumber(c.year, c.month, c.day, dayNumber)) << c.year;
    EXPECT_EQ(dayNumber, c.dayNumber) << c.year << "-" << c.month << "-" << c.day;
    int y = 0, m = 0, d = 0;
    ASSERT_TRUE(DecodeDayNumber(c.dayNumber, y, m, d));
    // Packs the three parts into one number, as 20150305 for 5 March 2015, so one comparison
    // covers them all.
    EXPECT_EQ(y * 10000 + m * 100 + d, c.year * 10000 + c.month * 100 + c.day);

    TDateTime date = 0;
    ASSERT_TRUE(TryEncodeDate(c.year, c.month, c.day, date));
    // The base day lies at 0: 1 January 1970 gives 719163 - 693594 = 25569, and earlier days come
    // out negative.
    EXPECT_EQ(date, c.dayNumber - 693594.0);
    EXPECT_EQ(DateTimeToDayNumber(date), c.dayNumber);
    EXPECT_EQ(DayOfWeekMondayFirst(date), c.weekday) << c.dayNumber;
    EXPECT_EQ(DayOfYear(date), c.dayOfYear) << c.dayNumber;
    EXPECT_EQ(WeekOfYear(date), c.week) << c.dayNumber;
  }
}

TEST(EngineDates, ImpossibleDatesAreRefused) {
  int32_t dayNumber = 0;
  EXPECT_FALSE(TryEncodeDayNumber(2015, 2, 29, dayNumber));
  // A century year is a leap year if 400 divides it: 1900 is refused here and 2000 accepted below.
  EXPECT_FALSE(TryEncodeDayNumber(1900, 2, 29, dayNumber));
  EXPECT_TRUE(TryEncodeDayNumber(2000, 2, 29, dayNumber));
  EXPECT_FALSE(TryEncodeDayNumber(2015, 2, 30, dayNumber));
  EXPECT_FALSE(TryEncodeDayNumber(2015, 13, 1, dayNumber));
  EXPECT_FALSE(TryEncodeDayNumber(0, 1, 1, dayNumber));
  EXPECT_FALSE(TryEncodeDayNumber(10000, 1, 1, dayNumber));
  // Starting from ones shows that a refused day number clears the outputs to 0 and does not leave
  // them untouched.
  int y = 1, m = 1, d = 1;
  EXPECT_FALSE(DecodeDayNumber(0, y, m, d));
  EXPECT_EQ(y + m + d, 0);
}

// A week belongs to the year that holds its Thursday, so 1 January 2021, a Friday, still lies in
// week 53 while 30 December 2019, a Monday, is already in week 1.
TEST(EngineDates, WeekNumbersAtYearEndsFollowOneRuleInBothReleases) {
  struct Case {
    int year, month, day, week;
  } cases[] = {
      // Expected values from Python's isocalendar().
      {2019, 12, 30, 1}, {2019, 12, 31, 1}, {2020, 1, 1, 1},   {2020, 12, 28, 53}, {2020, 12, 31, 53},
      {2021, 1, 1, 53},  {2021, 1, 3, 53},  {2021, 1, 4, 1},   {2015, 1, 4, 1},    {2016, 1, 1, 53},
      {2016, 1, 4, 1},   {2026, 1, 1, 1},   {2026, 12, 31, 53}, {2027, 1, 1, 53},  {2024, 12, 30, 1},
      {2018, 12, 31, 1}, {2017, 1, 1, 52},
  };
  for (EngineRelease release : {EngineRelease::R312, EngineRelease::R324}) {
    SetEngineRelease(release);
    for (const Case& c : cases) {
      TDateTime date = 0;
      ASSERT_TRUE(TryEncodeDate(c.year, c.month, c.day, date));
      // The added 0.75 is 18:00; the time of day must not move the date into another week.
      EXPECT_EQ(WeekOfYear(date + 0.75), c.week) << c.year << "-" << c.month << "-" << c.day;
    }
  }
  SetEngineRelease(EngineRelease::R324);
}

TEST(EngineDates, DateTimesBeforeTheBaseDayCountTheTimeForward) {
  // -1.25 is 29 December 1899 at 06:00, as the date-time convention has it.
  EXPECT_EQ(DateTimeToDayNumber(-1.25), 693593);
  // The whole part, -1, picks the day and the size of the fraction, 0.25, the time, so the time
  // runs forward even in a negative value.
  EXPECT_EQ(DateTimeToMilliseconds(-1.25), 6 * 3600 * 1000);
  // Joining takes the time away from a negative day, -1 - 0.25, and adds it to a positive one, 1 +
  // 0.25 in the next line.
  EXPECT_EQ(JoinDateTime(693593, 6 * 3600 * 1000), -1.25);
  EXPECT_EQ(JoinDateTime(693595, 6 * 3600 * 1000), 1.25);
  // A hair before midnight of 29 December rounds into 30 December, not back to the 28th.
  DateTimeParts parts = SplitDateTime(-1.99999999999);
  EXPECT_EQ(parts.dayNumber, 693594);
  EXPECT_EQ(parts.milliseconds, 0);
  // The whole part is 0, so this is 30 December just before midnight; the time rounds up to a full
  // day and carries into the 31st.
  parts = SplitDateTime(-0.99999999999);
  EXPECT_EQ(parts.dayNumber, 693595);
  EXPECT_EQ(parts.milliseconds, 0);
  // Values no calendar day stands for decode to no date at all.
  for (TDateTime outside : {1e300, -1e300, std::nan("")}) {
    EXPECT_EQ(DateTimeToDayNumber(outside), 0);
    // Multiplying by the milliseconds of a day keeps 1e300 finite, so the time stamp path meets
    // huge values as well as a NaN.
    EXPECT_EQ(DateTimeToDayNumber(TimeStampValueToDateTime(outside * 86400000)), 0);
    int y = 1, m = 1, d = 1;
    DecodeDate(outside, y, m, d);
    EXPECT_EQ(y + m + d, 0);
  }
}

TEST(EngineDates, StoredFormsRoundTrip) {
  TDateTime date = 0, time = 0;
  ASSERT_TRUE(TryEncodeDate(2015, 3, 5, date));
  ASSERT_TRUE(TryEncodeTime(14, 5, 9, 5, time));
  const TDateTime moment = date + time;
  // 14:05:09.005 is 50709 seconds and 5 ms, 50709005 in all.
  const int32_t ms = (14 * 3600 + 5 * 60 + 9) * 1000 + 5;
  EXPECT_EQ(DateTimeToMilliseconds(moment), ms);
  // A time stamp is the day number times 86400000 plus the milliseconds of the day; at this size a
  // double holds the sum exactly, so exact comparison works.
  EXPECT_EQ(DateTimeToTimeStampValue(moment), 735662.0 * 86400000 + ms);
  EXPECT_EQ(TimeStampValueToDateTime(735662.0 * 86400000 + ms), JoinDateTime(735662, ms));
  EXPECT_EQ(DayNumberToDateTime(735662), date);
  EXPECT_EQ(MillisecondsToDateTime(ms), time);
  int h, m, s, z;
  DecodeTime(moment, h, m, s, z);
  // Hours, minutes, seconds and milliseconds are packed as 14 05 09 005.
  EXPECT_EQ(h * 10000000 + m * 100000 + s * 1000 + z, 140509005);
  // A time a hair before midnight rounds into the next day, never to 1000 ms.
  DateTimeParts parts = SplitDateTime(date + 0.99999999999);
  EXPECT_EQ(parts.dayNumber, 735663);
  EXPECT_EQ(parts.milliseconds, 0);
}

TEST(EngineDates, CurrentMomentIsInTheStoredForms) {
  // The day is read before the time stamp: should midnight pass in between, the stamp is still not
  // below the start of this day.
  const int32_t day = CurrentDayNumber();
  EXPECT_GT(day, 738000);  // after 2021
  const int32_t ms = CurrentMilliseconds();
  EXPECT_GE(ms, 0);
  EXPECT_LT(ms, 86400000);
  const double timeStamp = CurrentTimeStampValue();
  EXPECT_GE(timeStamp, day * 86400000.0);
}
