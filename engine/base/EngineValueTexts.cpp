/*
 * Writes engine values as fixed texts and reads them back. The Read helpers return an empty
 * optional for a malformed text, and the public EngineTextTo functions turn that into an
 * EConvertError naming the whole text, so ReadTimeStamp can combine ReadDate and ReadTime and the
 * error still shows the full timestamp. The writers build on each other in the same way, a
 * timestamp being the date text and the time text with a blank between. Currency has its own
 * decimal reader, which works on digits and not on a double.
 */
#include "engine/base/EngineValueTexts.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>

#include "platform/text/Gbk.h"
#include "platform/text/NumberText.h"

namespace korvel {

namespace {

constexpr const char* kInvalidDate = "'%s' is not a valid date";
constexpr const char* kInvalidTime = "'%s' is not a valid time";
constexpr const char* kInvalidDateTime = "'%s' is not a valid date and time";
constexpr const char* kInvalidBoolean = "'%s' is not a valid boolean";
constexpr const char* kInvalidFloat = "'%s' is not a valid floating point value";

// Zero-fills to at least the width; a longer number is not cut, so year 12015 keeps five digits.
std::string Padded(int value, int width) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%0*d", width, value);
  return buffer;
}

// Numbers outside int are refused before the cast, so they can't wrap into a valid year or hour.
std::optional<int> WholeNumber(std::string_view text) {
  std::optional<int64_t> value = platform::TextToInt(text);
  if (!value || *value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max())
    return std::nullopt;
  return static_cast<int>(*value);
}

std::optional<TDateTime> ReadDate(std::string_view text) {
  const size_t first = text.find('-');
  if (first == std::string_view::npos) return std::nullopt;
  // In "2015-03-05" the dashes are at 4 and 7, giving 2015, 03 and 05. Whatever follows the second
  // dash belongs to the day.
  const size_t second = text.find('-', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  std::optional<int> year = WholeNumber(text.substr(0, first));
  std::optional<int> month = WholeNumber(text.substr(first + 1, second - first - 1));
  std::optional<int> day = WholeNumber(text.substr(second + 1));
  TDateTime date = 0;
  if (!year || !month || !day || !TryEncodeDate(*year, *month, *day, date)) return std::nullopt;
  return date;
}

// Cuts the first "AM" or "PM" (either case) out of the text; returns the hour offset
// of the 12-hour reading (0 for AM, 12 for PM), or -1 when the text has no marker.
int CutDayHalfMarker(std::string& text) {
  // The position found in the upper-cased copy is used to cut the original, so both must have the
  // same length. PM is looked for only when there is no AM.
  const std::string upper = platform::GbkUpperAscii(text);
  size_t at = upper.find("AM");
  int offset = 0;
  if (at == std::string::npos) {
    at = upper.find("PM");
    offset = 12;
  }
  if (at == std::string::npos) return -1;
  text.erase(at, 2);
  return offset;
}

std::optional<TDateTime> ReadTime(std::string_view original) {
  std::string text(original);
  const int offset = CutDayHalfMarker(text);
  // Trimmed after the cut, because "02:05 PM" leaves a blank behind the minutes.
  const std::string_view rest = platform::TrimText(text);
  const size_t colon = rest.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::optional<int> hour = WholeNumber(rest.substr(0, colon));
  std::string_view afterHour = rest.substr(colon + 1);
  // Seconds and milliseconds start at 0 since they may be left out; minutes start empty and must
  // be read.
  std::optional<int> minute, second = 0, millisecond = 0;
  const size_t secondColon = afterHour.find(':');
  if (secondColon == std::string_view::npos) {
    minute = WholeNumber(afterHour);
  } else {
    minute = WholeNumber(afterHour.substr(0, secondColon));
    std::string_view seconds = afterHour.substr(secondColon + 1);
    const size_t dot = seconds.find('.');
    second = WholeNumber(seconds.substr(0, dot));
    if (dot != std::string_view::npos) millisecond = WholeNumber(seconds.substr(dot + 1));
  }
  if (!hour || !minute || !second || !millisecond) return std::nullopt;
  // 12 is the first hour of each half: 12 AM gives 0, 12 PM stays 12, 2 PM gives 14. Without a
  // marker the offset is -1 and the hour is taken as written.
  if (offset >= 0) *hour = *hour == 12 ? (offset == 0 ? 0 : 12) : *hour + offset;
  TDateTime time = 0;
  if (!TryEncodeTime(*hour, *minute, *second, *millisecond, time)) return std::nullopt;
  return time;
}

// Splits at the first blank, so the time may hold another one: "2015-03-05 02:05 PM" gives the
// date and "02:05 PM".
std::optional<TDateTime> ReadTimeStamp(std::string_view text) {
  const size_t blank = text.find(' ');
  if (blank == std::string_view::npos) {
    return text.find(':') != std::string_view::npos ? ReadTime(text) : ReadDate(text);
  }
  std::optional<TDateTime> date = ReadDate(text.substr(0, blank));
  std::optional<TDateTime> time = date ? ReadTime(text.substr(blank + 1)) : std::nullopt;
  if (!time) return std::nullopt;
  return JoinDateTime(DateTimeToDayNumber(*date), DateTimeToMilliseconds(*time));
}

// A decimal number ([sign] digits [. digits] [E [sign] digits], blanks around it)
// as an exact count of ten-thousandths, halves to even.
std::optional<Currency> ReadCurrency(std::string_view text) {
  text = platform::TrimText(text);
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::string digits;
  int exponent = 0;
  bool sawDigit = false;
  auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  // Digits from both sides of the point go into one string, and each fraction digit lowers the
  // exponent: "12.5" becomes 125 with exponent -1.
  for (; i < text.size() && isDigit(text[i]); ++i, sawDigit = true) digits += text[i];
  if (i < text.size() && text[i] == '.') {
    for (++i; i < text.size() && isDigit(text[i]); ++i, sawDigit = true, --exponent) digits += text[i];
  }
  // One digit on either side of the point is enough: ".5" and "5." pass, "." and "+" do not.
  if (!sawDigit) return std::nullopt;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool negativeExponent = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negativeExponent = text[i++] == '-';
    if (i == text.size() || !isDigit(text[i])) return std::nullopt;
    int value = 0;
    // The value stops growing at five digits, so a long exponent can't overflow int, while its
    // remaining digits are still consumed.
    for (; i < text.size() && isDigit(text[i]); ++i) value = value < 10000 ? value * 10 + (text[i] - '0') : value;
    exponent += negativeExponent ? -value : value;
  }
  if (i != text.size()) return std::nullopt;

  // Leading zeros don't affect the exponent, which counts from the right. A zero leaves the string
  // empty.
  digits.erase(0, digits.find_first_not_of('0'));
  exponent += 4;  // ten-thousandths
  // A negative number may reach one further, as int64_t does. The 128-bit count has room for the
  // step past the limit that the checks catch.
  const __int128 limit = static_cast<__int128>(std::numeric_limits<int64_t>::max()) + (negative ? 1 : 0);
  __int128 count = 0;
  // Number of leading digits that form whole ten-thousandths. "1.23455" has 6 digits and exponent
  // -5 + 4 = -1, so 5 are kept and count becomes 12345. It goes below 0 for very small numbers.
  const int kept = static_cast<int>(digits.size()) + (exponent < 0 ? exponent : 0);
  for (int k = 0; k < kept; ++k) {
    count = count * 10 + (digits[static_cast<size_t>(k)] - '0');
    if (count > limit) return std::nullopt;
  }
  // Appends the missing zeros: 125 with exponent 3 becomes 125000. Stopping at 0 spares a zero
  // with a huge exponent the useless rounds.
  for (int k = 0; k < exponent && count != 0; ++k) {
    count *= 10;
    if (count > limit) return std::nullopt;
  }
  if (kept < static_cast<int>(digits.size())) {
    // Digits below a ten-thousandth: round half to even.
    const std::string_view dropped = std::string_view(digits).substr(static_cast<size_t>(kept < 0 ? 0 : kept));
    // With kept below 0 the number is under a tenth of a ten-thousandth and rounds to 0; dropped
    // may even be empty then, so its first digit must not be read.
    const int firstDropped = kept < 0 ? 0 : dropped[0] - '0';
    const bool moreThanHalf = kept >= 0 && dropped.find_first_not_of('0', 1) != std::string_view::npos;
    // An exact half goes to the even neighbour: "1.23455" gives 12346, "1.23445" stays 12344, and
    // "1.234451" gives 12345. Rounding up can pass the limit, hence the check after it.
    if (firstDropped > 5 || (firstDropped == 5 && (moreThanHalf || count % 2 != 0))) ++count;
    if (count > limit) return std::nullopt;
  }
  return static_cast<Currency>(negative ? -count : count);
}

}  // namespace

