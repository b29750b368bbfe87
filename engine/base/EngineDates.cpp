#include "engine/base/EngineDates.h"

#include <chrono>
#include <cmath>
#include <ctime>

namespace korvel {

namespace {

constexpr int kMinYear = 1;
constexpr int kMaxYear = 9999;
// Day number of 1970-01-01, where the civil-date arithmetic below counts from.
constexpr int64_t kUnixEpochDayNumber = 719'163;
// Further from date-time 0 than any day of years 1..9999 (about 3.65 million days).
constexpr double kOutsideCalendar = 1e8;

// Days from 1970-01-01 of a proleptic Gregorian date (era-based: 400-year cycles).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int& year, int& month, int& day) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(static_cast<int64_t>(yoe) + era * 400 + (month <= 2));
}

int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// The day number of a date-time's calendar day.
int32_t DayOf(TDateTime date) { return SplitDateTime(date).dayNumber; }

// Monday of week 1: the first Monday on or after 1 January, or the Monday seven days
// earlier when that one falls after 4 January.
int32_t WeekOneStart(int year) {
  int32_t january1 = 0;
  TryEncodeDayNumber(year, 1, 1, january1);
  int weekday = static_cast<int>((january1 - 1) % 7);  // 0 Monday .. 6 Sunday
  int32_t monday = january1 + (7 - weekday) % 7;
  if (monday - january1 + 1 > 4) monday -= 7;
  return monday;
}

}  // namespace

bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool TryEncodeDayNumber(int year, int month, int day, int32_t& dayNumber) {
  if (year < kMinYear || year > kMaxYear || day < 1 || day > DaysInMonth(year, month)) return false;
  dayNumber = static_cast<int32_t>(DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) +
                                   kUnixEpochDayNumber);
  return true;
}

bool DecodeDayNumber(int32_t dayNumber, int& year, int& month, int& day) {
  int32_t last = 0;
  TryEncodeDayNumber(kMaxYear, 12, 31, last);
  if (dayNumber < 1 || dayNumber > last) {
    year = month = day = 0;
    return false;
  }
  CivilFromDays(dayNumber - kUnixEpochDayNumber, year, month, day);
  return true;
}

bool TryEncodeDate(int year, int month, int day, TDateTime& date) {
  int32_t dayNumber = 0;
  if (!TryEncodeDayNumber(year, month, day, dayNumber)) return false;
  date = dayNumber - kDateDelta;
  return true;
}

bool TryEncodeTime(int hour, int minute, int second, int millisecond, TDateTime& time) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || millisecond < 0 ||
      millisecond > 999)
    return false;
  time = (((hour * 60 + minute) * 60 + second) * 1000 + millisecond) / static_cast<double>(kMillisecondsPerDay);
  return true;
}

void DecodeDate(TDateTime value, int& year, int& month, int& day) {
  DecodeDayNumber(DayOf(value), year, month, day);
}

void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& millisecond) {
  int32_t ms = SplitDateTime(value).milliseconds;
  millisecond = ms % 1000;
  ms /= 1000;
  second = ms % 60;
  ms /= 60;
  minute = ms % 60;
  hour = ms / 60;
}

DateTimeParts SplitDateTime(TDateTime value) {
  // The whole part counts days (toward zero), the fraction always counts forward from
  // midnight. A time that rounds to 24:00 is midnight of the following day, which for
  // days before the base day is the whole part plus one as well.
  // A value far outside the calendar (or not a number) is day 0, which no date decodes
  // from, rather than an integer conversion out of range.
  if (!(std::fabs(value) < kOutsideCalendar)) return {0, 0};
  const double whole = std::trunc(value);
  int64_t days = static_cast<int64_t>(whole);
  int64_t ms = std::llround(std::fabs(value - whole) * kMillisecondsPerDay);
  if (ms >= kMillisecondsPerDay) {
    ms = 0;
    ++days;
  }
  return {static_cast<int32_t>(days + kDateDelta), static_cast<int32_t>(ms)};
}

TDateTime JoinDateTime(int32_t dayNumber, int32_t milliseconds) {
  const double days = static_cast<double>(dayNumber) - kDateDelta;
  const double fraction = static_cast<double>(milliseconds) / kMillisecondsPerDay;
  return days >= 0 ? days + fraction : days - fraction;
}

int32_t DateTimeToDayNumber(TDateTime value) { return SplitDateTime(value).dayNumber; }
int32_t DateTimeToMilliseconds(TDateTime value) { return SplitDateTime(value).milliseconds; }

double DateTimeToTimeStampValue(TDateTime value) {
  DateTimeParts parts = SplitDateTime(value);
  return static_cast<double>(parts.dayNumber) * kMillisecondsPerDay + parts.milliseconds;
}

TDateTime DayNumberToDateTime(int32_t dayNumber) { return JoinDateTime(dayNumber, 0); }
TDateTime MillisecondsToDateTime(int32_t milliseconds) { return JoinDateTime(kDateDelta, milliseconds); }

TDateTime TimeStampValueToDateTime(double timeStamp) {
  // A stored value no day stands for (a damaged field) reads as day 0, no date.
  if (!(std::fabs(timeStamp) < kOutsideCalendar * kMillisecondsPerDay)) return DayNumberToDateTime(0);
  const int64_t total = std::llround(timeStamp);
  const int64_t days = FloorDiv(total, kMillisecondsPerDay);
  return JoinDateTime(static_cast<int32_t>(days), static_cast<int32_t>(total - days * kMillisecondsPerDay));
}

TDateTime NowDateTime() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t seconds = system_clock::to_time_t(now);
  const int ms = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
  std::tm local{};
  localtime_r(&seconds, &local);
  int32_t dayNumber = 0;
  TryEncodeDayNumber(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, dayNumber);
  // A leap second (tm_sec 60) is folded into the last second of the minute.
  const int second = local.tm_sec > 59 ? 59 : local.tm_sec;
  return JoinDateTime(dayNumber, ((local.tm_hour * 60 + local.tm_min) * 60 + second) * 1000 + (ms < 0 ? 0 : ms));
}

int32_t CurrentDayNumber() { return DateTimeToDayNumber(NowDateTime()); }
int32_t CurrentMilliseconds() { return DateTimeToMilliseconds(NowDateTime()); }
double CurrentTimeStampValue() { return DateTimeToTimeStampValue(NowDateTime()); }

int DayOfWeekMondayFirst(TDateTime date) {
  // Day 1 (1 January of year 1) was a Monday.
  int64_t offset = (static_cast<int64_t>(DayOf(date)) - 1) % 7;
  if (offset < 0) offset += 7;
  return static_cast<int>(offset) + 1;
}

int DayOfYear(TDateTime date) {
  int year = 0, month = 0, day = 0;
  const int32_t dayNumber = DayOf(date);
  DecodeDayNumber(dayNumber, year, month, day);
  int32_t january1 = 0;
  if (!TryEncodeDayNumber(year, 1, 1, january1)) return 0;
  return dayNumber - january1 + 1;
}

int WeekOfYear(TDateTime date) {
  int year = 0, month = 0, day = 0;
  const int32_t dayNumber = DayOf(date);
  if (!DecodeDayNumber(dayNumber, year, month, day)) return 0;
  int32_t start = WeekOneStart(year);
  if (dayNumber < start) {
    start = WeekOneStart(year - 1);
  } else if (year < kMaxYear && dayNumber >= WeekOneStart(year + 1)) {
    // The last days of December that belong to the next year's first week.
    start = WeekOneStart(year + 1);
  }
  const int d = dayNumber - start + 1;
  return (d + 6) / 7;
}

}  // namespace korvel
