#include "engine/base/OSVersionRoutines.h"

#include <sys/utsname.h>

#include <charconv>
#include <string_view>

namespace korvel {
namespace {

constexpr uint32_t kPlatformNT = 2;

// Reads the leading decimal number of text from position i on; i moves past it.
uint32_t ReadNumber(std::string_view text, size_t& i) {
  uint32_t value = 0;
  auto [end, ec] = std::from_chars(text.data() + i, text.data() + text.size(), value);
  if (ec != std::errc()) return 0;
  i = static_cast<size_t>(end - text.data());
  return value;
}

}  // namespace

int64_t OSVersionNumber() {
  utsname names{};
  if (uname(&names) != 0) return 0;
  std::string_view release(names.release);
  size_t i = 0;
  const uint32_t major = ReadNumber(release, i);
  if (i >= release.size() || release[i] != '.') return static_cast<int64_t>(major) * 10000;
  ++i;
  const size_t minorStart = i;
  ReadNumber(release, i);
  // The minor number is read as decimal places: "10" is .1, "1" is .1, "15" is .15.
  int64_t fraction = 0, scale = 1000;
  for (size_t k = minorStart; k < i && scale > 0; ++k, scale /= 10) fraction += (release[k] - '0') * scale;
  return static_cast<int64_t>(major) * 10000 + fraction;
}

uint32_t OSPlatformId() { return kPlatformNT; }

}  // namespace korvel
