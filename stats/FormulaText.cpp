#include "stats/FormulaText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "platform/text/GbkFind.h"
#include "platform/text/NumberText.h"
#include "platform/text/WholeNumber.h"
#include "stats/CellDecimal.h"
#include "stats/GbkLineColumns.h"

namespace stats {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsRunByte(char c) { return IsDigit(c) || c == '+' || c == '-'; }

// The value of a digit run too long for 64 bits is nullopt.
std::optional<int64_t> DigitsValue(std::string_view digits) {
  int64_t value = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

// What replaces one "..." between the numbers a and b (a written out only when
// countable): "+" and the numbers strictly between them, each followed by "+",
// stopping at the largest number a line may list; once `budget` (what the line's
// ranges may still write out) is spent, at `tableExtent`.
std::string RangeFill(int64_t a, int64_t b, int64_t& budget, int64_t tableExtent) {
  std::string fill = "+";
  const int64_t low = std::min(a, b);
  const int64_t high = std::min(std::max(a, b), kLargestListedNumber + 1);
  for (int64_t n = low + 1; n < high; ++n) {
    if (budget > 0) --budget;
    else if (n > tableExtent) break;
    fill += std::to_string(n) + "+";
  }
  return fill;
}

// Adds 1 at the last digit of a decimal digit string.
void IncrementDigits(std::string& digits) {
  for (size_t i = digits.size(); i-- > 0;) {
    if (digits[i] != '9') {
      ++digits[i];
      return;
    }
    digits[i] = '0';
  }
  digits.insert(digits.begin(), '1');
}

// The text of a count of hundredths: "-12.05"; no sign for zero.
std::string CentsToText(bool negative, uint64_t cents) {
  char buffer[32];
  char* at = buffer;
  if (negative && cents != 0) *at++ = '-';
  at = std::to_chars(at, buffer + 24, cents / 100).ptr;
  *at++ = '.';
  *at++ = static_cast<char>('0' + cents % 100 / 10);
  *at++ = static_cast<char>('0' + cents % 10);
  return std::string(buffer, at);
}

// A value below 10^15 with two decimals, from its 15 significant digits as whole
// numbers: the digits up to the third decimal, rounded half up on it. nullopt for a
// larger value (or one the digits cannot be had of).
std::optional<std::string> CentsText(double value) {
  if (!(std::fabs(value) < 1e15)) return std::nullopt;
  char buffer[64];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 14);
  if (ec != std::errc()) return std::nullopt;
  // "d.dddddddddddddde±x": the 15 digits as a count, the exponent of the first.
  const bool negative = buffer[0] == '-';
  uint64_t digits = 0;
  const char* at = buffer + (negative ? 1 : 0);
  for (; at != end && *at != 'e'; ++at)
    if (*at != '.') digits = digits * 10 + static_cast<uint64_t>(*at - '0');
  int exponent = 0;
  if (at == end || at + 2 > end) return std::nullopt;
  const char* const exponentStart = at[1] == '+' ? at + 2 : at + 1;  // the text ends at `end`
  if (std::from_chars(exponentStart, end, exponent).ec != std::errc()) return std::nullopt;
  // Thousandths: the digits moved so that the last kept one is the third decimal.
  const int shift = exponent - 11;
  if (shift > 4) return std::nullopt;
  const uint64_t thousandths = shift >= 0 ? digits * kPowersOfTen[shift] : -shift > kCountedDigits ? 0 : digits / kPowersOfTen[-shift];
  const uint64_t cents = thousandths / 10 + (thousandths % 10 >= 5 ? 1 : 0);
  return CentsToText(negative, cents);
}

// The cents of a magnitude below 10^6 (value × 100 rounded half up) when no rounding
// of the value to 15 significant digits could move it across a half cent: that
// rounding moves the value by at most 5e-10 (5e-8 cents), and value × 100 + 0.5
// computes within 2e-8 of its exact sum, so a fraction at least 1e-6 from a whole
// number decides the cents as CentsText does. nullopt otherwise, and for any larger
// magnitude: CentsText decides from the digits.
std::optional<uint64_t> CentsAwayFromAHalf(double magnitude) {
  if (!(magnitude < 1e6)) return std::nullopt;
  const double shifted = magnitude * 100 + 0.5;
  const double whole = std::floor(shifted);
  const double fraction = shifted - whole;  // exact
  if (fraction < 1e-6 || fraction > 1 - 1e-6) return std::nullopt;
  return static_cast<uint64_t>(whole);
}

}  // namespace

std::string ExpandRanges(std::string line, MissingRangeStart missingStart, int64_t tableExtent) {
  int64_t budget = kLargestListedNumber;
  for (size_t at = line.find("..."); at != std::string::npos && at > 0; at = line.find("...")) {
    size_t aStart = at;
    while (aStart > 0 && IsDigit(line[aStart - 1])) --aStart;
    size_t bEnd = at + 3;
    while (bEnd < line.size() && IsDigit(line[bEnd])) ++bEnd;
    const std::string_view aDigits(line.data() + aStart, at - aStart);
    const std::string_view bDigits(line.data() + at + 3, bEnd - at - 3);
    std::string fill = "+";
    const bool countable = !aDigits.empty() || missingStart == MissingRangeStart::Zero;
    if (aStart > 0 && !bDigits.empty() && countable) {
      // A number too long to count is beyond every row, column and unit.
      const int64_t tooLarge = kLargestListedNumber + 1;
      const int64_t a = aDigits.empty() ? 0 : DigitsValue(aDigits).value_or(tooLarge);
      const int64_t b = DigitsValue(bDigits).value_or(tooLarge);
      fill = RangeFill(a, b, budget, tableExtent);
    }
    line.replace(at, 3, fill);
  }
  return line;
}

