// Identity numbers on every way a row comes in: the layer's own numbered inserts (a
// dataset's post, a one-row INSERT run through the connection) and the triggers'
// numbering (other statements, other programs, and tables made before the layer gave
// numbers itself, whose triggers are kept as they were made).

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>

#include "platform/access/JetFunctions.h"
#include "platform/access/tests/AccessFixture.h"
#include "platform/dataset/TParams.h"
#include "platform/text/Gbk.h"

namespace platform::access::testing {
namespace {

constexpr const char* kRefusal = "The identity field N of T cannot be assigned";

// The triggers the layer made for an identity column before it numbered rows itself.
void UseFormerTriggers(sqlite3* db) {
  const char* sql =
      "DROP TRIGGER AccessIdentityGuard_T_N; DROP TRIGGER AccessIdentityKeep_T_N; "
      "DROP TRIGGER AccessIdentityNumber_T_N; DROP TRIGGER AccessIdentityGiven_T_N; "
      "CREATE TRIGGER \"AccessIdentityGuard_T_N\" BEFORE INSERT ON \"T\" WHEN NEW.\"N\" IS NOT NULL BEGIN "
      "SELECT RAISE(ABORT, 'The identity field N of T cannot be assigned'); END; "
      "CREATE TRIGGER \"AccessIdentityKeep_T_N\" BEFORE UPDATE OF \"N\" ON \"T\" WHEN OLD.\"N\" IS NOT NULL AND "
      "NEW.\"N\" IS NOT OLD.\"N\" BEGIN SELECT RAISE(ABORT, 'The identity field N of T cannot be assigned'); END; "
      "CREATE TRIGGER \"AccessIdentityNumber_T_N\" AFTER INSERT ON \"T\" BEGIN UPDATE AccessIdentity SET LastValue = "
      "LastValue + Increment WHERE TableName = 'T' AND ColumnName = 'N'; UPDATE \"T\" SET \"N\" = (SELECT LastValue "
      "FROM AccessIdentity WHERE TableName = 'T' AND ColumnName = 'N') WHERE rowid = NEW.rowid; END";
  ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
}

// Each case runs on a table made now and on one with the former triggers.
class IdentityNumbering : public AccessFixture, public ::testing::WithParamInterface<bool> {
 protected:
  IdentityNumbering() {
    connection.Execute("CREATE TABLE T (K varchar(10), N INT IDENTITY(1,1), V INTEGER, PRIMARY KEY(K))");
    if (Former()) UseFormerTriggers(connection.Handle());
    triggers_ = Triggers();
  }
  ~IdentityNumbering() override {
    // The layer leaves a table's triggers as they were made.
    EXPECT_EQ(Triggers(), triggers_);
  }
  bool Former() const { return GetParam(); }

  // The first value SQLite itself gives for `sql` on the fixture's file, as text.
  std::string Stored(const char* sql) {
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(connection.Handle(), sql, -1, &statement, nullptr);
    std::string value = "<none>";
    if (sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_text(statement, 0))
      value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    sqlite3_finalize(statement);
    return value;
  }
  std::string Triggers() { return Stored("SELECT group_concat(sql, ';') FROM sqlite_master WHERE type = 'trigger'"); }
  // "key=number" of every row, in row id order.
  std::string Rows() { return Stored("SELECT group_concat(K || '=' || N, ',') FROM (SELECT K, N FROM T ORDER BY rowid)"); }
  // Posts a row through a dataset; the number it shows afterwards.
  static int Post(TADOQuery& query, const std::string& key) {
    query.Append();
    query.FieldByName("K")->SetAsString(key);
    query.FieldByName("V")->SetAsInteger(static_cast<int>(key.size()));
    query.Post();
    return query.FieldByName("N")->AsInteger();
  }

