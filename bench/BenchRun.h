#pragma once
// One run of the benchmark at one size: the data made for it, then each side's two
// parts (one by one, bulk) in child processes of their own, each on new files in a
// folder of its own that goes when the part is done.

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "bench/BenchReport.h"
#include "bench/BenchSizes.h"

namespace bench {

// What one side reported from its two parts.
struct TSideRun {
  TSideReport OneByOne;
  TSideReport Bulk;

  // The line's timing from whichever part made it, or nullptr.
  const TWorkloadTiming* Find(std::string_view name) const;
  // The failures of both parts, or empty.
  std::string Failure() const;
};

struct TSideChoice {
  bool Engine = true;
  bool Sqlite = true;
};

struct TSizeRun {
  TBenchSizes Sizes;
  TSideChoice Sides;
  // The workload lines run, by number; empty: all.
  std::set<int> Lines;
  TSideRun Engine;
  TSideRun Sqlite;
};

TSizeRun RunSize(int32_t records, TSideChoice sides, const std::set<int>& lines);

}  // namespace bench
