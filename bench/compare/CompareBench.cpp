// compare_bench [UNITS]: the comparison tool's import of report set 6 of UNITS units
// (3,000 unless given) with 30 sub-tables each into the working file's Data6, in one
// transaction through the Access layer, beside the same rows inserted through the
// sqlite3 API in one transaction into a plain table of the same 99 columns; then the
// big tables of a year of UNITS units built and shown on their workbook, beside the
// same rows (one of 195 and one of 162 columns per unit) inserted through the sqlite3
// API in one transaction. Prints the times and their ratios, and whether the results
// agree: the imported rows with the rows the sqlite3 API inserted, and the cells shown
// on the workbook with the big tables' rows.
// Each side runs in a child process of its own (bench/ChildRun.h): run in one process,
// SQLite's side reused the heap the tool's side had freed and took no page fault, while
// the tool's side paid for the first touch of every page it used.
// SQLite's side opens its file for one thread at a time, as the Access layer opens the
// tool's files, so that neither pays for mutexes the other does not take.

#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bench/ChildRun.h"
#include "bench/CountArgument.h"
#include "bench/Elapsed.h"
#include "engine/base/EngineRelease.h"
#include "engine/sql/KORVELTb.h"
#include "engine/storage/TDataSession.h"
#include "platform/text/Gbk.h"
#include "platform/files/WinPath.h"
#include "platform/dataset/TField.h"
#include "stats/DataTableRebuild.h"
#include "stats/StatsInstallation.h"
#include "stats/TmainData.h"
#include "stats/ZbTable.h"
#include "platform/access/SqlQuoting.h"
#include "platform/access/TADOQuery.h"
#include "tools/common/CDataOperate.h"
#include "tools/compare/BigTableBuilder.h"
#include "tools/compare/BigTableWorkbook.h"
#include "tools/compare/CGlobalVariant.h"
#include "tools/compare/YearData.h"
#include "tools/cover_register/BigTableSchema.h"
#include "tools/cover_register/ToolsInstallation.h"

namespace {

using platform::Gbk;
using tools::cover_register::BigTableKind;
using tools::cover_register::BigTableName;
using tools::cover_register::kBigTableFirstCounter;

// The timed steps are kept out of line so that a profile can be limited to one of them.

constexpr int kSubTables = 30;

// The stored text of a sub-table: 10 rows of 15 cells, some empty, with a remark.
std::string TableText(int unit, int table) {
  std::string text;
  for (int row = 0; row < 10; ++row) {
    for (int col = 0; col < 15; ++col) {
      const int value = (unit * 31 + table * 17 + row * 7 + col) % 97;
      if (col) text += ",";
      if (value % 5) text += std::to_string(value);
    }
    text += ";";
  }
  return text + std::string("\xFF\xFE", 2) + Gbk("说明");
}

struct UnitRow {
  int number;
  std::string name;
  std::vector<std::string> tables;  // 表1 to 表30
};

std::vector<UnitRow> Units(int count) {
  std::vector<UnitRow> units;
  for (int unit = 1; unit <= count; ++unit) {
    UnitRow row{unit, Gbk("单位") + std::to_string(unit), {}};
    for (int table = 1; table <= kSubTables; ++table) row.tables.push_back(TableText(unit, table));
    units.push_back(std::move(row));
  }
  return units;
}

// The statistics program's set 6 with the units, made at release 3.24 as it makes it.
void MakeStatisticsSet(const std::string& exeDir, const std::vector<UnitRow>& units) {
  korvel::SetEngineRelease(korvel::EngineRelease::R324);
  korvel::InitializeEngine();
  stats::StatsInstallation(exeDir).Complete();
  korvel::FinalizeEngine();
  korvel::InitializeKORVELTb();
  {
    stats::TmainData main(exeDir, 3);
    const std::string folder = exeDir + "data\\6\\";
    for (korvel::TKORVELTable* table : {&main.zb, &main.data, &main.tmp}) {
      table->Close();
      table->SetDatabaseName(folder);
    }
    stats::CreateZbTable(main.zb, exeDir, "6");
    for (int table = 1; table <= kSubTables; ++table) {
      main.zb.Append();
      main.zb.FieldByName(Gbk("编号"))->SetAsInteger(table);
      main.zb.FieldByName(Gbk("表名"))->SetAsString(Gbk("子表") + std::to_string(table));
      main.zb.FieldByName(Gbk("表行数"))->SetAsInteger(10);
      main.zb.FieldByName(Gbk("表栏数"))->SetAsInteger(15);
      main.zb.FieldByName(Gbk("附表栏数"))->SetAsInteger(2);
      main.zb.Post();
    }
    stats::DataTableRebuild(folder, main.zb, main.data, main.tmp).Run();
    for (const UnitRow& unit : units) {
      main.data.Append();
      main.data.FieldByName(Gbk("编号"))->SetAsInteger(unit.number);
      main.data.FieldByName(Gbk("单位"))->SetAsString(unit.name);
      for (int table = 1; table <= kSubTables; ++table) {
        const std::string n = std::to_string(table);
        main.data.FieldByName(Gbk("表") + n)->SetAsString(unit.tables[static_cast<size_t>(table - 1)]);
        main.data.FieldByName(Gbk("附表") + n)->SetAsString("1,2");
        main.data.FieldByName(Gbk("表") + n + Gbk("标志"))->SetAsInteger(3);
      }
      main.data.Post();
    }
  }
  korvel::FinalizeKORVELTb();
  korvel::SetEngineRelease(korvel::EngineRelease::R312);
}

[[gnu::noinline]] double ThroughTheTool(const std::string& exeDir) {
  korvel::InitializeKORVELTb();
  tools::compare::CGlobalVariant global(exeDir);
  tools::compare::YearData years(exeDir, [&] { return global.GetSharedConnection(); });
  const auto start = std::chrono::steady_clock::now();
  const bool imported = years.ImportSet("2012", exeDir + "data\\", "6");
  const double seconds = bench::SecondsSince(start);
  korvel::FinalizeKORVELTb();
  if (!imported) std::printf("the import failed\n");
  return seconds;
}

// The rows of a statement, each as its columns' bytes, a null told from an empty text.
std::vector<std::string> RowBytes(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* statement = nullptr;
  std::vector<std::string> rows;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
    while (sqlite3_step(statement) == SQLITE_ROW) {
      std::string row;
      for (int i = 0; i < sqlite3_column_count(statement); ++i) {
        if (sqlite3_column_type(statement, i) == SQLITE_NULL) {
          row += "<null>|";
          continue;
        }
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement, i));
        row.append(bytes ? bytes : "", static_cast<size_t>(sqlite3_column_bytes(statement, i)));
        row += "|";
      }
      rows.push_back(std::move(row));
    }
  }
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return rows;
}

