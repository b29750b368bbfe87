/*
 * Converts currency values between text, double and ten-thousandths in a 64-bit integer. Plain
 * decimals are read and written with integer arithmetic, so no binary fraction disturbs them;
 * other forms, such as an exponent, pass through a double and FloatToCurrency. Each refusal here
 * ends in RaiseNotNumber, which quotes the text handed to it.
 */
#include "platform/dataset/CurrencyText.h"

#include <cmath>
#include <limits>

#include "platform/errors/EConvertError.h"
#include "platform/text/Gbk.h"
#include "platform/text/NumberText.h"

namespace platform {
namespace {
[[noreturn]] void RaiseNotNumber(std::string_view text) {
  RaiseConvertError("'%s' is not a valid floating point value", {text});
}
}  // namespace

std::string CurrencyToText(int64_t tenThousandths) {
  const bool negative = tenThousandths < 0;
  // Negating in unsigned arithmetic gives the lowest int64_t its magnitude, which a signed
  // negation could not hold.
  const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(tenThousandths) : static_cast<uint64_t>(tenThousandths);
  std::string text = (negative ? "-" : "") + std::to_string(magnitude / 10000);
  uint64_t fraction = magnitude % 10000;
  if (fraction != 0) {
    // Adding 10000 keeps the leading zeros: 50 becomes "10050", then "0050", and "005" once the
    // trailing zero goes.
    std::string digits = std::to_string(fraction + 10000).substr(1);
    while (digits.back() == '0') digits.pop_back();
    text += "." + digits;
  }
  return text;
}

int64_t TextToCurrency(std::string_view text) {
  const std::string_view t = TrimText(text);
  size_t i = 0;
  const bool negative = i < t.size() && t[i] == '-';
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) ++i;
  uint64_t value = 0;
  int decimals = -1;
  bool digits = false, roundUp = false;
  for (; i < t.size(); ++i) {
    const char c = t[i];
    if (c == '.' && decimals < 0) {
      decimals = 0;
    } else if (c >= '0' && c <= '9') {
      digits = true;
      if (decimals >= 4) {
        // Only the fifth decimal decides the rounding: 12.34565 stops at 123456 with roundUp set
        // and ends as 123457.
        if (decimals == 4) roundUp = c >= '5';
        ++decimals;
        continue;
      }
      // Leaves room for the largest next digit, so the step below cannot wrap.
      if (value > (std::numeric_limits<uint64_t>::max() - 9) / 10) RaiseNotNumber(text);
      value = value * 10 + static_cast<uint64_t>(c - '0');
      if (decimals >= 0) ++decimals;
    } else {
      // Not a plain decimal: an exponent form goes through the float conversion.
      if (auto f = TextToFloat(t)) return FloatToCurrency(*f);
      RaiseNotNumber(text);
    }
  }
  if (!digits) RaiseNotNumber(text);
  for (int d = decimals < 0 ? 0 : decimals; d < 4; ++d) {
    if (value > std::numeric_limits<uint64_t>::max() / 10) RaiseNotNumber(text);
    value *= 10;
  }
  if (roundUp) ++value;
  if (value > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) RaiseNotNumber(text);
  return negative ? -static_cast<int64_t>(value) : static_cast<int64_t>(value);
}

int64_t FloatToCurrency(double value) {
  const double scaled = std::round(value * 10000.0);
  // The negated comparison also refuses NaN; the bound is 2^63, the first double too large for the
  // cast.
  if (!(std::fabs(scaled) < 9.2233720368547758e18)) RaiseNotNumber(FloatToText(value));
  return static_cast<int64_t>(scaled);
}

}  // namespace platform
