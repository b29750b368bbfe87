/*
 * Converts date-times between their double form, the stored day numbers and milliseconds, and
 * text. Day numbers are the common ground: SplitDateTime takes a double apart into day and
 * milliseconds, JoinDateTime puts them together, and the text and timestamp conversions are built
 * on these two. The range check sits in SplitDateTime, so whatever shows or stores a date-time
 * passes it, while JoinDateTime checks nothing. The parsers return nullopt for a bad text and
 * leave raising the error to the public functions.
 */
#include "platform/dataset/DateTimeForms.h"

#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

#include "platform/errors/EConvertError.h"
#include "platform/text/Gbk.h"
#include "platform/text/NumberText.h"

namespace platform {
namespace {

// Rounds down where plain division rounds toward zero: -1 by 400 gives -1, not 0. The remainder
// taken from it is then never negative for a positive divisor.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Days from 0001-01-01 (day 1) for the proleptic Gregorian calendar.
int32_t DaysFromCivil(int year, int month, int day) {
  // January and February count to the year before, so a leap day falls at the end of the counted
  // year and shifts no later month.
  const int64_t y = year - (month <= 2);
  const int64_t era = FloorDiv(y, 400);
  const int64_t yoe = y - era * 400;
  // Days since March 1, from 0. For 0001-01-01 this is (153 * 10 + 2) / 5 = 306 in year 0, and 306
  // - 305 gives day 1.
  const int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return static_cast<int32_t>(era * 146097 + doe - 305);  // 0001-01-01 gives 1
}

bool IsLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month must already be within 1 to 12, as it indexes the table.
int MonthDays(int year, int month) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeap(year) ? 29 : days[month - 1];
}

// Splits "a<sep>b<sep>c" into whole numbers; nullopt when a part is no number.
std::optional<std::vector<int>> NumberParts(std::string_view text, char separator, size_t minParts, size_t maxParts) {
  std::vector<int> parts;
  size_t start = 0;
  while (true) {
    const size_t end = text.find(separator, start);
    const std::string_view part = text.substr(start, end == std::string_view::npos ? text.size() - start : end - start);
    // An empty part also covers an empty text and a separator at either end. The limit of four
    // digits keeps each number small enough for the arithmetic of the callers.
    if (part.empty() || part.size() > 4) return std::nullopt;
    for (char c : part)
      if (c < '0' || c > '9') return std::nullopt;
    parts.push_back(static_cast<int>(*TextToInt(part)));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  if (parts.size() < minParts || parts.size() > maxParts) return std::nullopt;
  return parts;
}

// One separator must serve the whole date, so "2024-3/7" is refused. The year is taken as written:
// "24-3-7" is a day in year 24.
std::optional<double> ParseDate(std::string_view text) {
  auto parts = NumberParts(TrimText(text), '-', 3, 3);
  if (!parts) parts = NumberParts(TrimText(text), '/', 3, 3);
  int32_t dayNumber = 0;
  if (!parts || !TryEncodeDayNumber((*parts)[0], (*parts)[1], (*parts)[2], dayNumber)) return std::nullopt;
  return JoinDateTime(dayNumber, 0);
}

// Seconds may be left out and count as 0. The largest result, for 23:59:59, is 86,399,000.
std::optional<int32_t> ParseTimeMilliseconds(std::string_view text) {
  auto parts = NumberParts(TrimText(text), ':', 2, 3);
  if (!parts) return std::nullopt;
  const int hour = (*parts)[0], minute = (*parts)[1], second = parts->size() > 2 ? (*parts)[2] : 0;
  if (hour > 23 || minute > 59 || second > 59) return std::nullopt;
  return ((hour * 60 + minute) * 60 + second) * 1000;
}

}  // namespace

bool IsDateTimeInRange(double value) {
  // NaN fails both comparisons.
  return value > kFirstDateTime - 1 && value < kLastDateTime + 1;
}

DateTimeParts SplitDateTime(double value) {
  if (!IsDateTimeInRange(value)) RaiseConvertError("'%s' is not a valid date and time", {FloatToText(value)});
  // Whole milliseconds, rounded, so 0.9999999999 of a day is the next midnight.
  const double whole = std::trunc(value);
  int64_t ms = std::llround(std::fabs(value - whole) * kMillisecondsPerDay);
  int64_t days = static_cast<int64_t>(whole);
  if (ms >= kMillisecondsPerDay) {
    ms -= kMillisecondsPerDay;
    days += value < 0 ? -1 : 1;
  }
  return {static_cast<int32_t>(days + kDateTimeDayDelta), static_cast<int32_t>(ms)};
}

double JoinDateTime(int32_t dayNumber, int32_t milliseconds) {
  const double days = static_cast<double>(dayNumber) - kDateTimeDayDelta;
  const double fraction = static_cast<double>(milliseconds) / kMillisecondsPerDay;
  // Before day 0 the fraction is subtracted to move the time forward: day number 693,593 with
  // 21,600,000 ms gives -1.25, not -0.75.
  return days >= 0 ? days + fraction : days - fraction;
}

bool TryEncodeDayNumber(int year, int month, int day, int32_t& dayNumber) {
  // The month is tested before MonthDays reads its table with it. On failure dayNumber keeps its
  // old value.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > MonthDays(year, month)) return false;
  dayNumber = DaysFromCivil(year, month, day);
  return true;
}

void DecodeDayNumber(int32_t dayNumber, int& year, int& month, int& day) {
  // Inverse of DaysFromCivil (shifted to a March-based year).
  const int64_t z = static_cast<int64_t>(dayNumber) + 305;
  const int64_t era = FloorDiv(z, 146097);
  const int64_t doe = z - era * 146097;
  // The corrections take out the leap days, so that the last day of a leap year stays in it: doe
  // 1460 gives 1459 / 365 = 3, where 1460 / 365 would already give 4.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

double TimeStampToDateTime(double timeStamp) {
  // A stored form beyond every day number is damage; the date-time it would give is
  // refused by the same rule as any other.
  constexpr double kLastStamp = (static_cast<double>(kLastDayNumber) + 1) * kMillisecondsPerDay;
  // Written as a negated comparison so that NaN is refused too, before the rounding and the casts
  // that could not hold such values.
  if (!(std::fabs(timeStamp) <= kLastStamp))
    RaiseConvertError("'%s' is not a valid date and time", {FloatToText(timeStamp)});
  const int64_t total = std::llround(timeStamp);
  // Rounding down keeps the time of day within 0 to 86,399,999: a total of -1 is day -1 with
  // 86,399,999 ms.
  const int64_t days = FloorDiv(total, kMillisecondsPerDay);
  return JoinDateTime(static_cast<int32_t>(days), static_cast<int32_t>(total - days * kMillisecondsPerDay));
}

double DateTimeToTimeStamp(double value) {
  const DateTimeParts parts = SplitDateTime(value);
  // The cast comes before the product because a present-day day number times 86,400,000 overflows
  // 32 bits.
  return static_cast<double>(parts.dayNumber) * kMillisecondsPerDay + parts.milliseconds;
}

std::string DateToText(double value) {
  int year = 0, month = 0, day = 0;
  DecodeDayNumber(SplitDateTime(value).dayNumber, year, month, day);
  char text[32];
  std::snprintf(text, sizeof text, "%d-%d-%d", year, month, day);
  return text;
}

std::string TimeToText(double value) {
  // Parts of a second are cut off, not rounded: 9:05:00.999 shows as "9:05:00".
  const int32_t seconds = SplitDateTime(value).milliseconds / 1000;
  char text[32];
  std::snprintf(text, sizeof text, "%d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
  return text;
}

std::string DateTimeToText(double value) {
  // The test is on milliseconds, so half a second past midnight still shows a time, "0:00:00".
  if (SplitDateTime(value).milliseconds == 0) return DateToText(value);
  return DateToText(value) + " " + TimeToText(value);
}

double TextToDate(std::string_view text) {
  if (auto date = ParseDate(text)) return *date;
  RaiseConvertError("'%s' is not a valid date", {text});
}

double TextToTime(std::string_view text) {
  if (auto ms = ParseTimeMilliseconds(text)) return JoinDateTime(kDateTimeDayDelta, *ms);
  RaiseConvertError("'%s' is not a valid time", {text});
}

double TextToDateTime(std::string_view text) {
  const std::string_view trimmed = TrimText(text);
  const size_t blank = trimmed.find(' ');
  std::optional<double> date = ParseDate(trimmed.substr(0, blank));
  if (date && blank == std::string_view::npos) return *date;
  if (date) {
    // The time is joined to the day number again instead of being added to the date, because
    // before 1899-12-30 the fraction has to be subtracted.
    if (auto ms = ParseTimeMilliseconds(trimmed.substr(blank + 1)))
      return JoinDateTime(SplitDateTime(*date).dayNumber, *ms);
  } else if (auto ms = ParseTimeMilliseconds(trimmed)) {
    // A time alone lands on day 0, so the result is just the fraction: "6:00" gives 0.25.
    return JoinDateTime(kDateTimeDayDelta, *ms);
  }
  // Also reached when a date is followed by something that is no time; the date alone is not
  // accepted then.
  RaiseConvertError("'%s' is not a valid date and time", {text});
}

}  // namespace platform
