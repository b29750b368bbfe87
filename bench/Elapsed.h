#pragma once
// The time since a start point on the monotonic clock, as the benchmarks report it.

#include <chrono>

namespace bench {

inline double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline double MillisecondsSince(std::chrono::steady_clock::time_point start) {
  return SecondsSince(start) * 1000.0;
}

}  // namespace bench
