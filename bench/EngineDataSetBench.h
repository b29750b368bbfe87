#pragma once
// Workloads 10 to 12 on the engine: the dataset table made and filled (not timed),
// then each workload through the engine's dataset components and through a bare
// TDataCursor, each on a line of its own.

#include "bench/BenchData.h"
#include "bench/BenchReport.h"

namespace korvel {
class TDataDirectory;
}

namespace bench {

void RunEngineDataSetWorkloads(const TBenchData& data, korvel::TDataDirectory& directory, TSideReport& report);

}  // namespace bench
