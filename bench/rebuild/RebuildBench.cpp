// Rebuild benchmark: the statistics program's rebuild of a set's data table (2,000
// units of 60 sub-tables by default) on the engine, and SQLite copying the same texts
// into a new table, in one run; printed with both times, their ratio and a check
// value that is equal when both sides hold the same texts afterwards.
//
// Usage: rebuild_bench [units] [sub-tables]

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <string_view>

#include "bench/rebuild/EngineRebuild.h"
#include "bench/rebuild/SqliteRebuild.h"

namespace {

bool ParseCount(std::string_view text, int32_t& count) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
  return error == std::errc() && end == text.data() + text.size() && count >= 1;
}

std::string MadeFolder(const std::filesystem::path& root, const char* name) {
  const std::filesystem::path folder = root / name;
  std::filesystem::create_directories(folder);
  return folder.string();
}

}  // namespace

int main(int argc, char** argv) {
  bench::TRebuildSize size;
  if ((argc > 1 && !ParseCount(argv[1], size.Units)) || (argc > 2 && !ParseCount(argv[2], size.SubTables)) ||
      size.Units > 65535) {
    std::fprintf(stderr, "usage: rebuild_bench [units (at most 65535)] [sub-tables]\n");
    return 2;
  }
  char pattern[] = "/tmp/rebuild-bench-XXXXXX";
  const char* root = ::mkdtemp(pattern);
  if (root == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  const bench::TRebuildResult engine = bench::RunEngineRebuild(MadeFolder(root, "engine"), size);
  const bench::TRebuildResult sqlite = bench::RunSqliteRebuild(MadeFolder(root, "sqlite"), size);
  std::filesystem::remove_all(root);
  std::printf("rebuild of %d units x %d sub-tables\n", size.Units, size.SubTables);
  std::printf("  engine %10.1f ms   check %llu\n", engine.Milliseconds, static_cast<unsigned long long>(engine.Check));
  std::printf("  sqlite %10.1f ms   check %llu\n", sqlite.Milliseconds, static_cast<unsigned long long>(sqlite.Check));
  std::printf("  ratio  %10.2f (engine / sqlite)%s\n", engine.Milliseconds / sqlite.Milliseconds,
              engine.Check == sqlite.Check ? "" : "   CHECKS DIFFER");
  return engine.Check == sqlite.Check ? 0 : 1;
}
