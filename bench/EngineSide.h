#pragma once
// The engine side of the storage benchmark: every workload through TDataCursor on
// local tables in a folder of their own.

#include <string>

#include "bench/BenchData.h"
#include "bench/BenchReport.h"
#include "bench/BenchWorkloads.h"

namespace bench {

// Starts the engine, runs the workloads of one part on new tables in `folder`, timing
// each into the report, and finishes the engine.
void RunEngineSide(const TBenchData& data, const std::string& folder, TRunPart part, TSideReport& report);

}  // namespace bench
