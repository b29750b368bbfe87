#pragma once
// Table sort tests: random rows of integers, floats, GBK and ASCII strings with NULLs
// among them, and the same rows in an SQLite database whose ORDER BY and GROUP BY give
// the orders and groups the sort must produce. The row's tag is its SQLite rowid and
// its record identifier in the table, so that "ORDER BY ..., rowid" states the sort's
// rule for equal sort fields.

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/text/Gbk.h"

namespace korvel::test {

struct SortRow {
  int32_t tag = 0;
  std::optional<int32_t> i;
  std::optional<double> f;
  std::optional<std::string> g;  // GBK bytes
  std::optional<std::string> a;  // ASCII letters of both cases, digits and "_"
  int32_t v = 0;                 // never NULL: the grouping tests sum it
};

// Field numbers of the sort test table, and the SQLite column of each.
enum SortField { kTagField = 1, kIntField, kFloatField, kGbkField, kAsciiField, kValueField };
inline const char* SortColumn(int field) {
  static const char* const names[] = {"", "tag", "i", "f", "g", "a", "v"};
  return names[field];
}

inline std::vector<SortRow> RandomSortRows(int count, uint32_t seed) {
  static const std::vector<std::string> words = {
      platform::Gbk("张三"), platform::Gbk("李四"),   platform::Gbk("王五"), platform::Gbk("数据表"),
      platform::Gbk("排序"), platform::Gbk("排序a"), "abc",                  platform::Gbk("离退休"),
      "Abc",                 platform::Gbk("表格")};
  static const std::vector<double> floats = {-2.5, -1.0, 0.0, 0.125, 1.0, 3.75, 1e10, -1e-3};
  static const std::string letters = "aAbBzZ_09";
  std::mt19937 random(seed);
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<uint32_t>(n)); };
  auto isNull = [&] { return pick(10) == 0; };
  std::vector<SortRow> rows;
  for (int n = 1; n <= count; ++n) {
    SortRow row;
    row.tag = n;
    if (!isNull()) row.i = pick(11) - 5;
    if (!isNull()) row.f = floats[static_cast<size_t>(pick(static_cast<int>(floats.size())))];
    if (!isNull()) row.g = words[static_cast<size_t>(pick(static_cast<int>(words.size())))];
    if (!isNull()) {
      std::string text;
      for (int length = 1 + pick(3); length > 0; --length) text += letters[static_cast<size_t>(pick(9))];
      row.a = text;
    }
    row.v = 1 + pick(9);
    rows.push_back(row);
  }
  return rows;
}

class SortOracle {
 public:
  explicit SortOracle(const std::vector<SortRow>& rows) {
    Check(sqlite3_open(":memory:", &db_));
    Check(sqlite3_exec(db_, "CREATE TABLE t(tag INTEGER PRIMARY KEY, i INTEGER, f REAL, g BLOB, a TEXT, v INTEGER)",
                       nullptr, nullptr, nullptr));
    sqlite3_stmt* insert = nullptr;
    Check(sqlite3_prepare_v2(db_, "INSERT INTO t VALUES (?, ?, ?, ?, ?, ?)", -1, &insert, nullptr));
    for (const SortRow& row : rows) {
      sqlite3_reset(insert);
      sqlite3_bind_int(insert, 1, row.tag);
      if (row.i) sqlite3_bind_int(insert, 2, *row.i); else sqlite3_bind_null(insert, 2);
      if (row.f) sqlite3_bind_double(insert, 3, *row.f); else sqlite3_bind_null(insert, 3);
      if (row.g) {
        sqlite3_bind_blob(insert, 4, row.g->data(), static_cast<int>(row.g->size()), SQLITE_TRANSIENT);
      } else {
        sqlite3_bind_null(insert, 4);
      }
      if (row.a) {
        sqlite3_bind_text(insert, 5, row.a->data(), static_cast<int>(row.a->size()), SQLITE_TRANSIENT);
      } else {
        sqlite3_bind_null(insert, 5);
      }
      sqlite3_bind_int(insert, 6, row.v);
      if (sqlite3_step(insert) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db_));
    }
    sqlite3_finalize(insert);
  }
  ~SortOracle() { sqlite3_close(db_); }
  SortOracle(const SortOracle&) = delete;
  SortOracle& operator=(const SortOracle&) = delete;

  // The integer columns of every result row.
  std::vector<std::vector<int64_t>> Query(const std::string& sql) const {
    sqlite3_stmt* statement = nullptr;
    Check(sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr));
    std::vector<std::vector<int64_t>> result;
    int step;
    while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
      std::vector<int64_t> row;
      for (int c = 0; c < sqlite3_column_count(statement); ++c) row.push_back(sqlite3_column_int64(statement, c));
      result.push_back(row);
    }
    sqlite3_finalize(statement);
    if (step != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db_));
    return result;
  }

 private:
  void Check(int code) const {
    if (code != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db_));
  }

  sqlite3* db_ = nullptr;
};

}  // namespace korvel::test
