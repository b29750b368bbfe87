#include "platform/access/AccessFile.h"

#include <sqlite3.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/access/AccessError.h"
#include "platform/access/JetFunctions.h"
#include "platform/access/JetIdentity.h"
#include "platform/access/SqliteStatement.h"
#include "platform/files/WinPath.h"

namespace platform::access {
namespace {

constexpr char kSqliteMagic[] = "SQLite format 3";  // and a zero: 16 bytes
constexpr std::size_t kHeaderSize = 100;

std::string Quoted(std::string_view name) { return "'" + std::string(name) + "'"; }

// Raises the refusal of the file `shownName`: "The file '<name>' <reason>", the reason
// also being the fault's detail.
[[noreturn]] void RefuseFile(FaultKind kind, std::string_view shownName, const std::string& reason) {
  LayerFault fault;
  fault.kind = kind;
  fault.file = shownName;
  fault.detail = reason;
  RaiseAccessFault(std::move(fault), "The file " + Quoted(shownName) + " " + reason);
}

// The fault of a failure met while the file was opened, named after the file.
[[noreturn]] void RefuseOpened(const LayerFault& met, std::string_view shownName, const std::string& reason) {
  LayerFault fault = met;
  fault.file = shownName;
  fault.detail = reason;
  RaiseAccessFault(std::move(fault), "The file " + Quoted(shownName) + " " + reason);
}

LayerFault MetFault(const std::exception& error) {
  LayerFault fault = FaultOf(error);
  // What a page could not be read for is a file this suite cannot use.
  if (fault.kind == FaultKind::Unknown) fault.kind = FaultKind::NotSuiteFile;
  return fault;
}

uint32_t BigEndian(const unsigned char* at, int bytes) {
  uint32_t value = 0;
  for (int i = 0; i < bytes; ++i) value = value << 8 | at[i];
  return value;
}

// A connection and its kept statements are used by one thread at a time (the
// connection object is no more shared than they are), so SQLite need not take its
// connection lock around every call.
constexpr int kOneThreadAtATime = SQLITE_OPEN_NOMUTEX;

// Windows Access files start with 00 01 00 00 and the engine's name.
bool HasJetSignature(const unsigned char* header, std::size_t size) {
  if (size < 19 || std::memcmp(header, "\x00\x01\x00\x00", 4) != 0) return false;
  const char* name = reinterpret_cast<const char*>(header + 4);
  return std::memcmp(name, "Standard Jet DB", 15) == 0 || std::memcmp(name, "Standard ACE DB", 15) == 0;
}

void ApplySettings(sqlite3* db, std::string_view shownName, int busyTimeoutMs) {
  sqlite3_busy_timeout(db, busyTimeoutMs);
  RegisterJetFunctions(db);
  // Reading the schema here finds a damaged file before any program's statement does.
  for (const char* sql : {"PRAGMA journal_mode=DELETE", "SELECT count(*) FROM sqlite_master"}) {
    try {
      SqliteStatement statement(db, sql, "");
      while (statement.Step()) {
      }
    } catch (const std::exception& e) {
      RefuseOpened(MetFault(e), shownName, std::string("cannot be used as an Access database: ") + e.what());
    }
  }
}

// A file from elsewhere is read through its tables alone: a view or a virtual table
// would run whatever query or module the file names whenever a program reads it (a
// view may be an endless recursive query). Triggers never run on a read-only file,
// and the layer's own files hold some (the identity counters'), so they may stay.
void RefuseForeignSchema(sqlite3* db, std::string_view shownName) {
  SqliteStatement statement(db,
                            "SELECT name FROM sqlite_master WHERE type NOT IN ('table', 'index', 'trigger') OR "
                            "(type = 'table' AND upper(substr(ltrim(sql), 1, 14)) = 'CREATE VIRTUAL')",
                            "");
  if (statement.Step())
    RefuseFile(FaultKind::NotSuiteFile, shownName,
               "cannot be used as an Access database: " + statement.ColumnBytes(0) + " is not a table.");
}

// The work a file from elsewhere may cost its reader: counted in SQLite's virtual
// machine steps over the connection's life, a floor and a share for every byte of the
// file, far above what reading every table a few times takes. A statement past it is
// interrupted and fails.
constexpr int kBudgetTick = 10000;  // steps between two looks at the budget
constexpr int64_t kBudgetFloorSteps = 100'000'000;
constexpr int64_t kBudgetStepsPerByte = 1000;

struct ReadBudget {
  int64_t ticksLeft;
};

int SpendReadBudget(void* budget) { return --static_cast<ReadBudget*>(budget)->ticksLeft < 0 ? 1 : 0; }

void FreeReadBudget(void* budget) { delete static_cast<ReadBudget*>(budget); }

void NoValue(sqlite3_context* context, int, sqlite3_value**) { sqlite3_result_null(context); }

// The budget lives as long as the connection: SQLite frees it through the destructor
// of a function registered with it when the connection closes.
void BoundForeignReads(sqlite3* db, uint64_t fileBytes) {
  auto* budget = new ReadBudget{(kBudgetFloorSteps + kBudgetStepsPerByte * static_cast<int64_t>(fileBytes)) / kBudgetTick};
  if (sqlite3_create_function_v2(db, "suite_foreign_read_budget", 0, SQLITE_UTF8, budget, NoValue, nullptr, nullptr,
                                 FreeReadBudget) != SQLITE_OK)
    RaiseAccessError("The read budget of a foreign file cannot be set");
  sqlite3_progress_handler(db, kBudgetTick, SpendReadBudget, budget);
}

}  // namespace

void CheckAccessFile(const std::string& linuxPath, std::string_view shownName) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(linuxPath, error))
    RaiseAccessFault({FaultKind::FileMissing, std::string(shownName), {}, {}, {}, 0, "Could not find file."},
                     "Could not find file " + Quoted(shownName) + ".");
  const auto size = std::filesystem::file_size(linuxPath, error);
  std::array<unsigned char, kHeaderSize> header{};
  std::ifstream in(linuxPath, std::ios::binary);
  in.read(reinterpret_cast<char*>(header.data()), header.size());
  const auto got = static_cast<std::size_t>(in.gcount());
  if (!in.good() && !in.eof()) RefuseFile(FaultKind::Unreadable, shownName, "cannot be read.");
  if (size == 0) RefuseFile(FaultKind::NotSuiteFile, shownName, "is empty: it is not an Access database.");
  if (HasJetSignature(header.data(), got))
    RefuseFile(FaultKind::WindowsDatabase, shownName, "is a Windows Access database, which this suite does not read or write.");
  if (got < kHeaderSize || std::memcmp(header.data(), kSqliteMagic, sizeof kSqliteMagic) != 0)
    RefuseFile(FaultKind::NotSuiteFile, shownName, "is not an Access database of this suite.");
  uint32_t pageSize = BigEndian(header.data() + 16, 2);
  if (pageSize == 1) pageSize = 65536;
  const uint32_t pageCount = BigEndian(header.data() + 28, 4);
  const bool countValid = BigEndian(header.data() + 24, 4) == BigEndian(header.data() + 92, 4);
  if (pageSize < 512 || size % pageSize != 0 || (countValid && size < uint64_t{pageCount} * pageSize))
    RefuseFile(FaultKind::Damaged, shownName, "is damaged: it is shorter than its database says.");
}

