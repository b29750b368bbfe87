// After a post a live query shows its row as the database holds it: what a trigger,
// a computed column or a column's type made of the values written, and what another
// program or another dataset changed meanwhile, also when the query's earlier posts in
// the same transaction showed their values without reading the row again.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/access/tests/AccessFixture.h"

namespace platform::access::testing {
namespace {

// Edits the query's only row: sets `field` and posts.
void EditAndPost(TADOQuery& query, const std::string& field, const std::string& value) {
  query.First();
  query.Edit();
  query.FieldByName(field)->SetAsString(value);
  query.Post();
}

struct MadeByTheDatabase {
  const char* name;
  std::vector<const char*> schema;  // run by SQLite itself: the layer would refuse some of it
  const char* select;
  const char* field;                // the field posted, twice
  const char* first;
  const char* second;
  const char* shown;                // the field that shows what the database made
  const char* shownAfterFirst;
  const char* shownAfterSecond;
  const char* between = nullptr;    // run by SQLite between the posts
};

TEST_F(AccessFixture, APostShowsWhatTheDatabaseMadeOfItsRow) {
  const MadeByTheDatabase cases[] = {
      {"a trigger",
       {"CREATE TABLE R (A INTEGER, B varchar(10))", "INSERT INTO R VALUES (1, 'b')",
        "CREATE TRIGGER RT AFTER UPDATE OF A ON R BEGIN UPDATE R SET B = 'trig' || NEW.A WHERE rowid = NEW.rowid; END"},
       "SELECT A, B FROM R", "A", "2", "3", "B", "trig2", "trig3"},
      {"a column's type",
       {"CREATE TABLE U (A INTEGER, F FOO)", "INSERT INTO U VALUES (1, 'wide')"},
       "SELECT A, F FROM U", "F", "y", "1e2", "F", "y", "100"},
      {"a computed column",
       {"CREATE TABLE G (A INTEGER, B INTEGER GENERATED ALWAYS AS (A * 2))", "INSERT INTO G (A) VALUES (1)"},
       "SELECT A, B FROM G", "A", "2", "3", "B", "4", "6"},
      {"a trigger made between the posts",
       {"CREATE TABLE S (A INTEGER, B varchar(10))", "INSERT INTO S VALUES (1, 'b')"},
       "SELECT A, B FROM S", "A", "2", "3", "B", "b", "trig3",
       "CREATE TRIGGER ST AFTER UPDATE OF A ON S BEGIN UPDATE S SET B = 'trig' || NEW.A WHERE rowid = NEW.rowid; END"},
  };
  for (const MadeByTheDatabase& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* sql : c.schema) ASSERT_EQ(sqlite3_exec(connection.Handle(), sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    auto query = Query(c.select);
    query->Open();
    connection.BeginTrans();
    EditAndPost(*query, c.field, c.first);
    EXPECT_EQ(query->FieldByName(c.shown)->AsString(), c.shownAfterFirst);
    if (c.between) {
      ASSERT_EQ(sqlite3_exec(connection.Handle(), c.between, nullptr, nullptr, nullptr), SQLITE_OK);
    }
    EditAndPost(*query, c.field, c.second);
    EXPECT_EQ(query->FieldByName(c.shown)->AsString(), c.shownAfterSecond);
    connection.CommitTrans();
  }
}

// A's letters changed by another program or another dataset are not part of what
// finds the row (texts compare without ASCII case), so only reading the row shows them.
// The query's posts of the transaction before let go of the write lock when it was
// committed: another program may have written between the transactions.
TEST_F(AccessFixture, APostShowsWhatOthersChangedInItsRowMeanwhile) {
  TADOConnection other;
  other.SetConnectionString(connection.ConnectionString());
  enum When { BeforeTheQueryOpens, BetweenTransactions, InTheTransaction };
  struct Changer {
    const char* name;
    When when;
    std::function<void()> change;
  };
  const std::vector<Changer> changers = {
      {"another program, before the transaction", BeforeTheQueryOpens, [&] { other.Execute("UPDATE T SET B = 'ABC'"); }},
      {"another program, between two transactions of the open query", BetweenTransactions,
       [&] { other.Execute("UPDATE T SET B = 'ABC'"); }},
      {"another dataset, in the transaction", InTheTransaction, [&] { connection.Execute("UPDATE T SET B = 'ABC'"); }},
  };
  for (const auto& [name, when, change] : changers) {
    SCOPED_TRACE(name);
    connection.Execute("CREATE TABLE T (A INTEGER, B varchar(10))");
    connection.Execute("INSERT INTO T (A, B) VALUES (1, 'abc')");
    auto query = Query("SELECT A, B FROM T");
    query->Open();
    // Posts in a transaction that need not read their row again.
    connection.BeginTrans();
    EditAndPost(*query, "A", "2");
    EditAndPost(*query, "A", "3");
    connection.CommitTrans();
    if (when != BetweenTransactions) {
      query->Close();
      query->Open();
    }
    const bool inTransaction = when == InTheTransaction;
    if (!inTransaction) change();
    connection.BeginTrans();
    EditAndPost(*query, "A", "4");
    if (inTransaction) change();
    EditAndPost(*query, "A", "5");
    connection.CommitTrans();
    EXPECT_EQ(query->FieldByName("B")->AsString(), "ABC");
    EXPECT_EQ(query->FieldByName("A")->AsString(), "5");
    query->Close();
    connection.Execute("DROP TABLE T");
  }
}

}  // namespace
}  // namespace platform::access::testing
