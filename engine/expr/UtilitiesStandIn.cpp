// TEMPORARY STAND-IN: see UtilitiesStandIn.h. Only the cases the value conversion
// needs; removed, whole, when the engine utilities are on main.

#include "engine/expr/UtilitiesStandIn.h"

#include <chrono>
#include <cmath>
#include <cstdio>

#include "platform/Gbk.h"
#include "platform/NumberText.h"

namespace korvel {

namespace {

// Numbers days from 1 at 0001-01-01, hence the + 1: 2005-01-31 gives 731977. FromOrdinal undoes
// it, so both must keep the same base day.
int32_t Ordinal(std::chrono::year_month_day date) {
  using namespace std::chrono;
  return (sys_days{date} - sys_days{year{1} / 1 / 1}).count() + 1;
}

std::chrono::year_month_day FromOrdinal(int32_t day) {
  using namespace std::chrono;
  return year_month_day{sys_days{year{1} / 1 / 1} + days{day - 1}};
}

// Fills the first %s only. A format without one makes find return npos and replace throw
// std::out_of_range, so a call with an argument needs the placeholder.
std::string FillText(std::string_view format, std::string_view text) {
  std::string out(format);
  return out.replace(out.find("%s"), 2, text);
}

// The bounds keep the cast to int from losing digits. The error text is left empty because the
// date and time readers catch it and raise their own message with the whole text.
int ReadWhole(std::string_view part) {
  auto value = platform::TextToInt(part);
  if (!value || *value < -100000 || *value > 100000) throw EConvertError("");
  return static_cast<int>(*value);
}

}  // namespace

// Only the first argument is used; with an empty list the format is thrown as it stands, a %s
// included.
void RaiseConvertError(std::string_view format, std::initializer_list<std::string_view> arguments) {
  throw EConvertError(arguments.size() ? FillText(format, *arguments.begin()) : std::string(format));
}

// Currency counts ten-thousandths. For a scale below 4 the surplus digits are rounded half away
// from zero: 1.2350 is 12350, and at scale 2 the step is 100, whole 123 and rest 50, so it becomes
// 124.
void CurrencyToBCD(int scale, Currency value, uint8_t* out) {
  Currency step = 1;
  for (int i = scale; i < 4; ++i) step *= 10;
  Currency whole = value / step, rest = value % step;
  if (2 * std::llabs(rest) >= step) whole += value < 0 ? -1 : 1;
  for (int i = 4; i < scale; ++i) whole *= 10;
  // Negating as unsigned keeps the smallest int64 value defined, which has no positive
  // counterpart.
  uint64_t magnitude = whole < 0 ? 0 - static_cast<uint64_t>(whole) : static_cast<uint64_t>(whole);
  std::fill(out, out + kPackedDecimalSize, 0);
  out[0] = 32;
  // The scale and the sign share this byte: -1.23 at scale 2 stores 0x82.
  out[1] = static_cast<uint8_t>(scale | (whole < 0 ? 0x80 : 0));
  // Digits fill from the right, two to a byte with the even-numbered digit in the high half: 123
  // leaves 0x01 in out[16] and 0x23 in out[17].
  for (int digit = 31; digit >= 0 && magnitude; --digit, magnitude /= 10)
    out[2 + digit / 2] |= static_cast<uint8_t>((magnitude % 10) << (digit % 2 ? 0 : 4));
}

PackedDecimal CurrencyToBCD(int scale, Currency value) {
  PackedDecimal out{};
  CurrencyToBCD(scale, value, out.data());
  return out;
}

// A first byte of 0 reads as zero. Otherwise all 32 digits are gathered and brought to four
// decimals: 123 at scale 2 becomes 12300, while digits past the fourth decimal are cut, not
// rounded.
Currency BCDToCurrency(const uint8_t* in) {
  if (in[0] == 0) return 0;
  int scale = in[1] & 0x3F;
  Currency value = 0;
  for (int digit = 0; digit < 32; ++digit) value = value * 10 + ((in[2 + digit / 2] >> (digit % 2 ? 0 : 4)) & 0xF);
  for (int i = scale; i < 4; ++i) value *= 10;
  for (int i = 4; i < scale; ++i) value /= 10;
  return in[1] & 0x80 ? -value : value;
}

// Accepts 0001-01-01 to 9999-12-31. Outside that range the three outputs are 0, which
// DateToEngineText relies on since it ignores the result.
bool DecodeDayNumber(int32_t dayNumber, int& y, int& m, int& d) {
  y = m = d = 0;
  if (dayNumber < 1 || dayNumber > 3652059) return false;
  auto date = FromOrdinal(dayNumber);
  y = int(date.year()), m = int(unsigned(date.month())), d = int(unsigned(date.day()));
  return true;
}

// Rounds to whole milliseconds before splitting off the day, as DateTimeToMilliseconds does, so a
// value a hair below midnight moves to the next day in both and the two parts agree.
int32_t DateTimeToDayNumber(TDateTime value) {
  return static_cast<int32_t>(std::llround(value * kMillisecondsPerDay) / kMillisecondsPerDay + kDateDelta);
}
int32_t DateTimeToMilliseconds(TDateTime value) {
  return static_cast<int32_t>(std::llround(value * kMillisecondsPerDay) % kMillisecondsPerDay);
}
// The product needs far more than 32 bits, but stays exact in a double for the supported dates.
double DateTimeToTimeStampValue(TDateTime value) {
  return double(DateTimeToDayNumber(value)) * kMillisecondsPerDay + DateTimeToMilliseconds(value);
}
// Day number 693594, which is 1899-12-30, becomes 0.
TDateTime DayNumberToDateTime(int32_t dayNumber) { return dayNumber - kDateDelta; }
TDateTime MillisecondsToDateTime(int32_t ms) { return double(ms) / kMillisecondsPerDay; }
TDateTime TimeStampValueToDateTime(double timeStamp) {
  int64_t total = std::llround(timeStamp);
  return double(total / kMillisecondsPerDay - kDateDelta) + double(total % kMillisecondsPerDay) / kMillisecondsPerDay;
}

// A date outside the supported range is written as 0000-00-00.
std::string DateToEngineText(TDateTime date) {
  int y, m, d;
  DecodeDayNumber(DateTimeToDayNumber(date), y, m, d);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", y, m, d);
  return text;
}

// Seconds appear only when the time is not a whole minute, and milliseconds only when they are not
// zero: 08:30, 08:30:15, 08:30:15.005. Hours run from 00 to 23 whatever the flag.
std::string TimeToEngineText(TDateTime time, bool) {
  int32_t ms = DateTimeToMilliseconds(time);
  char text[32];
  int n = std::snprintf(text, sizeof text, "%02d:%02d", ms / 3600000, ms / 60000 % 60);
  if (ms % 60000) n += std::snprintf(text + n, sizeof text - n, ":%02d", ms / 1000 % 60);
  if (ms % 60000 && ms % 1000) std::snprintf(text + n, sizeof text - n, ".%03d", ms % 1000);
  return text;
}

std::string TimeStampToEngineText(TDateTime timeStamp, bool use24Hour) {
  return DateToEngineText(timeStamp) + " " + TimeToEngineText(timeStamp, use24Hour);
}

std::string BooleanToEngineText(bool value) { return value ? "True" : "False"; }
std::string FloatToEngineText(double value) { return platform::FloatToText(value, 15); }

// Expects year, month and day between two dashes. The calendar check refuses days such as
// 2005-02-30, and every failure ends in one message that quotes the whole text.
TDateTime EngineTextToDate(std::string_view text) {
  try {
    size_t first = text.find('-'), second = text.find('-', first + 1);
    if (first == text.npos || second == text.npos) throw EConvertError("");
    using namespace std::chrono;
    year_month_day date{year{ReadWhole(text.substr(0, first))},
                        month{unsigned(ReadWhole(text.substr(first + 1, second - first - 1)))},
                        day{unsigned(ReadWhole(text.substr(second + 1)))}};
    if (!date.ok() || int(date.year()) < 1 || int(date.year()) > 9999) throw EConvertError("");
    return DayNumberToDateTime(Ordinal(date));
  } catch (const EConvertError&) {
    RaiseConvertError("'%s' is not a valid date", {text});
  }
}

// Hours and minutes are required, seconds and milliseconds optional. The digits after the dot are
// a count of milliseconds, not a decimal fraction: 17:30:15.5 is 15 seconds and 5 milliseconds, in
// all 63015005.
TDateTime EngineTextToTime(std::string_view text) {
  try {
    std::string_view rest = platform::TrimText(text);
    size_t colon = rest.find(':'), second = rest.find(':', colon + 1);
    if (colon == rest.npos) throw EConvertError("");
    int h = ReadWhole(rest.substr(0, colon)), m = 0, s = 0, ms = 0;
    if (second == rest.npos) {
      m = ReadWhole(rest.substr(colon + 1));
    } else {
      m = ReadWhole(rest.substr(colon + 1, second - colon - 1));
      std::string_view tail = rest.substr(second + 1);
      size_t dot = tail.find('.');
      s = ReadWhole(tail.substr(0, dot));
      if (dot != tail.npos) ms = ReadWhole(tail.substr(dot + 1));
    }
    if (h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s > 59 || ms < 0 || ms > 999) throw EConvertError("");
    return MillisecondsToDateTime(((h * 60 + m) * 60 + s) * 1000 + ms);
  } catch (const EConvertError&) {
    RaiseConvertError("'%s' is not a valid time", {text});
  }
}

// A blank separates date and time, whose values add up. Without one, a colon decides for a time,
// which then has day part 0. Errors of the two readers are replaced by a message with the full
// text.
TDateTime EngineTextToTimeStamp(std::string_view text) {
  try {
    size_t blank = text.find(' ');
    if (blank != text.npos) return EngineTextToDate(text.substr(0, blank)) + EngineTextToTime(text.substr(blank + 1));
    return text.find(':') != text.npos ? EngineTextToTime(text) : EngineTextToDate(text);
  } catch (const EConvertError&) {
    RaiseConvertError("'%s' is not a valid date and time", {text});
  }
}

bool EngineTextToBoolean(std::string_view text) {
  if (platform::GbkSameTextIgnoreAsciiCase(text, "TRUE")) return true;
  if (platform::GbkSameTextIgnoreAsciiCase(text, "FALSE")) return false;
  RaiseConvertError("'%s' is not a valid boolean", {text});
}

double EngineTextToFloat(std::string_view text) {
  if (auto value = platform::TextToFloat(text)) return *value;
  RaiseConvertError("'%s' is not a valid floating point value", {text});
}

Currency EngineTextToCurrency(std::string_view text) {
  double value = EngineTextToFloat(text) * kCurrencyOne;
  // Written as a negated "less than" so that NaN is refused too; the bound lies just under the
  // int64 limit, so the cast below cannot overflow.
  if (!(std::fabs(value) < 9.2e18)) RaiseConvertError("'%s' is not a valid floating point value", {text});
  return static_cast<Currency>(std::nearbyint(value));
}

}  // namespace korvel
