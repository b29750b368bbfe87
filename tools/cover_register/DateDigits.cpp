/*
 * Decides whether digit texts name a real month or day, and words the refusal when a register
 * column gets anything else. IsCalendarDay builds on the month check, and RegisterDateRefusal
 * picks one of the two by the length of the text.
 */
#include "tools/cover_register/DateDigits.h"

#include <algorithm>

#include "platform/text/Gbk.h"

namespace tools::cover_register {

namespace {

bool Digits(const std::string& text, size_t length) {
  // Keeps std::stoi from ever seeing an empty or non-numeric text, on which it would throw.
  return text.size() == length && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int DaysInMonth(int year, int month) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // 2000 is a leap year and 1900 is not. The month must already be 1 to 12, as it indexes the
  // table.
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : days[month - 1];
}

bool IsCalendarMonth(const std::string& year, const std::string& month) {
  if (!Digits(year, 4) || !Digits(month, 2)) return false;
  const int m = std::stoi(month);
  return std::stoi(year) >= 1 && m >= 1 && m <= 12;
}

}  // namespace

bool IsCalendarDay(const std::string& year, const std::string& month, const std::string& day) {
  if (!IsCalendarMonth(year, month) || !Digits(day, 2)) return false;
  const int d = std::stoi(day);
  return d >= 1 && d <= DaysInMonth(std::stoi(year), std::stoi(month));
}

std::string RegisterDateRefusal(const std::string& column, const std::string& text) {
  if (text.empty()) return std::string();
  if (text.size() == 6 && IsCalendarMonth(text.substr(0, 4), text.substr(4, 2))) return std::string();
  // 19550228 is taken, but 19550230 is refused because that February has 28 days; a text of seven
  // digits fits neither length.
  if (text.size() == 8 && IsCalendarDay(text.substr(0, 4), text.substr(4, 2), text.substr(6, 2))) return std::string();
  return platform::Gbk("“") + column + platform::Gbk("”须填写有效的年月(6位数字，如 195501)或年月日(8位数字，如 19550101)，“") +
         text + platform::Gbk("”未被接受!");
}

}  // namespace tools::cover_register
