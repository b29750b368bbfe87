// tools_bench [ROWS] [EDITS]: a register of ROWS rows (5,000 unless given) fetched into
// the client dataset, sorted by 姓名 and 序号, filtered, and EDITS edits (1,000) posted
// and written back by key; beside it the same work through the sqlite3 API on a copy
// of the same rows in a plain table. Prints both times and their ratio.
// The sqlite3 side reads each sorted row's values into a row it keeps, as the client
// dataset must hold them; it once stepped over the rows without reading a value, which
// no client of the register could do (side by side at 5,000 rows that reference gave
// ratios of 14.9-16.1 where this one gave 12.2-13.5).
// Its plain table has the register's 17 columns (自动编号, 序号 and the 15 texts, 12 of
// them left null as in the register), and it keeps all 17 values of each row, as the
// client dataset holds every column; it once had only the five columns the rows fill.
// Side by side at 5,000 rows, by instructions that reference took 36.6 M and this one
// 76.0 M (the tool 269 M: 7.4 against 3.5 times); by processor time sampled on a loaded
// machine, 71-80 samples against 123-183 (the tool 950-1,250).
// Each run works in a folder of its own, so that two runs at once do not meet.
// Each side runs in a child process of its own (bench/ChildRun.h): run in one process,
// SQLite's side reused the heap the tool's side had freed and took no page fault.
// SQLite's side opens its file for one thread at a time, as the Access layer opens the
// working file, so that neither pays for mutexes the other does not take.

#include <sqlite3.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/ChildRun.h"
#include "bench/CountArgument.h"
#include "bench/Elapsed.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TParams.h"
#include "platform/files/WinPath.h"
#include "platform/text/Gbk.h"
#include "tools/common/CDataOperate.h"
#include "tools/common/CGlobalVariant.h"
#include "tools/cover_register/RegisterLogic.h"
#include "tools/cover_register/ToolsInstallation.h"

