#pragma once
// The printed tables of the storage benchmark: for one size, each line's time in
// milliseconds on both sides and their ratio; for several sizes, each line's time
// per operation in microseconds on both sides and their ratio, size beside size.
// Both end with what the forms mean and each side's peak resident memory.

#include <vector>

#include "bench/BenchRun.h"

namespace bench {

void PrintMilliseconds(const TSizeRun& run);
void PrintPerOperation(const std::vector<TSizeRun>& runs);

}  // namespace bench
