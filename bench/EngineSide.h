#pragma once
// The engine side of the storage benchmark: every workload through TDataCursor on
// local tables in a folder of their own.

#include <string>

#include "bench/BenchData.h"
#include "bench/BenchReport.h"

namespace bench {

// Starts the engine, runs every workload on new tables in `folder`, timing each into
// the report, and finishes the engine.
void RunEngineSide(const TBenchData& data, const std::string& folder, TSideReport& report);

}  // namespace bench
