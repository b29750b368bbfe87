#pragma once
// The progress of INSERT ... SELECT, UPDATE and DELETE: every turn of the row loop
// counts (a row of the SELECT's result, or a joined row of the target), reported
// before the count goes up, so the first row tells 1 ÷ total. Over a join the joined
// rows may outnumber the target's records, and the percent then passes 100.

#include <cstdint>

#include "engine/sql/TProgressReporter.h"

namespace korvel {

class TChangeProgress {
 public:
  TChangeProgress(int32_t total, int32_t step, TProgressReporter::TReport report)
      : reporter_(total, step, std::move(report)) {}

  void Turn() { reporter_.ReportCount(counter_++); }
  void Finish() { reporter_.Finish(counter_); }
  bool Cancelled() const { return reporter_.Cancelled(); }

 private:
  TProgressReporter reporter_;
  int32_t counter_ = 1;
};

}  // namespace korvel