namespace {

using platform::Gbk;

std::string Name(int i, int rows) { return Gbk("姓名") + std::to_string((i * 7919) % rows); }
std::string Birth(int i) { return std::to_string(19200101 + i % 300); }

// The rows in the working file, through the Access layer.
void FillWorkingFile(const std::string& exeDir, int rows) {
  tools::CGlobalVariant global(exeDir);
  platform::access::TADOConnection* connection = global.GetSharedConnection();
  connection->BeginTrans();
  platform::TParams params;
  for (const char* name : {"a", "b", "c", "d", "e"}) params.CreateParam(platform::ftString, name, platform::ptInput);
  for (int i = 1; i <= rows; ++i) {
    params.ParamByName("a").SetAsInteger(i);
    params.ParamByName("b").SetAsInteger(i);
    params.ParamByName("c").SetAsString(Name(i, rows));
    params.ParamByName("d").SetAsString(Birth(i));
    params.ParamByName("e").SetAsString(Gbk("男"));
    connection->Execute(Gbk("Insert Into 离休省级干部登记表 (自动编号, 序号, 姓名, 出生年月, 性别) Values (:a, :b, :c, :d, :e)"),
                        &params);
  }
  connection->CommitTrans();
}

// The register's text columns, as the plain table names them (t0 … t14).
constexpr int kTexts = 15;
// Where the rows' three texts stand among them: 姓名, 出生年月 and 性别.
constexpr int kName = 3, kBirth = 5, kSex = 4;

// The same rows in a plain SQLite table of the register's columns.
void FillPlain(const std::string& path, int rows) {
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  std::string create = "Create Table R (id Integer Primary Key, no Integer";
  for (int i = 0; i < kTexts; ++i) create += ", t" + std::to_string(i) + " Text";
  sqlite3_exec(db, (create + ")").c_str(), nullptr, nullptr, nullptr);
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  const std::string text = "Insert Into R (id, no, t" + std::to_string(kName) + ", t" + std::to_string(kBirth) +
                           ", t" + std::to_string(kSex) + ") Values (?, ?, ?, ?, ?)";
  sqlite3_prepare_v2(db, text.c_str(), -1, &insert, nullptr);
  const std::string male = Gbk("男");
  for (int i = 1; i <= rows; ++i) {
    const std::string name = Name(i, rows), birth = Birth(i);
    sqlite3_bind_int(insert, 1, i);
    sqlite3_bind_int(insert, 2, i);
    sqlite3_bind_text(insert, 3, name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 4, birth.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 5, male.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(insert);
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

// Kept out of line (as is ThroughSqlite) so that a profile shows each side on its own.
[[gnu::noinline]] double ThroughTheTool(const std::string& exeDir, int edits) {
  const auto start = std::chrono::steady_clock::now();
  tools::CGlobalVariant global(exeDir);
  using tools::cover_register::RegisterLogic;
  RegisterLogic logic(tools::cover_register::RegisterKind::LX, [&] { return global.GetSharedConnection(); },
                      [] { return RegisterLogic::CoverUnit{}; });
  logic.ReloadRecords();
  logic.TitleClick(Gbk("姓名"));
  platform::TClientDataSet& data = logic.DataSet();
  data.SetFilterText(Gbk("出生年月 >= '19200201'"));
  data.SetFiltered(true);
  const int shown = data.RecordCount();
  data.SetFiltered(false);
  data.AfterPost = nullptr;  // the edits are written back together below
  data.First();
  for (int i = 0; i < edits && !data.Eof(); ++i, data.Next()) {
    data.Edit();
    data.FieldByName(Gbk("性别"))->SetAsString(Gbk("女"));
    data.Post();
  }
  data.ApplyUpdates(0);
  std::printf("tool:   %d rows shown by the filter\n", shown);
  return bench::SecondsSince(start);
}

[[gnu::noinline]] double ThroughSqlite(const std::string& path, int edits) {
  const auto start = std::chrono::steady_clock::now();
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  const std::string select = "Select * From R Order By t" + std::to_string(kName) + ", no";
  sqlite3_stmt* statement = nullptr;
  sqlite3_prepare_v2(db, select.c_str(), -1, &statement, nullptr);
  // A row keeps its 15 texts one after the other, with where each ends (a null one is
  // empty, as the old five-column reference kept it): every value held, in little room.
  struct Row {
    int id, no;
    std::string texts;
    std::array<uint16_t, kTexts> ends;
  };
  std::vector<Row> kept;
  while (sqlite3_step(statement) == SQLITE_ROW) {
    Row& row = kept.emplace_back();
    row.id = sqlite3_column_int(statement, 0);
    row.no = sqlite3_column_int(statement, 1);
    for (int i = 0; i < kTexts; ++i) {
      const auto* at = reinterpret_cast<const char*>(sqlite3_column_text(statement, 2 + i));
      if (at) row.texts.append(at, static_cast<size_t>(sqlite3_column_bytes(statement, 2 + i)));
      row.ends[static_cast<size_t>(i)] = static_cast<uint16_t>(row.texts.size());
    }
  }
  sqlite3_finalize(statement);
  const int rows = static_cast<int>(kept.size());
  const std::string filter = "Select Count(*) From R Where t" + std::to_string(kBirth) + " >= '19200201'";
  sqlite3_prepare_v2(db, filter.c_str(), -1, &statement, nullptr);
  sqlite3_step(statement);
  std::printf("sqlite: %d rows shown by the filter\n", sqlite3_column_int(statement, 0));
  sqlite3_finalize(statement);
  const std::string update = "Update R Set t" + std::to_string(kSex) + "=? Where id=?";
  sqlite3_prepare_v2(db, update.c_str(), -1, &statement, nullptr);
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  for (int i = 1; i <= edits && i <= rows; ++i) {
    sqlite3_bind_text(statement, 1, Gbk("女").c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(statement, 2, i);
    sqlite3_step(statement);
    sqlite3_reset(statement);
  }
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return bench::SecondsSince(start);
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<int> givenRows = argc > 1 ? bench::CountArgument(argv[1], 1, 10000000) : 5000;
  const std::optional<int> givenEdits = argc > 2 ? bench::CountArgument(argv[2], 0, 10000000) : 1000;
  if (!givenRows || !givenEdits) {
    std::fprintf(stderr, "usage: tools_bench [rows >= 1 [edits >= 0]]\n");
    return 2;
  }
  const int rows = *givenRows, edits = *givenEdits;
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("tools_bench-" + std::to_string(getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::string exeDir = platform::LinuxPathToWin(folder.string()) + "\\";
  tools::cover_register::ToolsInstallation(exeDir).Complete();
  // Filled in a child too, so that both sides fork from the same small parent (a child
  // writing into heap the parent had used copies its pages first).
  bench::RunInChild<bool>([&] {
    FillWorkingFile(exeDir, rows);
    FillPlain((folder / "plain.db").string(), rows);
    return true;
  });
  const double tool = bench::RunInChild<double>([&] { return ThroughTheTool(exeDir, edits); });
  const double sqlite = bench::RunInChild<double>([&] { return ThroughSqlite((folder / "plain.db").string(), edits); });
  std::printf("%d rows, %d edits: tool %.3f s, sqlite3 %.3f s, ratio %.1f\n", rows, edits, tool, sqlite,
              sqlite > 0 ? tool / sqlite : 0.0);
  std::filesystem::remove_all(folder);
  return 0;
}
