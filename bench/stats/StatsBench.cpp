// Statistics program benchmarks.
//
// Usage: stats_bench [units] [sub-tables]
//   a report set of units (default 2000) × sub-tables (default 30) of 20 × 12 cells
//   with rules of all four kinds: the summing of every unit into the summary unit 0
//   beside SQLite summing the same cells, loaded as rows, by one GROUP BY (the load
//   timed apart); the sums of both sides are compared. Then the check of one unit
//   (every sub-table, rules of all four kinds) for a spread of units, median and
//   worst, beside loading the same sub-tables alone.
//
// Usage: stats_bench formula [units]
//   the formula engine over units × 30 sub-tables of 20 × 12 cells (row and column
//   totals, a percentage, terms from a second report set for the current unit and a
//   3-unit list) beside SQLite computing the same cells from the same values as
//   rows; the computed cells of both sides are compared. Then one table-cache miss
//   per unit on a second report set's real tables, which stay open.

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string_view>

#include "bench/stats/FormulaWorkload.h"
#include "bench/stats/SetWorkload.h"

namespace {

bool ParseCount(std::string_view text, int32_t& count, int32_t lowest, int32_t highest) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
  return error == std::errc() && end == text.data() + text.size() && count >= lowest && count <= highest;
}

bool MakeRoot(std::string& root) {
  char pattern[] = "/tmp/stats-bench-XXXXXX";
  const char* made = ::mkdtemp(pattern);
  if (made == nullptr) {
    std::perror("mkdtemp");
    return false;
  }
  root = made;
  return true;
}

// Cells where the two sides differ by more than the rounding of a written value.
size_t Differences(const bench::TComputedCells& engine, const bench::TComputedCells& sqlite) {
  size_t differences = engine.size() == sqlite.size() ? 0 : 1;
  for (const auto& [key, value] : sqlite) {
    auto found = engine.find(key);
    if (found == engine.end() || std::fabs(found->second - value) > 0.0051) ++differences;
  }
  return differences;
}

int RunFormula(const bench::TFormulaSize& size) {
  std::string root;
  if (!MakeRoot(root)) return 1;
  const bench::TFormulaResult engine = bench::RunEngineFormulas(size);
  const bench::TFormulaResult sqlite = bench::RunSqliteFormulas(root, size);
  const bench::TCacheMissResult misses = bench::RunCacheMisses(root + "/program", size);
  std::filesystem::remove_all(root);
  const bench::TComputedCells engineCells = bench::CellsByKey(engine.Cells);
  const size_t differences = Differences(engineCells, bench::CellsByKey(sqlite.Cells));
  std::printf("formulas of %d units x %d sub-tables (%zu computed cells)\n", size.Units, size.SubTables,
              engineCells.size());
  std::printf("  engine %10.1f ms\n", engine.Milliseconds);
  std::printf("  sqlite %10.1f ms\n", sqlite.Milliseconds);
  std::printf("  ratio  %10.2f (engine / sqlite)   %zu cells differ\n", engine.Milliseconds / sqlite.Milliseconds,
              differences);
  std::printf("  cache  %10.1f ms for %d misses on open tables (%.3f ms each, %d tables opened)\n",
              misses.Milliseconds, size.Units, misses.Milliseconds / size.Units, misses.TablesOpened);
  const bool missesLoaded = misses.Loaded == size.Units && misses.TablesOpened == 2;
  return differences == 0 && missesLoaded ? 0 : 1;
}

size_t SumDifferences(const bench::TCellSums& engine, const bench::TCellSums& sqlite) {
  size_t differences = engine.size() > sqlite.size() ? engine.size() - sqlite.size() : 0;
  for (const auto& [key, value] : sqlite) {
    auto found = engine.find(key);
    if (found == engine.end() || found->second != value) ++differences;
  }
  return differences;
}

int RunSet(const bench::TSetSize& size) {
  std::string root;
  if (!MakeRoot(root)) return 1;
  std::filesystem::create_directories(root + "/program");
  const bench::TEngineSetResult set = bench::RunEngineSet(root + "/program", size);
  const bench::TSummingResult& engine = set.Summing;
  const bench::TSummingResult sqlite = bench::RunSqliteSumming(root, size);
  std::filesystem::remove_all(root);
  const size_t differences = SumDifferences(engine.Sums, sqlite.Sums) + (engine.Readable ? 0 : 1);
  std::printf("summing of %d units x %d sub-tables of %d x %d cells into unit 0 (%zu summed cells)\n", size.Units,
              size.SubTables, bench::kSetRows, bench::kSetCols, engine.Sums.size());
  std::printf("  engine %10.1f ms   (processor time %.1f ms)\n", engine.Milliseconds, engine.CpuMilliseconds);
  std::printf("  sqlite %10.1f ms   (loading the rows first: %.1f ms)\n", sqlite.Milliseconds,
              sqlite.LoadMilliseconds);
  std::printf("  ratio  %10.2f (engine / sqlite)   %zu sums differ\n", engine.Milliseconds / sqlite.Milliseconds,
              differences);
  const bench::TUnitCheckResult& check = set.Check;
  std::printf("check of one unit (%d sub-tables, %d units of the set, %d with every sub-table checked clean)\n",
              size.SubTables, check.Units, check.CleanUnits);
  std::printf("  check  median %8.2f ms   worst %8.2f ms\n", check.CheckMedian, check.CheckWorst);
  std::printf("  load   median %8.2f ms   worst %8.2f ms   (the same sub-tables loaded only)\n", check.LoadMedian,
              check.LoadWorst);
  return differences == 0 && check.CleanUnits == check.Units ? 0 : 1;
}

int Usage() {
  std::fprintf(stderr,
               "usage: stats_bench [units (1 to 65535)] [sub-tables (1 to 999)]\n"
               "       stats_bench formula [units (3 to 65535)]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string_view(argv[1]) == "formula") {
    bench::TFormulaSize size;
    if (argc > 3 || (argc > 2 && !ParseCount(argv[2], size.Units, 3, 65535))) return Usage();
    return RunFormula(size);
  }
  bench::TSetSize size;
  if (argc > 3 || (argc > 1 && !ParseCount(argv[1], size.Units, 1, 65535)) ||
      (argc > 2 && !ParseCount(argv[2], size.SubTables, 1, 999)))
    return Usage();
  return RunSet(size);
}