std::optional<std::vector<int64_t>> ListAfter(std::string_view line, std::string_view key) {
  const size_t at = platform::GbkFind(line, key);
  if (at == std::string_view::npos || at == 0) return std::nullopt;
  std::vector<int64_t> numbers;
  size_t i = at + key.size();
  while (i < line.size() && line[i] != ';') {
    if (!IsDigit(line[i])) {
      ++i;
      continue;
    }
    const size_t start = i;
    while (i < line.size() && IsDigit(line[i])) ++i;
    if (auto n = DigitsValue(line.substr(start, i - start))) numbers.push_back(*n);
  }
  return numbers;
}

std::vector<int64_t> BoundedList(const std::vector<int64_t>& list, int64_t highest) {
  std::vector<int64_t> bounded;
  std::vector<bool> listed(static_cast<size_t>(std::max<int64_t>(highest, 0)) + 1, false);
  for (int64_t n : list) {
    if (n < 1 || n > highest || listed[static_cast<size_t>(n)]) continue;
    listed[static_cast<size_t>(n)] = true;
    bounded.push_back(n);
  }
  return bounded;
}

std::optional<FormulaParts> SplitFormulaLine(std::string_view line) {
  const size_t eq = line.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  std::string_view expression = line.substr(eq + 1);
  expression = expression.substr(0, expression.find(';'));
  return FormulaParts{std::string(line.substr(0, eq)), std::string(expression)};
}

std::optional<int64_t> SumSignedList(std::string_view text) {
  int64_t sum = 0;
  int64_t sign = 1;
  size_t i = 0;
  while (true) {
    const size_t start = i;
    while (i < text.size() && IsDigit(text[i])) ++i;
    const auto number = DigitsValue(text.substr(start, i - start));
    if (i == start || !number) return std::nullopt;
    sum += sign * *number;
    if (sum > std::numeric_limits<int32_t>::max() || sum < std::numeric_limits<int32_t>::min())
      return std::nullopt;
    if (i == text.size()) return sum;
    sign = text[i] == '-' ? -1 : 1;
    ++i;
  }
}

std::optional<std::string> strt1(std::string_view text, char placeholder, int64_t number) {
  const std::string numberText = std::to_string(number);
  std::string result;
  size_t i = 0;
  while (i < text.size()) {
    // A two-byte character passes whole: its trail byte is no placeholder.
    if (const size_t width = GbkCharWidthAt(text, i); width == 2) {
      result.append(text.substr(i, 2));
      i += 2;
      continue;
    }
    if (!IsRunByte(text[i]) && text[i] != placeholder) {
      result += text[i++];
      continue;
    }
    // A run of digits, "+", "-" and placeholders.
    size_t end = i;
    while (end < text.size() && (IsRunByte(text[end]) || text[end] == placeholder)) ++end;
    std::string run(text.substr(i, end - i));
    i = end;
    if (run.find(placeholder) == std::string::npos) {
      result += run;
      continue;
    }
    for (size_t p = run.find(placeholder); p != std::string::npos; p = run.find(placeholder))
      run.replace(p, 1, numberText);
    const auto single = platform::WholeNumber(run);
    const bool plainNumber = single && *single != 0 && run.find_first_of("+-") == std::string::npos;
    if (!plainNumber) {
      const auto sum = SumSignedList(run);
      if (!sum) return std::nullopt;
      run = std::to_string(*sum);
    }
    result += run;
  }
  return result;
}

std::optional<std::string> strt2(std::string_view text, char placeholder, int64_t number) {
  return strt1(text, placeholder, number);
}

bool WrittenAsWholeNumber(double value) { return std::trunc(value) == value && std::fabs(value) < 1e15; }

std::string FormulaValueText(double value, bool twoDecimals) {
  // A whole number of at most 15 digits is its own 15-significant-digit form.
  if (WrittenAsWholeNumber(value)) {
    char buffer[32];
    char* end = std::to_chars(buffer, buffer + 24, static_cast<int64_t>(value)).ptr;
    if (twoDecimals) end = std::copy_n(".00", 3, end);
    return std::string(buffer, end);
  }
  if (twoDecimals) {
    if (const auto cents = CentsAwayFromAHalf(std::fabs(value))) return CentsToText(value < 0, *cents);
    if (auto cents = CentsText(value)) return std::move(*cents);
  }
  // The decimal form a reader sees: 15 significant digits.
  std::string text = platform::PlainFloatText(value);
  if (!twoDecimals) return text;
  const bool negative = text.front() == '-';
  if (negative) text.erase(0, 1);
  const size_t point = text.find('.');
  const std::string whole = text.substr(0, point);
  std::string fraction = point == std::string::npos ? std::string() : text.substr(point + 1);
  fraction.resize(std::max<size_t>(fraction.size(), 3), '0');
  std::string cents = whole + fraction.substr(0, 2);
  if (fraction[2] >= '5') IncrementDigits(cents);
  text = cents.substr(0, cents.size() - 2) + "." + cents.substr(cents.size() - 2);
  const bool zero = text.find_first_not_of("0.") == std::string::npos;
  return negative && !zero ? "-" + text : text;
}

}  // namespace stats
