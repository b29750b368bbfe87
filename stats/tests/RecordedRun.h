#pragma once
// The hooks of a run (calculation or check) in tests: the clock stands on
// 4 December 2026 at 13:07, the progress and the labels are recorded, and the run is
// cancelled once more than a given number of sub-tables have begun.

#include <ctime>
#include <string>
#include <vector>

#include "stats/FormulaRun.h"

namespace stats::fixtures {

inline std::tm At(int hour, int minute) {
  std::tm time{};
  time.tm_year = 2026 - 1900;
  time.tm_mon = 11;
  time.tm_mday = 4;
  time.tm_hour = hour;
  time.tm_min = minute;
  return time;
}

struct RecordedRun {
  FormulaRunHooks Hooks(size_t cancelAfter = 1000) {
    return {[] { return At(13, 7); }, [this](int n) { steps = n; },
            [this](const std::string& label) { labels.push_back(label); },
            [this, cancelAfter] { return labels.size() > cancelAfter; }};
  }

  std::vector<std::string> labels;
  int steps = 0;
};

}  // namespace stats::fixtures
