// SQL benchmark: the same prepared statements on this engine's SQL and on SQLite, over
// the same data and indexes, printed as one line per workload with both times and
// their ratio (engine / SQLite; 1.0 or less is the target).
//
// Usage: sql_bench [records [workload]]   (default 200000 records; a small number gives
// a quick run; a workload name, point, range, group, join, injoin or widejoin, runs only that
// one, for profiling)

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <string_view>

#include <unistd.h>

#include "bench/sql/SqlBenchWorkloads.h"

int main(int argc, char** argv) {
  sqlbench::TSizes sizes;
  if (argc > 1) {
    const std::string_view text = argv[1];
    int32_t records = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), records);
    if (error != std::errc() || end != text.data() + text.size() || records < 2000) {
      std::fprintf(stderr, "usage: sql_bench [records >= 2000 [point|range|group|join|injoin|widejoin]]\n");
      return 2;
    }
    sizes.Records = records;
  }
  if (argc > 2) {
    sizes.Only = argv[2];
    if (!sizes.Runs("point") && !sizes.Runs("range") && !sizes.Runs("group") && !sizes.Runs("join") &&
        !sizes.Runs("injoin") && !sizes.Runs("widejoin")) {
      std::fprintf(stderr, "usage: sql_bench [records >= 2000 [point|range|group|join|injoin|widejoin]]\n");
      return 2;
    }
  }
  namespace fs = std::filesystem;
  const fs::path folder = fs::temp_directory_path() / ("sql_bench_" + std::to_string(::getpid()));
  fs::create_directories(folder / "engine");
  const sqlbench::TTimes engine = sqlbench::RunEngine((folder / "engine").string(), sizes);
  const sqlbench::TTimes sqlite = sqlbench::RunSqlite((folder / "bench.sqlite").string(), sizes);
  fs::remove_all(folder);
  std::printf("%-44s %10s %10s %7s\n", "workload", "engine s", "sqlite s", "ratio");
  const auto line = [](const char* name, double a, double b) {
    std::printf("%-44s %10.3f %10.3f %7.2f\n", name, a, b, b > 0 ? a / b : 0.0);
  };
  line("load", engine.Load, sqlite.Load);
  line("point selects by unique key, bound", engine.Point, sqlite.Point);
  line("ranges of ~100 rows ordered by a value", engine.Range, sqlite.Range);
  line("GROUP BY with SUM and COUNT(*)", engine.Group, sqlite.Group);
  line("join on an indexed key", engine.Join, sqlite.Join);
  line("7-table join with IN lists, 20 runs", engine.InJoin, sqlite.InJoin);
  line("7-table join of 100-row tables, 20 runs", engine.WideJoin, sqlite.WideJoin);
  const bool same = engine.PointSum == sqlite.PointSum && engine.RangeSum == sqlite.RangeSum &&
                    engine.GroupSum == sqlite.GroupSum && engine.JoinRows == sqlite.JoinRows &&
                    engine.InJoinRows == sqlite.InJoinRows && engine.WideJoinRows == sqlite.WideJoinRows;
  if (!same) std::printf("results differ between the sides\n");
  return same ? 0 : 1;
}
