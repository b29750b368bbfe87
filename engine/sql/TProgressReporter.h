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
      : total_(total), step_(step), report_(std::move(report)), nextCount_(FirstCountToTell()) {}

  // Inline and at once done below the first count to tell, as loops count every row.
  void ReportCount(int32_t count) {
    if (count < nextCount_) return;
    const int32_t percent = total_ > 0 ? static_cast<int32_t>(static_cast<int64_t>(count) * 100 / total_) : 100;
    if (percent >= lastReported_ + step_) {
      report_(percent, cancel_);
      lastReported_ = percent;
    }
    nextCount_ = FirstCountToTell();
  }
  // 100 % once more when the loop's count ended elsewhere than at the starting total.
  void Finish(int32_t count) {
    if (count != total_) report_(100, cancel_);
  }
  bool Cancelled() const { return cancel_; }

 private:
  // The least count whose percent reaches the last one told plus the step (count × 100
  // ≥ that percent × total); the lowest count of all where a total of 0 or a percent
  // of 0 or less makes every count worth working out.
  int64_t FirstCountToTell() const {
    const int64_t wanted = int64_t{lastReported_} + step_;
    if (total_ <= 0 || wanted <= 0) return INT64_MIN;
    return (wanted * total_ + 99) / 100;
  }

  int32_t total_;
  int32_t step_;
  TReport report_;
  int32_t lastReported_ = 0;
  int64_t nextCount_;
  bool cancel_ = false;
};

}  // namespace korvel
