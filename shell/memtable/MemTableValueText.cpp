/*
 * Converts field values to text and back in fixed forms that do not depend on the process's
 * settings. FieldValueText picks the form by field type, and SetFieldFromValueText reverses it
 * when a stream is loaded. Dates and times are first tried in the fixed form; only when that fails
 * is the text handed to the platform's own conversion, so both kinds of stream can be read. A
 * change to a written form therefore needs the same change in its parser.
 */
#include "shell/memtable/MemTableValueText.h"

#include <charconv>
#include <cstdio>
#include <vector>

#include "platform/dataset/DateTimeForms.h"
#include "platform/dataset/TField.h"
#include "platform/errors/EConvertError.h"
#include "platform/text/Gbk.h"
#include "platform/text/NumberText.h"

namespace shell {

using platform::TField;

namespace {

std::string TwoDigits(int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d", value);
  return text;
}

std::string DateText(int32_t dayNumber) {
  int year, month, day;
  platform::DecodeDayNumber(dayNumber, year, month, day);
  char text[32];
  std::snprintf(text, sizeof text, "%02d/%02d/%04d", day, month, year);
  return text;
}

// 45296789 ms gives 45296 whole seconds and so "12:34:56.789". The fraction is left out when it is
// zero and otherwise has three digits, the only length ParseTime accepts.
std::string TimeText(int32_t milliseconds) {
  const int seconds = milliseconds / 1000;
  std::string text = TwoDigits(seconds / 3600) + ":" + TwoDigits(seconds / 60 % 60) + ":" + TwoDigits(seconds % 60);
  if (milliseconds % 1000 != 0) {
    char rest[8];
    std::snprintf(rest, sizeof rest, ".%03d", milliseconds % 1000);
    text += rest;
  }
  return text;
}

// The whole text as numbers separated by `separator` (at most `most` of them).
bool ReadNumbers(std::string_view text, char separator, size_t most, std::vector<int>& numbers) {
  numbers.clear();
  while (true) {
    int value = 0;
    // from_chars stays inside the view and ignores the locale. A number too large for int or a
    // missing one gives an error, so "12:" fails on the empty rest after the separator.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end == text.data() || value < 0) return false;
    numbers.push_back(value);
    text.remove_prefix(static_cast<size_t>(end - text.data()));
    if (text.empty()) return numbers.size() <= most;
    if (text.front() != separator || numbers.size() == most) return false;
    text.remove_prefix(1);
  }
}

bool ParseDate(std::string_view text, int32_t& dayNumber) {
  std::vector<int> parts;
  // The text has day, month, year, while the encoder takes the year first. It also decides whether
  // the date exists, so a failure there counts as not parsed.
  return ReadNumbers(text, '/', 3, parts) && parts.size() == 3 &&
         platform::TryEncodeDayNumber(parts[2], parts[1], parts[0], dayNumber);
}

bool ParseTime(std::string_view text, int32_t& milliseconds) {
  int fraction = 0;
  if (const size_t dot = text.find('.'); dot != std::string_view::npos) {
    std::vector<int> parts;
    const std::string_view digits = text.substr(dot + 1);
    // Exactly three digits are asked for because they are read as a whole number of milliseconds:
    // ".5" would otherwise mean 5 ms instead of half a second.
    if (digits.size() != 3 || !ReadNumbers(digits, '.', 1, parts)) return false;
    fraction = parts[0];
    text = text.substr(0, dot);
  }
  std::vector<int> parts;
  if (!ReadNumbers(text, ':', 3, parts) || parts.size() < 2) return false;
  // Seconds may be missing: "08:30" becomes 8, 30, 0 and gives 30600000 ms.
  parts.resize(3, 0);
  if (parts[0] > 23 || parts[1] > 59 || parts[2] > 59) return false;
  milliseconds = ((parts[0] * 60 + parts[1]) * 60 + parts[2]) * 1000 + fraction;
  return true;
}

// Fifteen digits keep 0.1 short as "0.1". The sum 0.1 + 0.2 would read back from them as a
// different number, so it is written with 17 digits, enough to restore any finite double.
std::string FloatText(double value) {
  std::string text = platform::FloatToText(value, 15);
  if (platform::TextToFloat(text) != value) text = platform::FloatToText(value, 17);
  return text;
}

}  // namespace

std::string FieldValueText(const TField& field) {
  switch (field.DataType()) {
    case platform::ftFloat:
    case platform::ftCurrency: return FloatText(field.AsFloat());
    case platform::ftDate:
    case platform::ftTime:
    case platform::ftDateTime: {
      const platform::DateTimeParts parts = platform::SplitDateTime(field.AsDateTime());
      if (field.DataType() == platform::ftDate) return DateText(parts.dayNumber);
      if (field.DataType() == platform::ftTime) return TimeText(parts.milliseconds);
      // A time of midnight is left out, and the reader takes a date without a time as 0 ms.
      return DateText(parts.dayNumber) + (parts.milliseconds ? " " + TimeText(parts.milliseconds) : "");
    }
    default: return field.AsString();  // whole numbers and decimals of fixed point
  }
}

void SetFieldFromValueText(TField& field, const std::string& text) {
  switch (field.DataType()) {
    case platform::ftSmallint:
    case platform::ftInteger:
    case platform::ftWord:
    case platform::ftAutoInc:
    case platform::ftLargeint: {
      const auto value = platform::TextToInt(text);
      if (!value) platform::RaiseConvertError("'%s' is not a valid integer value", {text});
      return field.SetAsLargeInt(*value);
    }
    case platform::ftFloat:
    case platform::ftCurrency: {
      const auto value = platform::TextToFloat(text);
      if (!value) platform::RaiseConvertError("'%s' is not a valid floating point value", {text});
      return field.SetAsFloat(*value);
    }
    case platform::ftDate: {
      int32_t day;
      // The fixed form goes first because a text such as 03/04/2024 could be read with day and
      // month swapped under the process's own settings.
      if (!ParseDate(platform::TrimText(text), day)) return field.SetAsDateTime(platform::TextToDate(text));
      return field.SetAsDateTime(platform::JoinDateTime(day, 0));
    }
    case platform::ftTime: {
      int32_t ms;
      if (!ParseTime(platform::TrimText(text), ms)) return field.SetAsDateTime(platform::TextToTime(text));
      // A time without a date is stored on the day kDateTimeDayDelta.
      return field.SetAsDateTime(platform::JoinDateTime(platform::kDateTimeDayDelta, ms));
    }
    case platform::ftDateTime: {
      const std::string_view trimmed = platform::TrimText(text);
      const size_t blank = trimmed.find(' ');
      int32_t day, ms = 0;
      // Both parts have to fit the fixed form. If the date fits but the time does not, the half
      // result is dropped and the whole text goes to the platform's conversion.
      if (!ParseDate(trimmed.substr(0, blank), day) ||
          (blank != std::string_view::npos && !ParseTime(platform::TrimText(trimmed.substr(blank)), ms)))
        return field.SetAsDateTime(platform::TextToDateTime(text));
      return field.SetAsDateTime(platform::JoinDateTime(day, ms));
    }
    default: return field.SetAsString(text);
  }
}

}  // namespace shell
