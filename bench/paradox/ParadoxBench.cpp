// Paradox layer benchmark: N rows of a table laid out as STAN written through a live
// query and read back through the layer's own reader, beside SQLite inserting and
// reading the same rows; prints both times and their ratio (layer / SQLite).
//
// The two sides are measured on equal terms:
// - Each runs in a child process of its own. In one process the side run second
//   would reuse the heap the first one freed (tens of megabytes here) and skip the
//   first touch of those pages, which the first side paid for (some 20 microseconds
//   a page on the virtual machines the suite was measured on).
// - Both make their writes durable before the clock stops: the layer's close syncs
//   the table's three files, and SQLite commits with synchronous=FULL (the journal and
//   the database synced), as a program that keeps a user's backup must.
//
// Usage: paradox_bench [rows]   (default 20000)

#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string_view>

#include "bench/ChildRun.h"
#include "bench/paradox/ParadoxBenchRows.h"

int main(int argc, char** argv) {
  int rows = 20000;
  if (argc > 1) {
    const std::string_view text = argv[1];
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), rows);
    if (error != std::errc() || end != text.data() + text.size() || rows < 1 || rows > 9999999) {
      std::fprintf(stderr, "usage: paradox_bench [rows, 1 to 9999999]\n");
      return 2;
    }
  }
  namespace fs = std::filesystem;
  const fs::path folder = fs::temp_directory_path() / ("paradox_bench_" + std::to_string(::getpid()));
  fs::create_directories(folder / "paradox");
  paradoxbench::TTimes layer, sqlite;
  try {
    layer = bench::RunInChild<paradoxbench::TTimes>([&] { return paradoxbench::RunLayer((folder / "paradox").string(), rows); });
    sqlite = bench::RunInChild<paradoxbench::TTimes>([&] { return paradoxbench::RunSqlite((folder / "sqlite.db").string(), rows); });
  } catch (const std::exception& e) {
    std::fprintf(stderr, "paradox_bench: %s\n", e.what());
    fs::remove_all(folder);
    return 1;
  }
  fs::remove_all(folder);
  std::printf("%-34s %10s %10s %7s\n", "operation", "layer ms", "sqlite ms", "ratio");
  const auto line = [](const char* name, double a, double b) {
    std::printf("%-34s %10.1f %10.1f %7.2f\n", name, a * 1e3, b * 1e3, b > 0 ? a / b : 0.0);
  };
  line("write every row", layer.Write, sqlite.Write);
  line("read every row, every field", layer.Read, sqlite.Read);
  std::printf("rows: %d\n", rows);
  if (layer.Back.Rows != sqlite.Back.Rows || layer.Back.Bytes != sqlite.Back.Bytes) {
    std::printf("results differ between the sides (%lld/%lld rows, %lld/%lld bytes)\n",
                static_cast<long long>(layer.Back.Rows), static_cast<long long>(sqlite.Back.Rows),
                static_cast<long long>(layer.Back.Bytes), static_cast<long long>(sqlite.Back.Bytes));
    return 1;
  }
  return 0;
}
