#pragma once
// The progress of a SELECT's row loop over the driving table: a count of the driving
// records passed (from 1, raised before it is reported), in percent of the records
// visible at the start.

#include <cstdint>

#include "engine/sql/TProgressReporter.h"
#include "engine/storage/TDataCursor.h"

namespace korvel {

class TRowProgress {
 public:
  TRowProgress(TDataCursor& driving, int32_t step, TProgressReporter::TReport report)
      : driving_(driving),
        reporter_(driving.GetRecordCount(), step, std::move(report)),
        lastSlot_(driving.GetPhysicalRecordNo()) {}

  // Called at every turn of the loop: counts a new driving record.
  void Turn() {
    if (driving_.GetPhysicalRecordNo() == lastSlot_) return;
    lastSlot_ = driving_.GetPhysicalRecordNo();
    reporter_.ReportCount(++count_);
  }
  void Finish() { reporter_.Finish(count_); }
  bool Cancelled() const { return reporter_.Cancelled(); }

 private:
  TDataCursor& driving_;
  TProgressReporter reporter_;
  int32_t lastSlot_;
  int32_t count_ = 1;
};

}  // namespace korvel
