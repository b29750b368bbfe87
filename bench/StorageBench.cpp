// Storage benchmark: the same workloads on the engine's tables (through TDataCursor)
// and on SQLite, each side in child processes of its own, printed as one line per
// workload with both times and their ratio, and the peak resident memory of each side.
//
// Usage: storage_bench [records] [--sizes n,n,...] [--only n,n,...] [--side engine|sqlite]
//   records  size of the main table (default 200000); every other workload keeps its
//            proportion to it, so a small number gives a quick run of everything.
//   --sizes  a run at each of these sizes, printed as times per operation side by
//            side, so that growth with the table's size shows.
//   --only   run these workload lines only (by their numbers), and what they read
//            from the lines before them, so that a large size of a few lines
//            finishes in minutes.
//   --side   run one side only (for profiling).
// Beside each engine time stands the file system calls the engine made per operation.

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string_view>
#include <vector>

#include "bench/BenchPrint.h"
#include "bench/BenchRun.h"

namespace {

struct TOptions {
  std::vector<int32_t> Sizes;
  bool PerOperation = false;
  bench::TSideChoice Sides;
  std::set<int> Lines;
};

bool ParseCount(std::string_view text, int32_t& count) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
  return error == std::errc() && end == text.data() + text.size() && count >= 1;
}

// "20000,200000": each a count of at least 1.
bool ParseCounts(std::string_view list, std::vector<int32_t>& sizes) {
  sizes.clear();
  while (true) {
    const size_t comma = list.find(',');
    int32_t count = 0;
    if (!ParseCount(list.substr(0, comma), count)) {
      return false;
    }
    sizes.push_back(count);
    if (comma == std::string_view::npos) {
      return true;
    }
    list.remove_prefix(comma + 1);
  }
}

bool ParseOptions(int argc, char** argv, TOptions& options) {
  int32_t records = bench::TBenchSizes().Records;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--side" && i + 1 < argc) {
      const std::string_view side = argv[++i];
      options.Sides.Engine = side == "engine";
      options.Sides.Sqlite = side == "sqlite";
      if (!options.Sides.Engine && !options.Sides.Sqlite) {
        return false;
      }
    } else if (arg == "--sizes" && i + 1 < argc) {
      if (!ParseCounts(argv[++i], options.Sizes)) {
        return false;
      }
      options.PerOperation = true;
    } else if (arg == "--only" && i + 1 < argc) {
      std::vector<int32_t> lines;
      if (!ParseCounts(argv[++i], lines)) {
        return false;
      }
      options.Lines.insert(lines.begin(), lines.end());
    } else if (!ParseCount(arg, records)) {
      return false;
    }
  }
  if (!options.PerOperation) {
    options.Sizes = {records};
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  TOptions options;
  if (!ParseOptions(argc, argv, options)) {
    std::fprintf(stderr, "usage: %s [records] [--sizes n,n,...] [--only n,n,...] [--side engine|sqlite]\n", argv[0]);
    return 2;
  }
  std::vector<bench::TSizeRun> runs;
  bool failed = false;
  for (int32_t records : options.Sizes) {
    runs.push_back(bench::RunSize(records, options.Sides, options.Lines));
    failed = failed || !runs.back().Engine.Failure().empty() || !runs.back().Sqlite.Failure().empty();
  }
  std::printf("files under %s\n", std::filesystem::temp_directory_path().c_str());
  if (options.PerOperation) {
    bench::PrintPerOperation(runs);
  } else {
    bench::PrintMilliseconds(runs.front());
  }
  return failed ? 1 : 0;
}
