// Files from elsewhere through the Access layer: what a file declares or holds
// never makes the layer write out of bounds, run without end or use a view.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

#include "platform/access/ConnectionString.h"
#include "platform/access/tests/AccessFixture.h"
#include "platform/errors/EDatabaseError.h"

namespace platform::access::testing {
namespace {

class ForeignFileTest : public AccessFixture {
 protected:
  // Runs SQLite's own SQL on the closed fixture file, as another program could.
  void Make(const char* sql) {
    connection.Close();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(DatabaseLinux().c_str(), &db), SQLITE_OK);
    char* message = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "");
    sqlite3_free(message);
    sqlite3_close(db);
  }
  void OpenForeign() {
    foreign.SetForeign(true);
    foreign.SetConnectionString(ConnectionStringFor(DatabaseWin()));
    foreign.Open();
  }
  std::unique_ptr<TADOQuery> ForeignQuery(const char* sql) {
    auto query = std::make_unique<TADOQuery>();
    query->SetConnection(&foreign);
    query->SQL().SetText(sql);
    return query;
  }

  TADOConnection foreign;
};

// A text column declared wider than the layer makes (up to digits that would overflow
// any number) is read as a memo: a record is never laid out from the declared width.
TEST_F(ForeignFileTest, TextColumnsOfAnyDeclaredWidthAreRead) {
  Make("CREATE TABLE t (a VARCHAR(1000000000), b CHAR(99999999999999999999), c VARCHAR(255), d DECIMAL(99999999999,7));"
       "INSERT INTO t VALUES ('wide', 'wider', 'plain', 1.5)");
  for (bool isForeign : {false, true}) {
    SCOPED_TRACE(isForeign);
    TADOConnection& on = isForeign ? (OpenForeign(), foreign) : (connection.Open(), connection);
    TADOQuery query;
    query.SetConnection(&on);
    query.SQL().SetText("SELECT a, b, c, d FROM t");
    query.Open();
    EXPECT_EQ(query.Fields(0)->DataType(), ftMemo);
    EXPECT_EQ(query.Fields(1)->DataType(), ftMemo);
    EXPECT_EQ(query.Fields(2)->DataType(), ftWideString);
    EXPECT_EQ(query.Fields(0)->AsString(), "wide");
    EXPECT_EQ(query.Fields(1)->AsString(), "wider");
    EXPECT_EQ(query.Fields(2)->AsString(), "plain");
    EXPECT_EQ(query.Fields(3)->AsFloat(), 1.5);
  }
}

// A view (here over an endless recursive query) and a virtual table are refused when
// the file is opened; a file of tables, indexes and the layer's triggers is not.
TEST_F(ForeignFileTest, ViewsAndVirtualTablesRefuseTheFile) {
  Make("CREATE TABLE t (a INTEGER); CREATE INDEX ta ON t (a);"
       "CREATE TRIGGER tt AFTER INSERT ON t BEGIN SELECT 1; END;");
  EXPECT_NO_THROW(OpenForeign());
  foreign.Close();
  Make("CREATE VIEW v AS WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c) SELECT n FROM c WHERE n = 0");
  EXPECT_THROW(OpenForeign(), EDatabaseError);
  Make("DROP VIEW v; CREATE VIRTUAL TABLE r USING rtree(id, x0, x1)");
  EXPECT_THROW(OpenForeign(), EDatabaseError);
}

// Whatever a statement on a foreign file asks of SQLite, it ends: past the file's
// budget it fails.
TEST_F(ForeignFileTest, AnEndlessStatementOnAForeignFileFails) {
  Make("CREATE TABLE t (a INTEGER)");
  OpenForeign();
  sqlite3* db = foreign.Handle();
  EXPECT_EQ(sqlite3_exec(db,
                         "WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c) "
                         "SELECT count(*) FROM c WHERE n = 0",
                         nullptr, nullptr, nullptr),
            SQLITE_INTERRUPT);
}

}  // namespace
}  // namespace platform::access::testing
