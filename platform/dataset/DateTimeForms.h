#pragma once
// Dates and times as fields see them. A field's value (Variant) is a date-time: days
// from 1899-12-30, the time of day as its fraction (before that day the whole part is
// negative and the fraction still counts forward from midnight). Records hold the
// stored forms: a date as a day number (0001-01-01 is day 1), a time as milliseconds
// since midnight, a timestamp as day number x 86,400,000 + milliseconds in a double.
// Texts are "yyyy-m-d", "h:nn:ss" and the two joined by a blank.

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

constexpr int32_t kMillisecondsPerDay = 86'400'000;
// Day number of 1899-12-30, the date-time 0.
constexpr int32_t kDateTimeDayDelta = 693'594;

// Day number of 9999-12-31, the last day a date can be.
constexpr int32_t kLastDayNumber = 3'652'059;
// The first and the last whole day a date-time can name (0001-01-01, 9999-12-31).
constexpr double kFirstDateTime = 1.0 - kDateTimeDayDelta;
constexpr double kLastDateTime = static_cast<double>(kLastDayNumber) - kDateTimeDayDelta;

// Whether a date-time falls on a day from 0001-01-01 to 9999-12-31: the one rule for
// every date-time, from a file or typed. Splitting, showing or storing one outside
// raises EConvertError.
bool IsDateTimeInRange(double value);

struct DateTimeParts {
  int32_t dayNumber = 0;
  int32_t milliseconds = 0;
};

DateTimeParts SplitDateTime(double value);
double JoinDateTime(int32_t dayNumber, int32_t milliseconds);

// Day number of a calendar day; false for a day outside 1..9999 or no such day.
bool TryEncodeDayNumber(int year, int month, int day, int32_t& dayNumber);
void DecodeDayNumber(int32_t dayNumber, int& year, int& month, int& day);

double TimeStampToDateTime(double timeStamp);
double DateTimeToTimeStamp(double value);

std::string DateToText(double value);      // "2024-3-7"
std::string TimeToText(double value);      // "9:05:00"
std::string DateTimeToText(double value);  // the date, and " h:nn:ss" unless midnight

// Text to date-time; a text that is no date (time, date and time) raises EConvertError.
double TextToDate(std::string_view text);
double TextToTime(std::string_view text);
double TextToDateTime(std::string_view text);

}  // namespace platform
