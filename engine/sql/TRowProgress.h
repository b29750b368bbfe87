#pragma once
// The progress of a SELECT's row loop over the driving table: a count of the driving
// records passed (from 1, raised before it is reported), in percent of the records
// visible at the start.

#include <cstdint>

#include "engine/sql/TProgressReporter.h"
#include "engine/sql/TSourceTable.h"

namespace korvel {

class TRowProgress {
 public:
  TRowProgress(const TSourceTable& driving, int32_t step, TProgressReporter::TReport report)
      : driving_(driving),
        reporter_(driving.WalkedRecordCount(), step, std::move(report)),
        lastSlot_(driving.WalkedSlot()) {}

  // Called at every turn of the loop: counts a new driving record.
  void Turn() {
    const int32_t slot = driving_.WalkedSlot();
    if (slot == lastSlot_) return;
    lastSlot_ = slot;
    reporter_.ReportCount(++count_);
  }
  void Finish() { reporter_.Finish(count_); }
  bool Cancelled() const { return reporter_.Cancelled(); }

 private:
  const TSourceTable& driving_;
  TProgressReporter reporter_;
  int32_t lastSlot_;
  int32_t count_ = 1;
};

}  // namespace korvel
