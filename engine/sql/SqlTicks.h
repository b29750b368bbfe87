#pragma once
// The millisecond tick counter that statement times are measured with, and the
// seconds since a tick: 0 when the counter has not grown (or wrapped).

#include <chrono>
#include <cstdint>

namespace korvel {

inline uint32_t TickCount() {
  using namespace std::chrono;
  return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

inline double SecondsSince(uint32_t start) {
  const uint32_t now = TickCount();
  return now > start ? static_cast<double>(now - start) / 1000.0 : 0.0;
}

}  // namespace korvel