sqlite3* OpenAccessFile(const std::string& linuxPath, std::string_view shownName, int busyTimeoutMs) {
  CheckAccessFile(linuxPath, shownName);
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(linuxPath.c_str(), &db, SQLITE_OPEN_READWRITE | kOneThreadAtATime, nullptr);
  if (rc != SQLITE_OK) {
    const LayerFault met = SqliteFault(db, rc);
    const std::string reason = SqliteReason(db, rc);
    sqlite3_close(db);
    RefuseOpened(met, shownName, "cannot be opened: " + reason);
  }
  try {
    ApplySettings(db, shownName, busyTimeoutMs);
  } catch (...) {
    sqlite3_close(db);
    throw;
  }
  return db;
}

sqlite3* OpenForeignAccessFile(const std::string& linuxPath, std::string_view shownName, int busyTimeoutMs) {
  CheckAccessFile(linuxPath, shownName);
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(linuxPath.c_str(), &db, SQLITE_OPEN_READONLY | kOneThreadAtATime, nullptr);
  if (rc != SQLITE_OK) {
    const LayerFault met = SqliteFault(db, rc);
    const std::string reason = SqliteReason(db, rc);
    sqlite3_close(db);
    RefuseOpened(met, shownName, "cannot be opened: " + reason);
  }
  try {
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_busy_timeout(db, busyTimeoutMs);
    RegisterJetFunctions(db);
    std::string verdict;
    LayerFault met{FaultKind::Damaged};
    try {
      SqliteStatement statement(db, "PRAGMA quick_check", "");
      while (statement.Step()) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement.Handle(), 0));
        if (verdict.empty() && text) verdict = text;
      }
    } catch (const std::exception& e) {
      verdict = e.what();
      met = MetFault(e);
    }
    if (verdict != "ok") RefuseOpened(met, shownName, "cannot be used as an Access database: " + verdict);
    RefuseForeignSchema(db, shownName);
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(linuxPath, error);
    BoundForeignReads(db, error ? 0 : size);
  } catch (...) {
    sqlite3_close(db);
    throw;
  }
  return db;
}

void CreateAccessDatabase(std::string_view winPath) {
  const std::string path = WinPathToLinux(winPath);
  std::error_code error;
  if (std::filesystem::exists(path, error)) RefuseFile(FaultKind::Exists, winPath, "exists already.");
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  // The identity counters' table is the first thing written, so the new file has its
  // header at once and is never an empty file.
  if (rc == SQLITE_OK) {
    const std::string sql = "PRAGMA journal_mode=DELETE; " + IdentityCounterTableSql();
    rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
  }
  const std::string reason = rc == SQLITE_OK ? "" : SqliteReason(db, rc);
  sqlite3_close(db);
  if (rc != SQLITE_OK)
    RaiseAccessFault({FaultKind::WriteFailed, std::string(winPath), {}, {}, {}, 0, reason},
                     "The database " + Quoted(winPath) + " cannot be created: " + reason);
}

}  // namespace platform::access
