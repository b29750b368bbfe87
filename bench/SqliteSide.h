#pragma once
// The SQLite side of the storage benchmark: every workload on one SQLite connection
// with the same schema and indexes as the engine's tables.

#include <string>

#include "bench/BenchData.h"
#include "bench/BenchReport.h"
#include "bench/BenchWorkloads.h"

namespace bench {

// Runs the workloads of one part on a new database in `folder`, timing each into the
// report.
void RunSqliteSide(const TBenchData& data, const std::string& folder, TRunPart part, TSideReport& report);

}  // namespace bench
