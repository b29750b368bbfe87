#pragma once
// A bench's count given on its command line: the whole text a decimal number within
// [least, most], else nothing, so that the bench prints its usage instead of aborting
// on an exception or running with a count it did not mean.

#include <charconv>
#include <optional>
#include <string_view>
#include <system_error>

namespace bench {

inline std::optional<int> CountArgument(std::string_view text, int least, int most) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < least || value > most) return std::nullopt;
  return value;
}

}  // namespace bench
