/*
 * Finds the first place where a converted database departs from the export of its original and
 * words it for a test's failure message; an empty string means agreement. DifferenceFromExport
 * goes through the exported tables, reads the declared column types from the database and hands
 * the cells to CompareValue, which lets the declared type choose how to compare. The search stops
 * at the first difference, so a later one shows up only once the earlier one is gone.
 */
#pragma once
// Test helper: a converted Access file read back table by table and row by row
// against what mdb-export gives for the Jet original. Texts are held in GBK on both
// sides, numbers by value (mdb-export prints singles with 8 and doubles with 16
// digits), dates as mdb-export prints them, blobs as hexadecimal.

#include <sqlite3.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/jet/tests/JetFixtures.h"
#include "platform/text/Gbk.h"

namespace platform::jet::tests {

// A date as days since 1899-12-30 and the fraction of a day, printed as mdb-export
// prints it (seconds rounded).
inline std::string DateText(double days) {
  using namespace std::chrono;
  const auto whole = static_cast<long>(days);
  // Adding 0.5 before the cast rounds a positive fraction to the nearest second: 1.5 days gives
  // whole 1 and 43200 seconds, printed as 1899-12-31 12:00:00.
  const long seconds = static_cast<long>((days - whole) * 86400.0 + 0.5);
  const year_month_day date{sys_days{1899y / December / 30} + std::chrono::days{whole}};
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u %02ld:%02ld:%02ld", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()), seconds / 3600,
                seconds / 60 % 60, seconds % 60);
  return text;
}

// Two upper-case digits per byte, high half first. With size 0 the pointer is not read, which
// matters because SQLite returns null for an empty blob.
inline std::string Hex(const void* data, int size) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (int i = 0; i < size; ++i) {
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 15];
  }
  return out;
}

inline std::string Upper(std::string text) {
  // toupper is undefined for negative values, which bytes above 0x7F become where char is signed,
  // hence the detour through unsigned char.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// "" when the stored value stands for the exported one, else what differs.
inline std::string CompareValue(sqlite3_stmt* row, int column, const std::string& declared, const std::string& exported) {
  // The type has to be asked first: after a column function has converted the value, SQLite no
  // longer defines what sqlite3_column_type returns.
  const int type = sqlite3_column_type(row, column);
  if (type == SQLITE_NULL) return exported.empty() ? "" : "null for '" + exported + "'";
  const std::string upper = Upper(declared);
  auto numberClose = [&](double tolerance) -> std::string {
    const double stored = sqlite3_column_double(row, column);
    const double expected = std::strtod(exported.c_str(), nullptr);
    // The tolerance is relative above 1 and absolute below it, so values near zero do not fail on
    // tiny remainders. With 1e-6 and an expected 2500, a difference up to 0.0025 passes.
    return std::fabs(stored - expected) <= tolerance * std::max(1.0, std::fabs(expected))
               ? ""
               : std::to_string(stored) + " for '" + exported + "'";
  };
  // Matching by prefix lets a declared length follow the type name, as in VARCHAR(50).
  if (upper.starts_with("VARCHAR") || upper.starts_with("MEMO")) {
    const std::string stored(reinterpret_cast<const char*>(sqlite3_column_text(row, column)), sqlite3_column_bytes(row, column));
    return stored == Utf8ToGbk(exported) ? "" : "'" + GbkToUtf8(stored) + "' for '" + exported + "'";
  }
  if (upper.starts_with("DATETIME")) {
    const std::string stored = DateText(sqlite3_column_double(row, column));
    return stored == exported ? "" : stored + " for '" + exported + "'";
  }
  if (upper.starts_with("VARBINARY") || upper.starts_with("IMAGE")) {
    const std::string stored = Hex(sqlite3_column_blob(row, column), sqlite3_column_bytes(row, column));
    return stored == Upper(exported) ? "" : "blob of " + std::to_string(stored.size() / 2) + " bytes differs";
  }
  if (upper.starts_with("SINGLE")) return numberClose(1e-6);
  if (upper.starts_with("DOUBLE") || upper.starts_with("CURRENCY") || upper.starts_with("DECIMAL"))
    return numberClose(1e-14);
  // Types not named above are compared as whole numbers by their exact text, with no tolerance.
  const std::string stored = std::to_string(sqlite3_column_int64(row, column));
  return stored == exported ? "" : stored + " for '" + exported + "'";
}

// "" when the Access file at `accessPath` holds exactly the Jet file's tables and
// rows, else the first difference.
inline std::string DifferenceFromExport(const std::string& jetPath, const std::string& accessPath) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(accessPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    // SQLite usually hands out a handle even when opening fails, so it is closed here too; closing
    // null does nothing.
    sqlite3_close(db);
    return "cannot open " + accessPath;
  }
  std::string difference;
  const std::vector<std::string> tables = ExportTables(jetPath);
  // Without this an empty table list would skip the loop and count as agreement.
  if (tables.empty()) difference = "mdb-tables lists no table of " + jetPath;
  for (const std::string& table : tables) {
    if (!difference.empty()) break;
    const std::vector<std::vector<std::string>> expected = ExportRows(jetPath, table);
    std::vector<std::string> declared;
    sqlite3_stmt* info = nullptr;
    sqlite3_prepare_v2(db, ("PRAGMA table_info(\"" + Utf8ToGbk(table) + "\")").c_str(), -1, &info, nullptr);
    while (sqlite3_step(info) == SQLITE_ROW) declared.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(info, 2)));
    sqlite3_finalize(info);
    if (declared.empty()) {
      difference = "no table " + table;
      break;
    }
    sqlite3_stmt* rows = nullptr;
    // Rows are paired with the exported ones by position alone, so the order must be fixed; rowid
    // order stands for the order of the export.
    sqlite3_prepare_v2(db, ("SELECT * FROM \"" + Utf8ToGbk(table) + "\" ORDER BY rowid").c_str(), -1, &rows, nullptr);
    size_t index = 0;
    for (; difference.empty() && sqlite3_step(rows) == SQLITE_ROW; ++index) {
      if (index >= expected.size()) {
        difference = table + ": more rows than exported";
        break;
      }
      if (expected[index].size() != declared.size()) {
        difference = table + ": row " + std::to_string(index) + " has " + std::to_string(expected[index].size()) +
                     " exported fields for " + std::to_string(declared.size()) + " columns";
        break;
      }
      for (size_t c = 0; c < declared.size() && difference.empty(); ++c) {
        const std::string problem = CompareValue(rows, static_cast<int>(c), declared[c], expected[index][c]);
        if (!problem.empty())
          difference = table + " row " + std::to_string(index) + " column " + std::to_string(c) + ": " + problem;
      }
    }
    sqlite3_finalize(rows);
    // The loop also ends when the database runs out of rows early; index then holds the number of
    // rows compared and shows the shortage.
    if (difference.empty() && index != expected.size())
      difference = table + ": " + std::to_string(index) + " rows for " + std::to_string(expected.size()) + " exported";
  }
  sqlite3_close(db);
  return difference;
}

}  // namespace platform::jet::tests
