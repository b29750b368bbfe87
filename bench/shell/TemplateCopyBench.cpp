// template_copy_bench [rows]: the template copy of a new subsystem, from a generated
// subsystem holding `rows` rows in each template table (and as many dictionary items,
// 20,000 at most),
// against the same tables copied by plain SQLite "INSERT ... SELECT" between attached
// files. Prints both times and their ratio.
//
// The reference copies into tables of the destination's own definitions (the layer
// makes them, as the copy does: primary keys compared with the layer's collation), since
// the copy must keep those keys; it once copied into tables made by "CREATE TABLE ... AS
// SELECT", which keep none. The layer's identity triggers are dropped from the
// reference's tables and the source's numbers copied as they are: the reference pays
// nothing for numbering the rows, which the copy does. A table the catalogue does not
// define is still made by "CREATE TABLE ... AS SELECT". The tables are made before the
// clock starts, on both sides alike a matter of milliseconds. After both copies, every
// table's rows in the copy's database are compared with the reference's.

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <optional>
#include <string>
#include <vector>

#include "bench/CountArgument.h"
#include "bench/Elapsed.h"
#include "platform/access/AccessFile.h"
#include "platform/access/TADOConnection.h"
#include "platform/access/TADOQuery.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TParams.h"
#include "platform/files/WinPath.h"
#include "shell/databases/Ut_functions.h"
#include "shell/installation/ShellInstallation.h"
#include "shell/maintenance/TemplateCopy.h"

namespace {

namespace fs = std::filesystem;
using platform::access::TADOConnection;

const char* const kTemplateTables[] = {"STAN",  "STANV",       "CXTJ", "CXTJ_MASTER", "CXJG",  "CXJG_MASTER",
                                       "TBLIST", "ZHGS",       "ZHGS_MASTER", "XHK", "SBGS", "SBGS_MASTER",
                                       "TJLIST"};

// Rows in every template table of the subsystem, and as many dictionary items (20,000
// at most), 100 to a set as a real dictionary holds them: a set of a thousand picture
// items would want a table of 3,000 columns, more than any table can have (the
// subsystem's own set table could never have been made). All in one transaction.
void FillSubsystem(TADOConnection& db, int rows) {
  const int items = std::min(rows, 20000);
  const int sets = std::max(20, (items + 99) / 100);
  db.BeginTrans();
  for (int set = 0; set < sets; ++set) {
    char code[8];
    std::snprintf(code, sizeof code, "B%03d", set);
    db.Execute(std::string("INSERT INTO stan (fcode, fmode, ftype, flen, fname) VALUES ('") + code +
               "', '2', '" + (set % 2 ? "M" : "S") + "', 0, 's')");
  }
  const std::vector<uint8_t> blob(2000, 0x81);
  platform::TParams blobRow;
  blobRow.CreateParam(platform::ftString, "no", platform::ptInput);
  blobRow.CreateParam(platform::ftBlob, "bytes", platform::ptInput).SetValue(platform::Variant::FromBytes(blob));
  for (int i = 0; i < rows; ++i) {
    const std::string n = std::to_string(i);
    char item[8];
    std::snprintf(item, sizeof item, "B%03d%03d", i % sets, (i / sets) % 1000);
    if (i < items)
      db.Execute(std::string("INSERT INTO stan (fcode, fmode, ftype, flen, fname, AMemo) VALUES ('") + item +
                 "', '3', '" + "CNMI"[i % 4] + "', 10.2, 'item', 'memo')");
    db.Execute("INSERT INTO STANV (FDBF, FCODE, FNAME) VALUES ('B00', '" + n + "', 'v')");
    db.Execute("INSERT INTO CXTJ (FCXTJ_NAME, FNAME, COP, FLEN) VALUES ('q" + n + "', 'A', 1, 2)");
    db.Execute("INSERT INTO CXTJ_MASTER (FCXTJ_NAME, XH, FAUTONO) VALUES ('q" + n + "', 1, " + n + ")");
    db.Execute("INSERT INTO CXJG (FCXJG_NAME, FNAME, WIDTH) VALUES ('o" + n + "', 'A', 10)");
    db.Execute("INSERT INTO CXJG_MASTER (FCXJG_NAME, XH) VALUES ('o" + n + "', 1)");
    db.Execute("INSERT INTO ZHGS (FNO, FMODE, DNAME) VALUES (1, 'A', 'z')");
    db.Execute("INSERT INTO ZHGS_MASTER (FAUTONO, FXH, FZHGS_NAME) VALUES (" + n + ", 1, 'zm')");
    db.Execute("INSERT INTO XHK (FNO, FTYPE, FNAME) VALUES (" + n + ", 'A', 'x')");
    db.Execute("INSERT INTO SBGS (FNO, FMODE, DNAME) VALUES (2, 'B', 'b')");
    db.Execute("INSERT INTO SBGS_MASTER (FAUTONO, FXH, FSBGS_NAME) VALUES (" + n + ", 2, 'sm')");
    blobRow.ParamByName("no").SetAsString(n);
    db.Execute("INSERT INTO TBLIST (FNO, TBBS) VALUES (:no, :bytes)", &blobRow);
    db.Execute("INSERT INTO TJLIST (FNO, FTJBS) VALUES (:no, :bytes)", &blobRow);
  }
  db.CommitTrans();
}

// The reference's tables, of the definitions the copy makes them with.
void MakeReferenceTables(const std::string& destination) {
  TADOConnection db;
  if (!shell::OpenAccessConnection(&db, platform::LinuxPathToWin(destination), "", ""))
    throw std::runtime_error("cannot open the reference database");
  for (const char* table : kTemplateTables) shell::CreateTableIfAbsent(&db, table);
}

double PlainSqliteCopy(const std::string& source, const std::string& destination) {
  MakeReferenceTables(destination);
  // The layer's own opening, so that the file's collation is known; the copy itself is
  // SQLite's alone.
  sqlite3* db = platform::access::OpenAccessFile(destination, destination, platform::access::kBusyTimeoutMs);
  auto run = [&](const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
      const std::string message = error ? error : "?";
      sqlite3_free(error);
      throw std::runtime_error(message + ": " + sql);
    }
  };
  // Without the layer's identity triggers, the source's numbers are copied as they are.
  std::vector<std::string> triggers;
  sqlite3_stmt* named = nullptr;
  sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'trigger'", -1, &named, nullptr);
  while (sqlite3_step(named) == SQLITE_ROW) triggers.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(named, 0)));
  sqlite3_finalize(named);
  for (const std::string& trigger : triggers) run("DROP TRIGGER \"" + trigger + "\"");
  const auto start = std::chrono::steady_clock::now();
  run("ATTACH DATABASE '" + source + "' AS src");
  for (const char* table : kTemplateTables) {
    run(std::string("CREATE TABLE IF NOT EXISTS main.\"") + table + "\" AS SELECT * FROM src.\"" + table +
        "\" WHERE 0");
    run(std::string("INSERT INTO main.\"") + table + "\" SELECT * FROM src.\"" + table + "\"");
  }
  const double seconds = bench::SecondsSince(start);
  sqlite3_close(db);
  return seconds;
}

