#include "engine/base/EngineKeyBytes.h"

#include <algorithm>
#include <cstring>

namespace korvel {

size_t CommonPrefixLength(const uint8_t* a, const uint8_t* b, size_t count) {
  count = std::min(count, kMaxCompressedRun);
  size_t n = 0;
  while (n < count && a[n] == b[n]) ++n;
  return n;
}

size_t TrailingZeroCount(const uint8_t* position, size_t count) {
  count = std::min(count, kMaxCompressedRun);
  size_t n = 0;
  while (n < count && *(position - n) == 0) ++n;
  return n;
}

void ZeroFill(uint8_t* buffer, size_t count) { std::memset(buffer, 0, std::min<size_t>(count, 255)); }

}  // namespace korvel
