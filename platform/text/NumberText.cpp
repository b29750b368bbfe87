/*
 * Turns numbers into text and text back into numbers. FloatToText and PlainFloatText both let
 * to_chars round to `digits` significant digits in scientific form, then take digits and exponent
 * out of that text and place the point themselves; only FloatToText ever falls into exponent form.
 * It also serves the other two double writers for the cases they do not format. The two readers
 * trim the text and accept it only when the whole of it was used up.
 */
#include "platform/text/NumberText.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "platform/text/Gbk.h"

namespace platform {

std::string FloatToText(double value, int digits) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  // Catches -0.0 too, which would otherwise keep its sign.
  if (value == 0) return "0";
  char buffer[64];
  // The precision counts digits after the point, hence digits - 1. Rounding is done here, before
  // the exponent is read: 9.99 at two digits becomes 1.0e+01 and ends as "10".
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, digits - 1);
  std::string sci(buffer, end);
  // Split "d.ddddde+XX" into mantissa digits and exponent.
  size_t ePos = sci.find('e');
  int exponent = std::atoi(sci.c_str() + ePos + 1);
  std::string mantissa = sci.substr(0, ePos);
  bool negative = mantissa[0] == '-';
  if (negative) mantissa.erase(0, 1);
  std::string digitsOnly;
  for (char c : mantissa) {
    if (c != '.') digitsOnly.push_back(c);
  }
  while (digitsOnly.size() > 1 && digitsOnly.back() == '0') digitsOnly.pop_back();

  std::string out = negative ? "-" : "";
  if (exponent < -5 || exponent >= digits) {
    out += digitsOnly.substr(0, 1);
    if (digitsOnly.size() > 1) out += "." + digitsOnly.substr(1);
    out += "E" + std::to_string(exponent);
  } else if (exponent < 0) {
    // 0.05 is 5e-02: one zero after the point, then the 5.
    out += "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digitsOnly;
  } else {
    size_t intLen = static_cast<size_t>(exponent) + 1;
    // 150 has the digits "15" and intLen 3, so one stripped zero is put back; 12.5 has "125" and
    // intLen 2, so the point follows the 2.
    if (digitsOnly.size() <= intLen) {
      out += digitsOnly + std::string(intLen - digitsOnly.size(), '0');
    } else {
      out += digitsOnly.substr(0, intLen) + "." + digitsOnly.substr(intLen);
    }
  }
  return out;
}

std::string PlainFloatText(double value, int digits) {
  if (!std::isfinite(value)) return FloatToText(value, digits);
  if (value == 0) return "0";
  // A whole number of at most fifteen digits (a sheet of counters holds nothing else)
  // is its digits; it needs no rounding.
  if (digits >= 15 && std::fabs(value) < 1e15 && std::trunc(value) == value)
    return std::to_string(static_cast<int64_t>(value));
  char buffer[64];
  const auto [end, ec] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, digits - 1);
  const std::string sci(buffer, end);
  const size_t e = sci.find('e');
  const int exponent = std::atoi(sci.c_str() + e + 1);
  const bool negative = sci[0] == '-';
  std::string significant;
  for (size_t i = negative ? 1 : 0; i < e; ++i)
    if (sci[i] != '.') significant.push_back(sci[i]);
  while (significant.size() > 1 && significant.back() == '0') significant.pop_back();
  const int point = exponent + 1;  // digits before the decimal point
  std::string text = negative ? "-" : "";
  // 1E-6 has point -5, so five zeros precede the 1; 1E20 has point 21 and gets twenty zeros
  // appended.
  if (point <= 0) return text + "0." + std::string(static_cast<size_t>(-point), '0') + significant;
  if (static_cast<size_t>(point) >= significant.size())
    return text + significant + std::string(static_cast<size_t>(point) - significant.size(), '0');
  return text + significant.substr(0, static_cast<size_t>(point)) + "." + significant.substr(static_cast<size_t>(point));
}

std::string FloatToFixedText(double value, int decimals) {
  char buffer[512];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  // A result longer than the buffer, such as 1.5 with 600 decimals, takes the general form
  // instead.
  if (ec != std::errc()) return FloatToText(value);
  return std::string(buffer, end);
}

std::string IntToText(int64_t value) { return std::to_string(value); }

std::optional<double> TextToFloat(std::string_view text) {
  text = TrimText(text);
  // from_chars accepts a minus sign but no plus.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  double value = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  // "12abc" stops at the a and is refused, as is a value outside a double's range.
  if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<int64_t> TextToInt(std::string_view text) {
  text = TrimText(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  int64_t value = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // "12.5" stops at the point, so a fraction is refused, not cut off.
  if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace platform
