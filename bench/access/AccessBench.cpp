// Access layer benchmark: walk, append, edit and keyed select of N rows through
// TADOQuery and through bare SQLite statements on the same schema, printed as
// microseconds per operation on both sides and their ratio (layer / SQLite).
//
// The walk's SQLite side reads each text's bytes (sqlite3_column_text) before its
// size, as the layer's side reads every text it sums the size of; it once asked for
// the sizes alone, which never reads the values at all.
//
// Usage: access_bench [rows]   (default 20000)

#include <cstdio>
#include <filesystem>
#include <optional>

#include <unistd.h>

#include "bench/CountArgument.h"
#include "bench/access/AccessBenchWorkloads.h"
#include "platform/access/AccessFile.h"
#include "platform/access/TADOConnection.h"
#include "platform/files/WinPath.h"

namespace {

std::string MakeDatabase(const std::filesystem::path& path) {
  const std::string win = platform::LinuxPathToWin(path.string());
  platform::access::CreateAccessDatabase(win);
  platform::access::TADOConnection connection;
  connection.SetConnectionString("Data Source=" + win);
  connection.Execute(accessbench::kCreateTable);
  return path.string();
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<int> givenRows = argc > 1 ? bench::CountArgument(argv[1], 10, 100000000) : 20000;
  if (!givenRows) {
    std::fprintf(stderr, "usage: access_bench [rows >= 10]\n");
    return 2;
  }
  const int rows = *givenRows;
  namespace fs = std::filesystem;
  const fs::path folder = fs::temp_directory_path() / ("access_bench_" + std::to_string(::getpid()));
  fs::create_directories(folder);
  accessbench::TTimes layer, sqlite;
  try {
    layer = accessbench::RunLayer(MakeDatabase(folder / "layer.mdb"), rows);
    sqlite = accessbench::RunSqlite(MakeDatabase(folder / "sqlite.mdb"), rows);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "access_bench: %s\n", e.what());
    fs::remove_all(folder);
    return 1;
  }
  fs::remove_all(folder);
  std::printf("%-36s %12s %12s %7s\n", "operation", "layer us/op", "sqlite us/op", "ratio");
  const auto line = [rows](const char* name, double a, double b) {
    const double ua = a * 1e6 / rows, ub = b * 1e6 / rows;
    std::printf("%-36s %12.2f %12.2f %7.2f\n", name, ua, ub, ub > 0 ? ua / ub : 0.0);
  };
  line("append (one transaction)", layer.Append, sqlite.Append);
  line("walk, reading every field", layer.Walk, sqlite.Walk);
  line("edit one field (one transaction)", layer.Edit, sqlite.Edit);
  line("keyed select, bound parameter", layer.Keyed, sqlite.Keyed);
  std::printf("rows: %d\n", rows);
  if (layer.ReadSum != sqlite.ReadSum) {
    std::printf("results differ between the sides\n");
    return 1;
  }
  return 0;
}
