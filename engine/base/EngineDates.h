#pragma once
// Dates and times of the engine.
//
// Two forms meet here:
//  - The date-time value (TDateTime): a double counting days since 30 December 1899,
//    the time of day as its fraction. Before that day the whole part is negative and
//    the fraction still counts forward from midnight (-1.25 is 29 December 1899, 06:00).
//    Value texts and the date routines of EXTRACT work on it.
//  - The stored forms of table fields:
//      date (type 2)       32-bit day number, 1 January of year 1 counting as day 1
//      time (type 10)      32-bit milliseconds since midnight
//      timestamp (type 11) double: day number * 86,400,000 + milliseconds since midnight
//    The day number equals the proleptic Gregorian ordinal (0001-01-01 = 1).
//
// Years run from 1 to 9999.

#include <cstdint>

namespace korvel {

using TDateTime = double;

constexpr int32_t kMillisecondsPerDay = 86'400'000;
// Day number of 30 December 1899, the day of date-time 0.
constexpr int32_t kDateDelta = 693'594;

// --- Calendar ---------------------------------------------------------------------
bool IsLeapYear(int year);
int DaysInMonth(int year, int month);  // 0 for a month outside 1..12

// Day number of a calendar date; false when the date does not exist (30 February,
// month 13, year 0 or above 9999).
bool TryEncodeDayNumber(int year, int month, int day, int32_t& dayNumber);
// The calendar date of a day number; false (and all 0) outside years 1..9999.
bool DecodeDayNumber(int32_t dayNumber, int& year, int& month, int& day);

// --- Date-time values ---------------------------------------------------------------
bool TryEncodeDate(int year, int month, int day, TDateTime& date);
bool TryEncodeTime(int hour, int minute, int second, int millisecond, TDateTime& time);
// Splits a date-time into its calendar date (all 0 outside years 1..9999) and time.
void DecodeDate(TDateTime value, int& year, int& month, int& day);
void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& millisecond);

// A date-time split into day number and milliseconds, the time rounded to the nearest
// millisecond (a time that rounds up to midnight moves to the next day). A value far
// outside years 1..9999, or not a number, gives day 0 and 0 milliseconds.
struct DateTimeParts {
  int32_t dayNumber;
  int32_t milliseconds;
};
DateTimeParts SplitDateTime(TDateTime value);
TDateTime JoinDateTime(int32_t dayNumber, int32_t milliseconds);

// --- Stored field values ----------------------------------------------------------
int32_t DateTimeToDayNumber(TDateTime value);      // the date field's value
int32_t DateTimeToMilliseconds(TDateTime value);   // the time field's value
double DateTimeToTimeStampValue(TDateTime value);  // the timestamp field's value
TDateTime DayNumberToDateTime(int32_t dayNumber);
TDateTime MillisecondsToDateTime(int32_t milliseconds);  // a time of day on 30 Dec 1899
TDateTime TimeStampValueToDateTime(double timeStamp);

// --- The current moment (local time) ------------------------------------------------
TDateTime NowDateTime();
// CURRENT_DATE, CURRENT_TIME and CURRENT_TIMESTAMP as stored values.
int32_t CurrentDayNumber();
int32_t CurrentMilliseconds();
double CurrentTimeStampValue();

// --- Parts for EXTRACT ----------------------------------------------------------------
// 1 for Monday ... 7 for Sunday.
int DayOfWeekMondayFirst(TDateTime date);
// Whole days since 1 January of the date's year, plus 1.
int DayOfYear(TDateTime date);
// Week number: week 1 is the week (Monday to Sunday) holding 4 January; the last days
// of December can belong to week 1 of the next year and the first days of January to
// the last week of the year before.
int WeekOfYear(TDateTime date);

}  // namespace korvel