// The rows of every template table in the copy's database against the reference's:
// each table's rows, as sets of values, the same on both sides. Raises on a difference.
void CompareRows(const std::string& copied, const std::string& reference) {
  sqlite3* db = platform::access::OpenAccessFile(copied, copied, platform::access::kBusyTimeoutMs);
  auto count = [&](const std::string& sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
      const std::string message = sqlite3_errmsg(db);
      sqlite3_close(db);
      throw std::runtime_error(message + ": " + sql);
    }
    const int64_t rows = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : -1;
    sqlite3_finalize(statement);
    return rows;
  };
  count("ATTACH DATABASE '" + reference + "' AS plain");
  for (const char* table : kTemplateTables) {
    const std::string mine = std::string("main.\"") + table + "\"";
    const std::string theirs = std::string("plain.\"") + table + "\"";
    const int64_t rows = count("SELECT count(*) FROM " + mine);
    if (rows != count("SELECT count(*) FROM " + theirs) ||
        count("SELECT count(*) FROM (SELECT * FROM " + mine + " EXCEPT SELECT * FROM " + theirs + ")") != 0 ||
        count("SELECT count(*) FROM (SELECT * FROM " + theirs + " EXCEPT SELECT * FROM " + mine + ")") != 0) {
      sqlite3_close(db);
      throw std::runtime_error(std::string("the copy's rows of ") + table + " differ from the reference's");
    }
  }
  sqlite3_close(db);
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<int> given = argc > 1 ? bench::CountArgument(argv[1], 1, 100000000) : 1000;
  if (!given) {
    std::fprintf(stderr, "usage: template_copy_bench [rows >= 1]\n");
    return 2;
  }
  const int rows = *given;
  char pattern[] = "/tmp/template_copy_benchXXXXXX";
  if (mkdtemp(pattern) == nullptr) return 1;
  const fs::path root(pattern);
  try {
    fs::create_directories(root / "config");
    fs::create_directories(root / "data");
    std::ofstream(root / "config" / "Tovu2015.ini") << "[Login]\r\nSAPassword=Bench-Pass1\r\n";
    shell::ShellInstallation(platform::LinuxPathToWin(root.string())).Complete();
    const fs::path data = root / "data";
    fs::copy_file(data / "Template.mdb", data / "TOVU_DAT02.mdb");
    fs::copy_file(data / "Template.mdb", data / "plain.mdb");
    TADOConnection source;
    TADOConnection destination;
    if (!shell::OpenAccessConnection(&source, platform::LinuxPathToWin((data / "TOVU_DAT01.mdb").string()), "", "") ||
        !shell::OpenAccessConnection(&destination, platform::LinuxPathToWin((data / "TOVU_DAT02.mdb").string()), "",
                                     ""))
      throw std::runtime_error("cannot open the subsystem databases");
    FillSubsystem(source, rows);
    const auto start = std::chrono::steady_clock::now();
    shell::CopyTemplate(&source, &destination);
    const double copy = bench::SecondsSince(start);
    source.Close();
    destination.Close();
    const double plain = PlainSqliteCopy((data / "TOVU_DAT01.mdb").string(), (data / "plain.mdb").string());
    CompareRows((data / "TOVU_DAT02.mdb").string(), (data / "plain.mdb").string());
    std::printf("rows per table      %d (the same in both copies)\n", rows);
    std::printf("CopyTemplate        %.3f s\n", copy);
    std::printf("INSERT ... SELECT   %.3f s\n", plain);
    std::printf("ratio               %.1f\n", plain > 0 ? copy / plain : 0.0);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "template_copy_bench: %s\n", error.what());
    fs::remove_all(root);
    return 1;
  }
  fs::remove_all(root);
  return 0;
}
