#include "stats/ColorHex.h"

#include <algorithm>
#include <cstdio>

namespace stats {
namespace {

// Characters 5-6, 3-4 and 1-2 (counted from 1) of the text, as far as it has them:
// "BBGGRR" and "RRGGBB" turn into each other.
std::string SwapOuterPairs(std::string_view text) {
  const auto pair = [&](size_t at) { return at < text.size() ? std::string(text.substr(at, 2)) : std::string(); };
  return pair(4) + pair(2) + pair(0);
}

}  // namespace

std::string colorhex(int32_t color) {
  char digits[8];
  std::snprintf(digits, sizeof digits, "%06X", static_cast<unsigned>(color) & 0xFFFFFFu);
  return SwapOuterPairs(digits);
}

int32_t hextoint(std::string_view text) {
  int32_t value = 0;
  for (const char c : SwapOuterPairs(text)) {
    const int code = static_cast<unsigned char>(c);
    value = value * 16 + (code >= '0' && code <= '9' ? code - '0' : code - 55);
  }
  return value;
}

std::string ScreenColorOrDefault(std::string_view text) {
  const bool sixHexDigits = text.size() == 6 && std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
  });
  return sixHexDigits ? std::string(text) : kDefaultScreenColor;
}

}  // namespace stats
