#pragma once
// The progress of a row loop over the driving table: a count of the driving records
// passed (from 1), reported in percent of the records visible at the start whenever
// it grew by the session's step; a total of 0 counts as 100 %.

#include <cstdint>
#include <functional>

#include "engine/storage/TDataCursor.h"

namespace korvel {

class TRowProgress {
 public:
  using TReport = std::function<void(int32_t percent, bool& cancel)>;

  TRowProgress(TDataCursor& driving, int32_t step, TReport report)
      : driving_(driving),
        total_(driving.GetRecordCount()),
        step_(step),
        report_(std::move(report)),
        lastSlot_(driving.GetPhysicalRecordNo()) {}

  // Called at every turn of the loop: counts a new driving record.
  void Turn() {
    if (driving_.GetPhysicalRecordNo() == lastSlot_) return;
    lastSlot_ = driving_.GetPhysicalRecordNo();
    ++count_;
    const int32_t percent = total_ > 0 ? static_cast<int32_t>(static_cast<int64_t>(count_) * 100 / total_) : 100;
    if (percent >= lastReported_ + step_) {
      report_(percent, cancel_);
      lastReported_ = percent;
    }
  }
  // 100 % once more when the count ended elsewhere than at the starting total.
  void Finish() {
    if (count_ != total_) report_(100, cancel_);
  }
  bool Cancelled() const { return cancel_; }

 private:
  TDataCursor& driving_;
  int32_t total_;
  int32_t step_;
  TReport report_;
  int32_t lastSlot_;
  int32_t count_ = 1;
  int32_t lastReported_ = 0;
  bool cancel_ = false;
};

}  // namespace korvel