// Whether the working file's imported year holds the units the sqlite3 API inserted
// (beside the statistics set's own summary unit 0).
bool ImportAgrees(const std::filesystem::path& folder) {
  std::string tool = Gbk("SELECT 套表编号, 套表名称, 编号, 单位"), plain = "SELECT setno, setname, no, name";
  for (int table = 1; table <= kSubTables; ++table) {
    const std::string n = std::to_string(table);
    tool += ", " + Gbk("表") + n + ", " + Gbk("附表") + n + ", " + Gbk("表") + n + Gbk("标志");
    plain += ", t" + n + ", a" + n + ", m" + n;
  }
  const std::vector<std::string> imported = RowBytes(
      (folder / "data" / "vkq.dat").string(), tool + Gbk(" FROM Data6 WHERE 统计年度 COLLATE BINARY = '2012' AND 编号 > 0 ORDER BY 编号"));
  return !imported.empty() && imported == RowBytes((folder / "plain.db").string(), plain + " FROM D ORDER BY no");
}

[[gnu::noinline]] double ThroughSqlite(const std::string& path, const std::vector<UnitRow>& units) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  std::string create = "Create Table D (id Integer Primary Key, year Text, setno Text, setname Text, no Integer, "
                       "name Text";
  std::string insert = "Insert Into D Values (NULL, ?, ?, ?, ?, ?";
  for (int table = 1; table <= kSubTables; ++table) {
    const std::string n = std::to_string(table);
    create += ", t" + n + " Text, a" + n + " Text, m" + n + " Integer";
    insert += ", ?, ?, ?";
  }
  sqlite3_exec(db, (create + ", reporter Text, phone Text, chosen Integer)").c_str(), nullptr, nullptr, nullptr);
  const auto start = std::chrono::steady_clock::now();
  sqlite3_stmt* statement = nullptr;
  sqlite3_prepare_v2(db, (insert + ", ?, ?, ?)").c_str(), -1, &statement, nullptr);
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  const std::string setName = Gbk("中央党群(6.中央离退休表)");
  for (const UnitRow& unit : units) {
    sqlite3_bind_text(statement, 1, "2012", -1, SQLITE_STATIC);
    sqlite3_bind_text(statement, 2, "6", -1, SQLITE_STATIC);
    sqlite3_bind_text(statement, 3, setName.c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_int(statement, 4, unit.number);
    sqlite3_bind_text(statement, 5, unit.name.c_str(), -1, SQLITE_STATIC);
    for (int table = 1; table <= kSubTables; ++table) {
      const std::string& text = unit.tables[static_cast<size_t>(table - 1)];
      sqlite3_bind_blob(statement, 3 + 3 * table, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
      sqlite3_bind_text(statement, 4 + 3 * table, "1,2", -1, SQLITE_STATIC);
      sqlite3_bind_int(statement, 5 + 3 * table, 3);
    }
    sqlite3_step(statement);
    sqlite3_reset(statement);
  }
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_finalize(statement);
  const double seconds = bench::SecondsSince(start);
  sqlite3_close(db);
  return seconds;
}

// `rows` rows of `cells` cells each, the values numbered from `seed`.
std::string FittingText(int rows, int cells, int seed) {
  std::string text;
  for (int row = 0; row < rows; ++row) {
    for (int cell = 0; cell < cells; ++cell) text += (cell ? "," : "") + std::to_string((seed + row * cells + cell) % 50);
    text += ";";
  }
  return text;
}

// Year 2013 of Data6 with the units, each sub-table text as large as its big table takes.
void MakeBigTableYear(platform::access::TADOConnection* connection, int count) {
  connection->BeginTrans();
  for (int unit = 1; unit <= count; ++unit) {
    const auto quoted = [](const std::string& text) { return platform::access::QuoteText(text); };
    tools::CDataOperate::ExecuteSql(
        connection, Gbk("Insert Into Data6 (统计年度, 编号, 单位, 表1, 表3, 表4, 表5, 表6, 表7, 附表1) Values ('2013', ") +
                        std::to_string(unit) + ", " + quoted(Gbk("单位") + std::to_string(unit)) + ", " +
                        quoted(FittingText(4, 6, unit)) + ", " + quoted(FittingText(11, 15, unit)) + ", " +
                        quoted(FittingText(11, 15, unit + 1)) + ", " + quoted(FittingText(11, 15, unit + 2)) + ", " +
                        quoted(FittingText(10, 15, unit)) + ", " + quoted(FittingText(9, 13, unit)) + ", '3,1,')");
  }
  connection->CommitTrans();
}

// Whether every row of the big tables shows on its sheet, from row 4 on in the order
// the builder shows them: each counter that holds a value as that number, the others
// empty.
bool CellsAgree(platform::access::TADOConnection* connection, const tools::compare::F1Workbook& book) {
  for (BigTableKind kind : {BigTableKind::LX, BigTableKind::TX}) {
    const int sheet = kind == BigTableKind::LX ? 1 : 2;
    platform::access::TADOQuery rows;
    rows.SetConnection(connection);
    rows.SQL().Add("Select * From " + BigTableName(kind) + Gbk(" Where 统计年度='2013' Order By 中央地方, 单位序号"));
    rows.Open();
    int row = 4;
    for (rows.First(); !rows.Eof(); rows.Next(), ++row) {
      if (book.TextSRC(sheet, row, 2) != rows.Fields(4)->AsString()) return false;
      for (int position = kBigTableFirstCounter; position < rows.FieldCount(); ++position) {
        const platform::TField* field = rows.Fields(position);
        const std::string shown = book.TextSRC(sheet, row, position - 2);
        if (shown != (field->IsNull() ? std::string() : field->AsString())) return false;
      }
    }
    if (row == 4 || book.CellSRC(sheet, row, 3)) return false;
  }
  return true;
}

// The big tables' time on the tool's side, and whether the cells shown agree with the rows.
struct BigTablesBuilt {
  double seconds;
  bool agrees;
};

[[gnu::noinline]] BigTablesBuilt BigTablesThroughTheTool(const std::string& exeDir, int count) {
  korvel::InitializeKORVELTb();
  tools::compare::CGlobalVariant global(exeDir);
  MakeBigTableYear(global.GetSharedConnection(), count);
  tools::compare::F1Workbook book;
  book.SetBook(tools::compare::BigTableWorkbook());
  tools::compare::BigTableBuilder builder(global.GetSharedConnection(), "2013");
  const auto start = std::chrono::steady_clock::now();
  const bool built = builder.Run(book);
  const double seconds = bench::SecondsSince(start);
  const bool agrees = built && CellsAgree(global.GetSharedConnection(), book);
  korvel::FinalizeKORVELTb();
  if (!built) std::printf("the big tables failed\n");
  return {seconds, agrees};
}

[[gnu::noinline]] double BigTablesThroughSqlite(const std::string& path, int count) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  sqlite3_stmt* statements[2] = {nullptr, nullptr};
  const int widths[2] = {195, 162};
  for (int t = 0; t < 2; ++t) {
    std::string create = "Create Table B" + std::to_string(t) + " (g Text, y Text, s Text, n Integer, u Text";
    std::string insert = "Insert Into B" + std::to_string(t) + " Values (?, ?, ?, ?, ?";
    for (int c = 5; c < widths[t]; ++c) {
      create += ", c" + std::to_string(c) + " Integer";
      insert += ", ?";
    }
    sqlite3_exec(db, (create + ")").c_str(), nullptr, nullptr, nullptr);
    sqlite3_exec(db, ("Create Index B" + std::to_string(t) + "g On B" + std::to_string(t) + " (g)").c_str(), nullptr,
                 nullptr, nullptr);
    sqlite3_prepare_v2(db, (insert + ")").c_str(), -1, &statements[t], nullptr);
  }
  const auto start = std::chrono::steady_clock::now();
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  for (int unit = 1; unit <= count; ++unit) {
    const std::string guid = tools::CDataOperate::NewGuidString(), name = Gbk("单位") + std::to_string(unit);
    for (int t = 0; t < 2; ++t) {
      sqlite3_stmt* statement = statements[t];
      sqlite3_bind_text(statement, 1, guid.c_str(), -1, SQLITE_STATIC);
      sqlite3_bind_text(statement, 2, "2013", -1, SQLITE_STATIC);
      sqlite3_bind_text(statement, 3, "6", -1, SQLITE_STATIC);
      sqlite3_bind_int(statement, 4, unit);
      sqlite3_bind_text(statement, 5, name.c_str(), -1, SQLITE_STATIC);
      for (int c = 5; c < widths[t]; ++c) sqlite3_bind_int(statement, c + 1, (unit + c) % 50);
      sqlite3_step(statement);
      sqlite3_reset(statement);
    }
  }
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  const double seconds = bench::SecondsSince(start);
  for (sqlite3_stmt* statement : statements) sqlite3_finalize(statement);
  sqlite3_close(db);
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<int> given = argc > 1 ? bench::CountArgument(argv[1], 1, 65535) : 3000;
  if (!given) {
    std::fprintf(stderr, "usage: compare_bench [units, 1 to 65535]\n");
    return 2;
  }
  const int count = *given;
  // A folder of this run's own: two runs at once must not share their files.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("compare_bench." + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::string exeDir = platform::LinuxPathToWin(folder.string()) + "\\";
  // The set-up and the checks run in children too, so that every side forks from the
  // same small parent: a child writing into heap the parent had used copies its pages
  // first, which made SQLite's side two to four times slower when the parent had made
  // the statistics set itself.
  bench::RunInChild<bool>([&] {
    MakeStatisticsSet(exeDir, Units(count));
    tools::cover_register::ToolsInstallation(exeDir).Complete();
    return true;
  });
  const double tool = bench::RunInChild<double>([&] { return ThroughTheTool(exeDir); });
  const double sqlite = bench::RunInChild<double>([&] {
    const std::vector<UnitRow> units = Units(count);
    return ThroughSqlite((folder / "plain.db").string(), units);
  });
  const bool rowsAgree = bench::RunInChild<bool>([&] { return ImportAgrees(folder); });
  std::printf("set 6, %d units x %d sub-tables: tool %.3f s, sqlite3 %.3f s, ratio %.1f, rows %s\n", count,
              kSubTables, tool, sqlite, sqlite > 0 ? tool / sqlite : 0.0, rowsAgree ? "agree" : "DIFFER");
  const BigTablesBuilt big = bench::RunInChild<BigTablesBuilt>([&] { return BigTablesThroughTheTool(exeDir, count); });
  const double bigSqlite =
      bench::RunInChild<double>([&] { return BigTablesThroughSqlite((folder / "big.db").string(), count); });
  std::printf("big tables, %d units built and shown: tool %.3f s, sqlite3 %.3f s, ratio %.1f, cells %s\n", count,
              big.seconds, bigSqlite, bigSqlite > 0 ? big.seconds / bigSqlite : 0.0, big.agrees ? "agree" : "DIFFER");
  std::filesystem::remove_all(folder);
  return 0;
}
