/*
 * Recognises plain digit texts and reads short ones as numbers.
 */
#include "platform/text/DecimalDigits.h"

#include <algorithm>

namespace platform {

bool AllDecimalDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int Word16Number(std::string_view digits) {
  // At most five digits keep value within 99999, so int cannot overflow.
  if (digits.size() > 5 || !AllDecimalDigits(digits)) return 0;
  int value = 0;
  for (char c : digits) value = value * 10 + (c - '0');
  return value <= 65535 ? value : 0;
}

}  // namespace platform
