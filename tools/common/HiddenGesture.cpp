/*
 * Times two key presses by subtracting the first one's remembered clock reading from the current
 * one.
 */
#include "tools/common/HiddenGesture.h"

#include <chrono>
#include <utility>

namespace tools {

namespace {
constexpr int64_t kGestureWindowMs = 15000;

int64_t MonotonicMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
}  // namespace

// An empty std::function throws when called, so MonotonicMs takes its place.
HiddenGesture::HiddenGesture(Clock clock) : clock_(clock ? std::move(clock) : Clock(MonotonicMs)) {}

void HiddenGesture::FirstKey() { firstKeyAt_ = clock_(); }

bool HiddenGesture::SecondKey() const { return clock_() - firstKeyAt_ < kGestureWindowMs; }

}  // namespace tools