  std::string triggers_;
};

TEST_P(IdentityNumbering, ConnectionsAndProgramsTakingTurnsGetIncreasingNumbers) {
  TADOConnection other;
  other.SetConnectionString(ConnectionStringFor(DatabaseWin()));
  TADOQuery mine, theirs;
  mine.SetConnection(&connection);
  theirs.SetConnection(&other);
  for (TADOQuery* query : {&mine, &theirs}) {
    query->SQL().Add("SELECT * FROM T");
    query->Open();
  }
  sqlite3* program = nullptr;
  ASSERT_EQ(sqlite3_open(DatabaseLinux().c_str(), &program), SQLITE_OK);
  RegisterJetFunctions(program);
  EXPECT_EQ(Post(mine, "a"), 1);
  EXPECT_EQ(Post(theirs, "b"), 2);
  connection.Execute("INSERT INTO T (K) VALUES ('c')");
  ASSERT_EQ(sqlite3_exec(program, "INSERT INTO T (K) VALUES ('d')", nullptr, nullptr, nullptr), SQLITE_OK);
  other.Execute("INSERT INTO T (K, V) VALUES ('e', 1)");
  EXPECT_EQ(Post(mine, "f"), 6);
  EXPECT_EQ(Post(theirs, "g"), 7);
  sqlite3_close(program);
  EXPECT_EQ(Rows(), "a=1,b=2,c=3,d=4,e=5,f=6,g=7");
  // Each dataset shows its rows as stored.
  EXPECT_EQ(mine.RecordCount(), 2);
  mine.First();
  EXPECT_EQ(mine.FieldByName("N")->AsInteger(), 1);
  EXPECT_EQ(mine.FieldByName("V")->AsInteger(), 1);
}

TEST_P(IdentityNumbering, EveryOneRowInsertThroughTheConnectionIsNumbered) {
  connection.Execute("INSERT INTO T (K) VALUES ('a')");
  connection.Execute("INSERT INTO T VALUES ('b', NULL, 2)");
  connection.Execute("INSERT INTO T (N, K) VALUES (NULL, 'c')");
  // Values holding commas, parentheses, quotes and GBK characters stay as they were.
  connection.Execute("INSERT INTO T (K, V) VALUES ('c,(''" + Gbk("离") + "', (1 + 2) * 3)");
  TParams parameters;
  parameters.CreateParam(ftString, "k", ptInput).SetValue(Variant(std::string("d")));
  parameters.CreateParam(ftAutoInc, "n", ptInput);
  parameters.CreateParam(ftInteger, "v", ptInput).SetValue(Variant(int64_t{4}));
  connection.Execute("INSERT INTO T VALUES (:k, :n, :v)", &parameters);
  parameters[0].SetValue(Variant(std::string("e")));
  connection.Execute("INSERT INTO T VALUES (:k, :n, :v)", &parameters);
  // Several rows in one statement are numbered by the triggers, one by one.
  connection.Execute("INSERT INTO T (K, V) SELECT K || 'x', V FROM T WHERE K < 'c'");
  EXPECT_EQ(Rows(), "a=1,b=2,c=3,c,('" + Gbk("离") + "=4,d=5,e=6,ax=7,bx=8");
  EXPECT_EQ(Scalar("SELECT V FROM T WHERE K = 'd'"), "4");
  EXPECT_EQ(Scalar("SELECT V FROM T WHERE N = 4"), "9");
}

TEST_P(IdentityNumbering, AProgramThatSetsTheNumberIsRefused) {
  const std::string refused[] = {
      ErrorOf([&] { connection.Execute("INSERT INTO T (K, N) VALUES ('a', 1)"); }),
      ErrorOf([&] { connection.Execute("INSERT INTO T VALUES ('a', 1, 1)"); }),
      ErrorOf([&] {
        TParams parameters;
        parameters.CreateParam(ftString, "k", ptInput).SetValue(Variant(std::string("a")));
        parameters.CreateParam(ftInteger, "n", ptInput).SetValue(Variant(int64_t{1}));
        connection.Execute("INSERT INTO T (K, N) VALUES (:k, :n)", &parameters);
      }),
  };
  for (const std::string& message : refused) EXPECT_NE(message.find(kRefusal), std::string::npos) << message;
  // Another program, with the suite's functions and without the connection's grant.
  sqlite3* program = nullptr;
  ASSERT_EQ(sqlite3_open(DatabaseLinux().c_str(), &program), SQLITE_OK);
  RegisterJetFunctions(program);
  EXPECT_EQ(sqlite3_exec(program, "INSERT INTO T (K, N) VALUES ('a', 1)", nullptr, nullptr, nullptr), SQLITE_CONSTRAINT);
  EXPECT_EQ(std::string(sqlite3_errmsg(program)), kRefusal);
  sqlite3_close(program);
  connection.Execute("INSERT INTO T (K) VALUES ('a')");
  EXPECT_NE(ErrorOf([&] { connection.Execute("UPDATE T SET N = 5"); }).find(kRefusal), std::string::npos);
  EXPECT_EQ(Rows(), "a=1");
}

// A number goes with the rows that keep it: a rolled-back transaction or level, or a
// failed insert, gives back the numbers of rows never stored, and no row is given a
// number another row holds. (So it was before the layer numbered rows itself.)
TEST_P(IdentityNumbering, WhatIsRolledBackGivesBackOnlyNumbersNoRowKept) {
  auto query = Query("SELECT * FROM T");
  query->Open();
  connection.BeginTrans();
  EXPECT_EQ(Post(*query, "x"), 1);
  EXPECT_EQ(Post(*query, "y"), 2);
  connection.RollbackTrans();
  query->Close();
  query->Open();
  EXPECT_EQ(Post(*query, "a"), 1);
  // A key that is there already: the insert fails and takes no number.
  query->Append();
  query->FieldByName("K")->SetAsString("a");
  EXPECT_THROW(query->Post(), std::exception);
  query->Cancel();
  EXPECT_NE(ErrorOf([&] { connection.Execute("INSERT INTO T (K) VALUES ('a')"); }), "<no error>");
  connection.BeginTrans();
  EXPECT_EQ(Post(*query, "b"), 2);
  connection.BeginTrans();
  EXPECT_EQ(Post(*query, "c"), 3);
  connection.RollbackTrans();
  query->Close();
  query->Open();
  EXPECT_EQ(Post(*query, "d"), 3);
  connection.Execute("INSERT INTO T (K) VALUES ('e')");
  connection.CommitTrans();
  EXPECT_EQ(Rows(), "a=1,b=2,d=3,e=4");
  EXPECT_EQ(Stored("SELECT LastValue FROM AccessIdentity WHERE TableName = 'T'"), "4");
}

INSTANTIATE_TEST_SUITE_P(TableMade, IdentityNumbering, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Before" : "Now"; });

TEST_F(AccessFixture, NumberedRowsShowWhatTheTableGaveTheColumnsLeftOut) {
  connection.Execute("CREATE TABLE T (K varchar(10), N INT IDENTITY(10,5), V INTEGER)");
  auto query = Query("SELECT * FROM T");
  query->Open();
  query->Append();
  query->FieldByName("K")->SetAsString("a");
  query->Post();
  query->Append();
  query->FieldByName("V")->SetAsInteger(7);
  query->Post();
  EXPECT_EQ(query->FieldByName("N")->AsInteger(), 15);
  EXPECT_TRUE(query->FieldByName("K")->IsNull());
  // A default and a row-id key are filled in by the table, and shown so.
  sqlite3_exec(connection.Handle(),
               "CREATE TABLE D (Id INTEGER PRIMARY KEY, S varchar(5) DEFAULT 'dflt', V INTEGER)", nullptr, nullptr,
               nullptr);
  auto defaulted = Query("SELECT * FROM D");
  defaulted->Open();
  defaulted->Append();
  defaulted->FieldByName("V")->SetAsInteger(3);
  defaulted->Post();
  EXPECT_EQ(defaulted->FieldByName("Id")->AsInteger(), 1);
  EXPECT_EQ(defaulted->FieldByName("S")->AsString(), "dflt");
}

}  // namespace
}  // namespace platform::access::testing
