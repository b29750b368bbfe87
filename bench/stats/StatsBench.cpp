// Statistics program benchmarks.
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

namespace {

bool ParseCount(std::string_view text, int32_t& count) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
  return error == std::errc() && end == text.data() + text.size() && count >= 3 && count <= 65535;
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
  char pattern[] = "/tmp/stats-bench-XXXXXX";
  const char* root = ::mkdtemp(pattern);
  if (root == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  const bench::TFormulaResult engine = bench::RunEngineFormulas(size);
  const bench::TFormulaResult sqlite = bench::RunSqliteFormulas(root, size);
  const bench::TCacheMissResult misses = bench::RunCacheMisses(std::string(root) + "/program", size);
  std::filesystem::remove_all(root);
  const size_t differences = Differences(engine.Cells, sqlite.Cells);
  std::printf("formulas of %d units x %d sub-tables (%zu computed cells)\n", size.Units, size.SubTables,
              engine.Cells.size());
  std::printf("  engine %10.1f ms\n", engine.Milliseconds);
  std::printf("  sqlite %10.1f ms\n", sqlite.Milliseconds);
  std::printf("  ratio  %10.2f (engine / sqlite)   %zu cells differ\n", engine.Milliseconds / sqlite.Milliseconds,
              differences);
  std::printf("  cache  %10.1f ms for %d misses on open tables (%.3f ms each, %d tables opened)\n",
              misses.Milliseconds, size.Units, misses.Milliseconds / size.Units, misses.TablesOpened);
  const bool missesLoaded = misses.Loaded == size.Units && misses.TablesOpened == 2;
  return differences == 0 && missesLoaded ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  bench::TFormulaSize size;
  if (argc < 2 || std::string_view(argv[1]) != "formula" || (argc > 2 && !ParseCount(argv[2], size.Units))) {
    std::fprintf(stderr, "usage: stats_bench formula [units (3 to 65535)]\n");
    return 2;
  }
  return RunFormula(size);
}
