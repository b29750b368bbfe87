#pragma once
// Runs one side of the benchmark in a forked child process, so that its peak
// resident memory is its own and a crash or an engine failure stops only that side.

#include <functional>

#include "bench/BenchReport.h"

namespace bench {

// Forks; the child runs `side` (which fills the report as it goes), adds its memory
// figures and writes the report to a pipe; the parent waits and returns it. A side
// that throws keeps the timings it made and reports the failure.
TSideReport RunSideInChild(const std::function<void(TSideReport&)>& side);

}  // namespace bench
