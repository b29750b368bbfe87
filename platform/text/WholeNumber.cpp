#include "platform/text/WholeNumber.h"

#include <charconv>
#include <limits>

#include "platform/text/DecimalDigits.h"

namespace platform {

std::optional<int64_t> WholeNumber(std::string_view text) {
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    const auto magnitude = WholeNumber(text.substr(1));
    // One sign only: digits follow it ("--1" is no number).
    if (!magnitude || !AllDecimalDigits(text.substr(1, 1))) return std::nullopt;
    return text[0] == '-' ? -*magnitude : *magnitude;
  }
  if (!AllDecimalDigits(text)) return std::nullopt;
  // A run of digits too long for 64 bits is no number either.
  int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (value > std::numeric_limits<int32_t>::max()) return std::nullopt;
  return value;
}

}  // namespace platform
