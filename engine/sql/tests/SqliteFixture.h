#pragma once
// SQL execution tests with an in-memory SQLite database beside the engine's, for
// statements whose results both must agree on.

#include <sqlite3.h>

#include <string>

#include "engine/sql/tests/QueryFixture.h"

namespace korvel::test {

class SqliteQueryTest : public QueryTest {
 protected:
  void SetUp() override {
    QueryTest::SetUp();
    ASSERT_EQ(sqlite3_open(":memory:", &db_), SQLITE_OK);
  }
  void TearDown() override {
    sqlite3_close(db_);
    QueryTest::TearDown();
  }

  void Exec(const std::string& text) {
    char* message = nullptr;
    ASSERT_EQ(sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "");
  }

  sqlite3* db_ = nullptr;
};

}  // namespace korvel::test
