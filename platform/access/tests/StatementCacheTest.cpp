// The statements a connection keeps for reuse must never run stale: not against a
// table altered or made again, not on a closed database, not after a failure, not
// with another dataset's values, and never holding a lock between calls.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "platform/access/StatementCache.h"
#include "platform/access/tests/AccessFixture.h"
#include "platform/dataset/TParams.h"
#include "platform/errors/EDatabaseError.h"

namespace platform::access::testing {
namespace {

// Appends (A, B) through a live query of T and posts it.
void PostRow(TADOQuery& query, int a, const std::string& b) {
  query.Append();
  query.FieldByName("A")->SetAsInteger(a);
  query.FieldByName("B")->SetAsString(b);
  query.Post();
}

std::string RowsOf(TADOConnection& connection) {
  TADOQuery query;
  query.SetConnection(&connection);
  query.SQL().Add("SELECT A, B FROM T ORDER BY A");
  query.Open();
  std::string rows;
  for (; !query.Eof(); query.Next()) rows += query.Fields(0)->AsString() + "=" + query.Fields(1)->AsString() + ";";
  return rows;
}

// The same insert and reread texts run before and after T is made again with its
// columns in another order and of other types, by this connection or by another one.
TEST_F(AccessFixture, PostsAfterTheTableIsMadeAgainWriteItsNewColumns) {
  for (const bool byAnother : {false, true}) {
    SCOPED_TRACE(byAnother ? "made again by another connection" : "made again by this connection");
    connection.Execute("CREATE TABLE T (A INTEGER, B varchar(10))");
    {
      auto query = Query("SELECT A, B FROM T");
      query->Open();
      PostRow(*query, 1, "one");
    }
    EXPECT_GT(connection.KeptStatementCount(), 0u);
    TADOConnection other;
    other.SetConnectionString(connection.ConnectionString());
    TADOConnection& maker = byAnother ? other : connection;
    maker.Execute("DROP TABLE T");
    maker.Execute("CREATE TABLE T (B varchar(10), Extra INTEGER, A varchar(5))");
    if (!byAnother) {
      EXPECT_EQ(connection.KeptStatementCount(), 0u);
    }
    {
      auto query = Query("SELECT A, B FROM T");
      query->Open();
      PostRow(*query, 2, "two");
      EXPECT_EQ(query->FieldByName("A")->AsString(), "2");
      EXPECT_EQ(query->FieldByName("B")->AsString(), "two");
    }
    EXPECT_EQ(Scalar("SELECT Count(*) FROM T WHERE A = '2' AND B = 'two' AND Extra IS NULL"), "1");
    maker.Execute("ALTER TABLE T ADD COLUMN C INTEGER");
    {
      auto query = Query("SELECT A, B FROM T");
      query->Open();
      PostRow(*query, 3, "three");
    }
    EXPECT_EQ(RowsOf(connection), "2=two;3=three;");
    connection.Execute("DROP TABLE T");
  }
}

// The names and field types of a query's fields, "A:3,B:24".
std::string FieldsOf(TADOQuery& query) {
  std::string out;
  for (int i = 0; i < query.FieldCount(); ++i)
    out += (i ? "," : "") + query.Fields(i)->FieldName() + ":" + std::to_string(query.Fields(i)->DataType());
  return out;
}

// A query opened again runs the select it ran before, kept by its connection: after its
// table gained a column, or was dropped and made again with other columns, by this
// connection, by another one on the same file, or by SQLite itself on this
// connection's handle, it shows the table as it is now and posts to it.
TEST_F(AccessFixture, AKeptSelectShowsTheTableAsItIsNow) {
  enum Maker { ThisConnection, AnotherConnection, SqliteOnThisHandle };
  for (const Maker maker : {ThisConnection, AnotherConnection, SqliteOnThisHandle}) {
    SCOPED_TRACE(maker == ThisConnection ? "this connection" : maker == AnotherConnection ? "another connection" : "SQLite");
    TADOConnection other;
    other.SetConnectionString(connection.ConnectionString());
    const auto define = [&](const std::string& sql) {
      if (maker == ThisConnection) connection.Execute(sql);
      if (maker == AnotherConnection) other.Execute(sql);
      if (maker == SqliteOnThisHandle) {
        ASSERT_EQ(sqlite3_exec(connection.Handle(), sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
      }
    };
    connection.Execute("CREATE TABLE T (A INTEGER, B varchar(10))");
    connection.Execute("INSERT INTO T (A, B) VALUES (1, 'one')");
    auto all = Query("SELECT * FROM T");
    auto keyed = Query("SELECT * FROM T WHERE A = :a");
    keyed->Parameters().ParamByName("a").SetAsInteger(1);
    all->Open();
    keyed->Open();
    EXPECT_EQ(FieldsOf(*all), "A:3,B:24");
    all->Close();
    keyed->Close();
    ASSERT_GT(connection.KeptStatementCount(), 0u);

    define("ALTER TABLE T ADD COLUMN C INTEGER");
    for (TADOQuery* query : {all.get(), keyed.get()}) {
      query->Open();
      EXPECT_EQ(FieldsOf(*query), "A:3,B:24,C:3");
      EXPECT_EQ(query->FieldByName("B")->AsString(), "one");
      EXPECT_TRUE(query->FieldByName("C")->IsNull());
      query->Close();
    }
    all->Open();
    all->Edit();
    all->FieldByName("C")->SetAsInteger(7);
    all->Post();
    all->Close();
    EXPECT_EQ(Scalar("SELECT C FROM T WHERE A = 1"), "7");

    define("DROP TABLE T");
    define("CREATE TABLE T (B varchar(5), A varchar(10))");
    define("INSERT INTO T (B, A) VALUES ('two', '1')");
    for (TADOQuery* query : {all.get(), keyed.get()}) {
      query->Open();
      EXPECT_EQ(FieldsOf(*query), "B:24,A:24");
      EXPECT_EQ(query->FieldByName("B")->AsString(), "two");
      EXPECT_EQ(query->FieldByName("A")->AsString(), "1");
      query->Close();
    }
    all->Open();
    PostRow(*all, 3, "three");
    EXPECT_EQ(all->FieldByName("A")->AsString(), "3");
    all->Close();
    EXPECT_EQ(RowsOf(connection), "1=two;3=three;");

    define("DROP TABLE T");
    EXPECT_THROW(all->Open(), EDatabaseError);
    EXPECT_FALSE(all->Active());
  }
}

// Two connections to one file, each with its kept statements: what one writes or
// defines the other reads at its next open, and neither holds a lock the other waits
// for, also after a transaction one of them rolled back.
TEST_F(AccessFixture, TwoConnectionsToOneFileReadEachOthersWork) {
  TADOConnection other;
  other.SetConnectionString(connection.ConnectionString());
  other.SetBusyTimeoutMs(0);
  connection.SetBusyTimeoutMs(0);
  connection.Execute("CREATE TABLE T (A INTEGER, B varchar(10))");
  auto mine = Query("SELECT A, B FROM T ORDER BY A");
  TADOQuery theirs;
  theirs.SetConnection(&other);
  theirs.SQL().Add("SELECT A, B FROM T ORDER BY A");
  const auto rows = [](TADOQuery& query) {
    query.Close();
    query.Open();
    std::string out;
    for (; !query.Eof(); query.Next()) out += query.Fields(0)->AsString() + "=" + query.Fields(1)->AsString() + ";";
    return out;
  };
  EXPECT_EQ(rows(theirs), "");
  mine->Open();
  PostRow(*mine, 1, "one");
  EXPECT_EQ(rows(theirs), "1=one;");
  theirs.Edit();
  theirs.FieldByName("B")->SetAsString("uno");
  theirs.Post();
  EXPECT_EQ(rows(*mine), "1=uno;");

  connection.BeginTrans();
  PostRow(*mine, 2, "two");
  EXPECT_EQ(rows(*mine), "1=uno;2=two;");
  connection.RollbackTrans();
  EXPECT_EQ(rows(*mine), "1=uno;");
  EXPECT_EQ(rows(theirs), "1=uno;");
  other.BeginTrans();
  PostRow(theirs, 3, "three");
  EXPECT_NO_THROW(other.CommitTrans());
  EXPECT_EQ(rows(*mine), "1=uno;3=three;");

  other.Execute("ALTER TABLE T ADD COLUMN C INTEGER");
  other.Execute("UPDATE T SET C = A * 10");
  auto wide = Query("SELECT * FROM T ORDER BY A");
  EXPECT_EQ(rows(*wide), "1=uno;3=three;");
  EXPECT_EQ(wide->FieldCount(), 3);
  wide->Last();
  EXPECT_EQ(wide->FieldByName("C")->AsInteger(), 30);
}

// Closing the connection gives its statements up; opened again, it prepares anew
// against the table as it is then.
TEST_F(AccessFixture, AClosedConnectionKeepsNoStatements) {
  connection.Execute("CREATE TABLE T (A INTEGER, B varchar(10))");
  auto query = Query("SELECT A, B FROM T");
  query->Open();
  PostRow(*query, 1, "one");
  ASSERT_GT(connection.KeptStatementCount(), 0u);
  connection.Close();
  EXPECT_FALSE(query->Active());
  EXPECT_EQ(connection.KeptStatementCount(), 0u);
  {
    TADOConnection other;
    other.SetConnectionString(connection.ConnectionString());
    other.Execute("DROP TABLE T");
    other.Execute("CREATE TABLE T (B varchar(10), A INTEGER)");
  }
  query->Open();
  PostRow(*query, 2, "two");
  EXPECT_EQ(RowsOf(connection), "2=two;");
}

// A kept statement waits reset: the connection holds no lock another program's write
// would wait for, also after a read that stopped at its first row.
TEST_F(AccessFixture, KeptStatementsHoldNoLock) {
  connection.Execute("CREATE TABLE T (A INTEGER, B varchar(10), M MEMO)");
  connection.Execute("INSERT INTO T (A, B, M) VALUES (1, 'one', 'memo')");
  auto query = Query("SELECT A, B, M FROM T");
  query->Open();
  EXPECT_EQ(query->FieldByName("M")->AsString(), "memo");  // read by row id when asked
  query->Edit();
  query->FieldByName("B")->SetAsString("uno");
  query->Post();
  ASSERT_GT(connection.KeptStatementCount(), 0u);
  TADOConnection other;
  other.SetConnectionString(connection.ConnectionString());
  other.SetBusyTimeoutMs(0);
  other.BeginTrans();
  other.Execute("INSERT INTO T (A, B) VALUES (2, 'two')");
  EXPECT_NO_THROW(other.CommitTrans());
  EXPECT_EQ(RowsOf(connection), "1=uno;2=two;");
}

// A post or a parameterised statement that failed leaves nothing behind: the same
// text runs again with the new values, and an error quotes the text the program gave.
TEST_F(AccessFixture, AFailedStatementLeavesTheNextRunWhole) {
  connection.Execute("CREATE TABLE T (A INTEGER, B varchar(10))");
  connection.Execute("CREATE UNIQUE INDEX TA ON T (A)");
  auto query = Query("SELECT A, B FROM T");
  query->Open();
  PostRow(*query, 1, "one");
  EXPECT_THROW(PostRow(*query, 1, "again"), EDatabaseError);
  query->Cancel();
  PostRow(*query, 2, "two");
  query->First();
  query->Edit();
  query->FieldByName("A")->SetAsInteger(2);
  EXPECT_THROW(query->Post(), EDatabaseError);
  query->Cancel();
  query->Edit();
  query->FieldByName("B")->SetAsString("uno");
  query->Post();

  TParams parameters;
  parameters.CreateParam(ftInteger, "a", ptInput);
  parameters.CreateParam(ftString, "b", ptInput);
  const auto insert = [&](const std::string& sql, int a, const std::string& b) {
    parameters.ParamByName("a").SetAsInteger(a);
    parameters.ParamByName("b").SetAsString(b);
    return connection.Execute(sql, &parameters);
  };
  EXPECT_EQ(insert("INSERT INTO T (A, B) VALUES (:a, :b)", 3, "three"), 1);
  // Another text with the same statement behind it (places bind in order): its error
  // quotes it.
  const std::string failure = ErrorOf([&] { insert("INSERT INTO T (A, B) VALUES (:number, :name)", 3, "dup"); });
  EXPECT_NE(failure.find("VALUES (:number, :name)"), std::string::npos) << failure;
  EXPECT_EQ(insert("INSERT INTO T (A, B) VALUES (:a, :b)", 4, "four"), 1);
  EXPECT_EQ(RowsOf(connection), "1=uno;2=two;3=three;4=four;");
}

// Two datasets on one table, their appends, edits and deletes interleaved: each post
// writes its own dataset's values.
TEST_F(AccessFixture, InterleavedDatasetsPostTheirOwnValues) {
  connection.Execute("CREATE TABLE T (A INTEGER, B varchar(10))");
  auto first = Query("SELECT A, B FROM T");
  auto second = Query("SELECT A, B FROM T");
  first->Open();
  second->Open();
  first->Append();
  first->FieldByName("A")->SetAsInteger(1);
  second->Append();
  second->FieldByName("A")->SetAsInteger(2);
  first->FieldByName("B")->SetAsString("first");
  second->FieldByName("B")->SetAsString("second");
  second->Post();
  first->Post();
  first->Edit();
  second->Edit();
  first->FieldByName("B")->SetAsString("first2");
  second->FieldByName("B")->SetAsString("second2");
  first->Post();
  second->Post();
  EXPECT_EQ(RowsOf(connection), "1=first2;2=second2;");
  first->Delete();
  EXPECT_EQ(RowsOf(connection), "2=second2;");
}

// A statement held across runs is the same one run after run until its cache is
// cleared or ends: then the next run is lent another.
TEST_F(AccessFixture, AHeldStatementIsLentAgainOnceItsCacheNoLongerKeepsIt) {
  sqlite3* db = connection.Handle();
  auto cache = std::make_shared<StatementCache>();
  int lent = 0;
  const auto lend = [&] {
    ++lent;
    return cache->Take(db, "SELECT 1", "");
  };
  HeldStatement held;
  SqliteStatement* first = &held.Of("SELECT 1", lend);
  EXPECT_EQ(&held.Of("SELECT 1", lend), first);
  EXPECT_EQ(lent, 1);
  cache->Clear();
  held.Of("SELECT 1", lend);
  held.Of("SELECT 1", lend);
  EXPECT_EQ(lent, 2);
  cache = std::make_shared<StatementCache>();  // the old cache ends
  ASSERT_TRUE(held.Of("SELECT 1", lend).Step());
  EXPECT_EQ(lent, 3);
  held.Reset();
  held.Release();
  EXPECT_EQ(cache->KeptCount(), 1u);
}

// The cache itself: one text lent twice at once gives two statements, a statement
// lent when the cache was cleared or whose use ended with an error is not kept, and
// the cache keeps a bounded number.
TEST_F(AccessFixture, TheCacheLendsEachStatementToOneUser) {
  auto cache = std::make_shared<StatementCache>();
  sqlite3* db = connection.Handle();
  {
    CachedStatement one = cache->Take(db, "SELECT 1", "");
    CachedStatement two = cache->Take(db, "SELECT 1", "");
    EXPECT_NE(one->Handle(), two->Handle());
    EXPECT_TRUE(one->Step());
  }
  EXPECT_EQ(cache->KeptCount(), 1u);
  {
    CachedStatement lent = cache->Take(db, "SELECT 1", "");
    EXPECT_EQ(cache->KeptCount(), 0u);
    cache->Clear();
  }
  EXPECT_EQ(cache->KeptCount(), 0u);
  EXPECT_THROW(
      {
        CachedStatement failing = cache->Take(db, "SELECT 2", "");
        throw std::runtime_error("use failed");
      },
      std::runtime_error);
  EXPECT_EQ(cache->KeptCount(), 0u);
  for (int i = 0; i < 40; ++i) cache->Take(db, "SELECT " + std::to_string(i), "");
  EXPECT_EQ(cache->KeptCount(), StatementCache::kCapacity);
  {
    // A statement taken back is reset, with no values bound.
    CachedStatement bound = cache->Take(db, "SELECT ?", "");
    bound->BindInteger(1, 7);
    ASSERT_TRUE(bound->Step());
    EXPECT_EQ(bound->ColumnInteger(0), 7);
  }
  CachedStatement again = cache->Take(db, "SELECT ?", "");
  ASSERT_TRUE(again->Step());
  EXPECT_EQ(again->ColumnKind(0), AccessCell::Null);
}

}  // namespace
}  // namespace platform::access::testing
