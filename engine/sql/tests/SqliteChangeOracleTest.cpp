// Random single-table INSERT (VALUES and SELECT), UPDATE and DELETE runs on this engine and on SQLite:
// after every statement both tables hold the same rows. Integers and [a-z] texts
// only, no '' literal (an empty text is NULL here). The seed and the statement are
// printed on a difference.

#include <sqlite3.h>

#include <algorithm>
#include <random>

#include "engine/sql/tests/SqliteFixture.h"

namespace korvel::test {
namespace {

class ChangeOracleTest : public SqliteQueryTest {
 protected:
  void SetUp() override {
    SqliteQueryTest::SetUp();
    Exec("CREATE TABLE t (id INTEGER, a INTEGER, b INTEGER, s TEXT)");
    MakeTable("t", {TypedField("id", edtInteger), TypedField("a", edtInteger), TypedField("b", edtInteger),
                    TypedField("s", edtString, 10)},
              {{2}});
  }
  std::vector<std::string> SqliteRows() {
    std::vector<std::string> rows;
    sqlite3_stmt* query = nullptr;
    sqlite3_prepare_v2(db_, "SELECT id, a, b, s FROM t", -1, &query, nullptr);
    while (sqlite3_step(query) == SQLITE_ROW) {
      std::string line;
      for (int i = 0; i < 4; ++i) {
        const auto* text = sqlite3_column_text(query, i);
        line += (i ? "|" : "") + std::string(text ? reinterpret_cast<const char*>(text) : "NULL");
      }
      rows.push_back(line);
    }
    sqlite3_finalize(query);
    std::sort(rows.begin(), rows.end());
    return rows;
  }

  std::string Value() {
    if (rng_() % 6 == 0) return "NULL";
    return std::to_string(static_cast<int>(rng_() % 7) - 2);
  }
  std::string Text() {
    static const char* const kTexts[] = {"'a'", "'b'", "'ab'", "'c'", "NULL"};
    return kTexts[rng_() % 5];
  }
  std::string Condition() {
    static const char* const kColumns[] = {"a", "b", "id"};
    static const char* const kOperators[] = {"=", "<", ">=", "<>"};
    const std::string column = kColumns[rng_() % 3];
    switch (rng_() % 4) {
      case 0: return column + " IS NULL";
      case 1: return std::string("s = ") + (rng_() % 2 ? "'a'" : "'ab'");  // "= NULL" means IS NULL here
      default: return column + " " + kOperators[rng_() % 4] + " " + std::to_string(static_cast<int>(rng_() % 7) - 2);
    }
  }
  std::string Statement() {
    switch (rng_() % 6) {
      case 0:
      case 1:
        return "INSERT INTO t VALUES (" + std::to_string(++nextId_) + ", " + Value() + ", " + Value() + ", " + Text() + ")";
      case 2:
        return "INSERT INTO t (id, s) VALUES (" + std::to_string(++nextId_) + ", " + Text() + ")";
      case 3: {
        static const char* const kSets[] = {"a = a + 1", "b = a", "a = b, b = a", "s = 'z'", "a = NULL", "a = a * 2 - b"};
        return std::string("UPDATE t SET ") + kSets[rng_() % 6] + (rng_() % 4 ? " WHERE " + Condition() : "");
      }
      case 4: {
        // Copies of one id's rows, read from the table being appended to, under a
        // new id so that the table grows slowly.
        const std::string from = std::to_string(1 + static_cast<int>(rng_() % std::max(nextId_, 1)));
        return "INSERT INTO t (id, a, b, s) SELECT " + std::to_string(++nextId_) + ", b, a + 1, s FROM t WHERE id = " +
               from + (rng_() % 2 ? " AND " + Condition() : "");
      }
      default:
        return "DELETE FROM t WHERE " + Condition();
    }
  }

  std::mt19937 rng_;
  int nextId_ = 0;
};

TEST_F(ChangeOracleTest, RandomChangesAgreeWithSqlite) {
  const uint32_t seed = std::random_device{}();
  rng_.seed(seed);
  for (int i = 0; i < 300; ++i) {
    const std::string text = Statement();
    Exec(text);
    Run(text);
    statement.reset();
    std::vector<std::string> rows = Query("SELECT id, a, b, s FROM t");
    statement.reset();
    std::sort(rows.begin(), rows.end());
    ASSERT_EQ(rows, SqliteRows()) << "seed " << seed << ": " << text;
  }
}

}  // namespace
}  // namespace korvel::test
