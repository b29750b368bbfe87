#pragma once
// HiddenGesture: two key presses that together switch a hidden button. The first
// remembers the time; the second counts only when it comes less than 15 s after it.
// Times are milliseconds of the monotonic clock (since the machine started), so a
// second key without a first counts only within 15 s of the machine's start.

#include <array>
#include <cstdint>
#include <functional>

namespace tools {

// The keys of the gesture as a user types them, in the key sequences' portable text:
// the first and the second key, each as Ctrl+Alt and, since X and the desktops keep
// Ctrl+Alt+F1..F12 for switching consoles so that those never reach a program, also
// as Ctrl+Shift.
inline constexpr std::array<const char*, 2> kHiddenFirstKeys{"Ctrl+Alt+F3", "Ctrl+Shift+F3"};
inline constexpr std::array<const char*, 2> kHiddenSecondKeys{"Ctrl+Alt+F10", "Ctrl+Shift+F10"};

class HiddenGesture {
 public:
  using Clock = std::function<int64_t()>;  // milliseconds
  // The monotonic clock unless another is given (tests).
  explicit HiddenGesture(Clock clock = {});

  void FirstKey();
  // True when the second key completes the gesture. The remembered time stays, so a
  // second key again within the window completes it again.
  bool SecondKey() const;

 private:
  Clock clock_;
  int64_t firstKeyAt_ = 0;
};

}  // namespace tools
