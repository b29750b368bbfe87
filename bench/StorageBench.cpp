// Storage benchmark: the same workloads on the engine's tables (through TDataCursor)
// and on SQLite, each side in a child process of its own, printed as one line per
// workload with both times and their ratio, and the peak resident memory of each side.
//
// Usage: storage_bench [records] [--side engine|sqlite]
//   records  size of the main table (default 200000); every other workload keeps its
//            proportion to it, so a small number gives a quick run of everything.
//   --side   run one side only (for profiling).

#include <stdlib.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include "bench/BenchData.h"
#include "bench/BenchReport.h"
#include "bench/BenchWorkloads.h"
#include "bench/EngineSide.h"
#include "bench/SideProcess.h"
#include "bench/SqliteSide.h"

namespace {

struct TOptions {
  int32_t Records = bench::TBenchSizes().Records;
  bool Engine = true;
  bool Sqlite = true;
};

bool ParseOptions(int argc, char** argv, TOptions& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--side" && i + 1 < argc) {
      const std::string_view side = argv[++i];
      options.Engine = side == "engine";
      options.Sqlite = side == "sqlite";
      if (!options.Engine && !options.Sqlite) {
        return false;
      }
    } else {
      const auto [end, error] = std::from_chars(arg.data(), arg.data() + arg.size(), options.Records);
      if (error != std::errc() || end != arg.data() + arg.size() || options.Records < 1) {
        return false;
      }
    }
  }
  return true;
}

// A fresh folder for the run's files under $TMPDIR (or /tmp), removed at the end.
class TRunFolder {
 public:
  TRunFolder() {
    const char* tmp = ::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/korvelbenchXXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
      throw std::runtime_error("cannot make a folder from " + pattern);
    }
    path_ = pattern;
  }
  ~TRunFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TRunFolder(const TRunFolder&) = delete;
  TRunFolder& operator=(const TRunFolder&) = delete;

  // A new sub-folder for one side.
  std::string Side(const char* name) const {
    const std::string path = path_ + "/" + name;
    std::filesystem::create_directory(path);
    return path;
  }

 private:
  std::string path_;
};

std::string Milliseconds(const bench::TWorkloadTiming* timing) {
  if (timing == nullptr) {
    return "-";
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", timing->Milliseconds);
  return text;
}

void PrintTimings(const bench::TSideReport& engine, const bench::TSideReport& sqlite) {
  std::printf("%-28s %12s %12s %8s\n", "workload", "engine ms", "SQLite ms", "ratio");
  bool mismatch = false;
  for (std::string_view name : bench::workload::kAll) {
    const bench::TWorkloadTiming* e = engine.Find(name);
    const bench::TWorkloadTiming* s = sqlite.Find(name);
    std::string ratio = "-";
    if (e != nullptr && s != nullptr && s->Milliseconds > 0) {
      char text[32];
      std::snprintf(text, sizeof text, "%.2f", e->Milliseconds / s->Milliseconds);
      ratio = text;
    }
    const bool differs = e != nullptr && s != nullptr && e->Check != s->Check;
    mismatch = mismatch || differs;
    std::printf("%-28.*s %12s %12s %8s%s\n", static_cast<int>(name.size()), name.data(), Milliseconds(e).c_str(),
                Milliseconds(s).c_str(), ratio.c_str(), differs ? "  *" : "");
  }
  std::printf("workloads 1-8: engine exclusive cursor, SQLite one transaction each; "
              "9: engine shared cursor, SQLite one transaction per statement\n");
  std::printf("cache budget on each side: %d MiB\n", bench::TBenchSizes().CacheBytes >> 20);
  if (mismatch) {
    std::printf("* the two sides read or kept different data in this workload\n");
  }
}

void PrintSide(const char* label, const bench::TSideReport& report) {
  std::printf("%-7s peak resident memory %8.1f MB (%.1f MB above the data set)\n", label, report.PeakKb / 1024.0,
              (report.PeakKb - report.BaseKb) / 1024.0);
  if (!report.Failure.empty()) {
    std::printf("%-7s stopped: %s\n", label, report.Failure.c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  TOptions options;
  if (!ParseOptions(argc, argv, options)) {
    std::fprintf(stderr, "usage: %s [records] [--side engine|sqlite]\n", argv[0]);
    return 2;
  }
  const bench::TBenchData data(bench::ScaledSizes(options.Records));
  TRunFolder folder;
  bench::TSideReport engine;
  bench::TSideReport sqlite;
  if (options.Engine) {
    const std::string path = folder.Side("engine");
    engine = bench::RunSideInChild([&](bench::TSideReport& report) { bench::RunEngineSide(data, path, report); });
  }
  if (options.Sqlite) {
    const std::string path = folder.Side("sqlite");
    sqlite = bench::RunSideInChild([&](bench::TSideReport& report) { bench::RunSqliteSide(data, path, report); });
  }
  std::printf("records %d, files under %s\n", options.Records, std::filesystem::temp_directory_path().c_str());
  PrintTimings(engine, sqlite);
  if (options.Engine) {
    PrintSide("engine", engine);
  }
  if (options.Sqlite) {
    PrintSide("SQLite", sqlite);
  }
  return engine.Failure.empty() && sqlite.Failure.empty() ? 0 : 1;
}
