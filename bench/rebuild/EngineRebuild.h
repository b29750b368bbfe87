#pragma once
// The engine's side of the rebuild benchmark: a set folder with `zb` and an old
// `data` table, then the statistics program's rebuild of it (DataTableRebuild), timed.

#include <cstdint>
#include <string>

#include "bench/rebuild/RebuildTexts.h"

namespace bench {

struct TRebuildResult {
  double Milliseconds = 0;
  uint64_t Check = 0;  // the units and the bytes of their table texts afterwards
};

// `folder`: an empty Linux folder. One sub-table is added to the definitions before
// the rebuild, so the new table differs from the old one.
TRebuildResult RunEngineRebuild(const std::string& folder, const TRebuildSize& size);

}  // namespace bench