std::string DateToEngineText(TDateTime date) {
  int year = 0, month = 0, day = 0;
  DecodeDate(date, year, month, day);
  return Padded(year, 4) + "-" + Padded(month, 2) + "-" + Padded(day, 2);
}

std::string TimeToEngineText(TDateTime time, bool use24Hour) {
  int hour = 0, minute = 0, second = 0, millisecond = 0;
  DecodeTime(time, hour, minute, second, millisecond);
  const char* dayHalf = "AM";
  if (!use24Hour) {
    // Hour 0 becomes 12 AM, 12 becomes 12 PM and 14 becomes 02 PM, which ReadTime turns back.
    if (hour > 11) {
      hour -= 12;
      dayHalf = "PM";
    }
    if (hour == 0) hour = 12;
  }
  std::string text = Padded(hour, 2) + ":" + Padded(minute, 2);
  // Milliseconds force the seconds out even when these are 0, because ReadTime looks for the point
  // only behind a second colon.
  if (second != 0 || millisecond != 0) text += ":" + Padded(second, 2);
  if (millisecond != 0) text += "." + Padded(millisecond, 3);
  if (!use24Hour) text += std::string(" ") + dayHalf;
  return text;
}

std::string TimeStampToEngineText(TDateTime timeStamp, bool use24Hour) {
  return DateToEngineText(timeStamp) + " " + TimeToEngineText(timeStamp, use24Hour);
}

