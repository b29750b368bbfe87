#pragma once
// The percent a row loop reports: count ÷ total × 100, cut to a whole number, told to
// the statement's progress callback whenever it reached the last one told plus the
// session's step; a total of 0 counts as 100 %. The callback may ask the loop to
// stop at its next turn.

#include <cstdint>
#include <functional>

namespace korvel {

class TProgressReporter {
 public:
  using TReport = std::function<void(int32_t percent, bool& cancel)>;

  TProgressReporter(int32_t total, int32_t step, TReport report)
      : total_(total), step_(step), report_(std::move(report)) {}

  void ReportCount(int32_t count) {
    const int32_t percent = total_ > 0 ? static_cast<int32_t>(static_cast<int64_t>(count) * 100 / total_) : 100;
    if (percent >= lastReported_ + step_) {
      report_(percent, cancel_);
      lastReported_ = percent;
    }
  }
  // 100 % once more when the loop's count ended elsewhere than at the starting total.
  void Finish(int32_t count) {
    if (count != total_) report_(100, cancel_);
  }
  bool Cancelled() const { return cancel_; }

 private:
  int32_t total_;
  int32_t step_;
  TReport report_;
  int32_t lastReported_ = 0;
  bool cancel_ = false;
};

}  // namespace korvel