std::string BooleanToEngineText(bool value) { return value ? "True" : "False"; }

// Digits past the 15th are lost, so a double that needs more does not read back bit for bit; 0.1 +
// 0.2 is written as 0.3.
std::string FloatToEngineText(double value) { return platform::FloatToText(value, 15); }

TDateTime EngineTextToDate(std::string_view text) {
  // No return follows the raise, here and in the readers below: RaiseConvertError must leave by
  // throwing.
  if (std::optional<TDateTime> date = ReadDate(text)) return *date;
  platform::RaiseConvertError(kInvalidDate, {text});
}

TDateTime EngineTextToTime(std::string_view text) {
  if (std::optional<TDateTime> time = ReadTime(text)) return *time;
  platform::RaiseConvertError(kInvalidTime, {text});
}

TDateTime EngineTextToTimeStamp(std::string_view text) {
  if (std::optional<TDateTime> timeStamp = ReadTimeStamp(text)) return *timeStamp;
  platform::RaiseConvertError(kInvalidDateTime, {text});
}

bool EngineTextToBoolean(std::string_view text) {
  if (platform::GbkSameTextIgnoreAsciiCase(text, "TRUE")) return true;
  if (platform::GbkSameTextIgnoreAsciiCase(text, "FALSE")) return false;
  platform::RaiseConvertError(kInvalidBoolean, {text});
}

double EngineTextToFloat(std::string_view text) {
  // The platform reader also takes "inf" and "nan", which are no numbers here.
  std::optional<double> value = platform::TextToFloat(text);
  if (value && std::isfinite(*value)) return *value;
  platform::RaiseConvertError(kInvalidFloat, {text});
}

// Doesn't go through EngineTextToFloat, since a double can't hold every currency value exactly.
Currency EngineTextToCurrency(std::string_view text) {
  if (std::optional<Currency> value = ReadCurrency(text)) return *value;
  platform::RaiseConvertError(kInvalidFloat, {text});
}

}  // namespace korvel
