// The query component on the tools' path: a database component opened on a folder, a
// live SELECT opened, fields read by name to the end, closed; then the refusals, the
// statement's life, statements without a result set and the row limit.
#include <algorithm>

#include "engine/base/EKORVELEngineError.h"
#include "engine/sql/DataSetTexts.h"
#include "engine/sql/QueryTexts.h"
#include "engine/sql/tests/QueryComponentFixture.h"
#include "platform/dataset/DatabaseError.h"

namespace korvel::test {
namespace {

using namespace platform;

// --- The tools' statements -------------------------------------------------------------

struct ToolSelect {
  // Both sql and field are turned into GBK before they reach the query, while the values read back
  // are compared as they stand, so the expected values are kept to ASCII.
  std::string sql;  // UTF-8
  std::string field;
  std::vector<std::string> values;
  bool ordered = true;  // false: a statement without ORDER BY promises no order
};

TEST_P(QueryComponentTest, RunsTheToolsSelectsWithTableNamesInAnyCase) {
  const std::vector<ToolSelect> cases = {
      {"Select * From TB Where 归口<>0 Order By 编号", "编号", {"2", "3"}},
      {"Select * from TB Where 归口=0 order by 编号", "编号", {"1", "4"}},
      {"Select * From TB order by 编号", "编号", {"1", "2", "3", "4"}},
      {"Select 归口 From TB Where 编号=2", "归口", {"5"}},
      {"Select * From Data", "单位", {"a", "b", "c"}, false},
      {"Select * From Data Order By 编号", "编号", {"1", "2", "3"}},
      {"Select * From Data Where 1=0", "编号", {}},
      {"Select * From Data Where 编号=3", "单位", {"c"}},
      {"Select * From tB Order By 编号", "编号", {"1", "2", "3", "4"}},
      {"Select * From DATA Where 编号=1", "单位", {"a"}},
  };
  for (const ToolSelect& c : cases) {
    SCOPED_TRACE(c.sql);
    TKORVELQuery& query = NewQuery(Gbk(c.sql));
    std::vector<std::string> values = Values(query, Gbk(c.field));
    // Sorting takes the row order out of the comparison, so the expected list of an unordered case
    // must itself be in ascending order, as "a", "b", "c" is.
    if (!c.ordered) std::sort(values.begin(), values.end());
    EXPECT_EQ(values, c.values);
    query.Close();
    // Here the open did the preparing, so the close undoes it and lets the database go. After an
    // explicit Prepare both outlast Close.
    EXPECT_FALSE(query.Prepared());
    EXPECT_EQ(query.Database(), nullptr);
  }
  // The database stays connected for the next query and holds no dataset.
  EXPECT_TRUE(database->Connected());
  // The query components still exist here; closing them, not freeing them, is what takes them off
  // the count.
  EXPECT_EQ(database->DataSetCount(), 0);
}

TEST_P(QueryComponentTest, FieldsInTableOrderReadAsTextsNumbersAndVariants) {
  TKORVELQuery& query = NewQuery(Gbk("Select * From TB Where 编号=2"));
  query.Open();
  std::vector<std::string> names;
  for (int i = 0; i < query.FieldCount(); ++i) names.push_back(query.Fields(i)->FieldName());
  EXPECT_EQ(names, (std::vector<std::string>{f.number, f.unit, parent}));
  EXPECT_EQ(query.FieldByName(f.unit)->AsString(), "u2");
  EXPECT_EQ(query.FieldByName(parent)->AsInteger(), 5);
  EXPECT_EQ(query.FieldByName(f.number)->AsVariant().AsInteger(), 2);
  // While it is open, the query holds its database and counts as one of its datasets.
  EXPECT_EQ(query.Database(), database.get());
  EXPECT_EQ(database->DataSetCount(), 1);

  // An empty result is at its end at once and reads empty texts.
  TKORVELQuery& empty = NewQuery("Select * From Data Where 1=0");
  // This opens while the first query is still open, so two datasets share the one database.
  empty.Open();
  EXPECT_TRUE(empty.Eof());
  EXPECT_EQ(empty.FieldByName(f.unit)->AsString(), "");
}

TEST_P(QueryComponentTest, ALiveResultEditsTheTable) {
  TKORVELQuery& query = NewQuery(Gbk("Select * From Data Where 编号=2"));
  query.Open();
  EXPECT_FALSE(query.ReadOnly());
  query.Edit();
  query.FieldByName(f.unit)->SetAsString("bb");
  query.Post();
  query.Close();
  // The change is looked for through DataUnits after the query is closed, so it must have reached
  // the table and not just the query's current row.
  EXPECT_EQ(DataUnits(), (std::vector<std::string>{"a", "bb", "c"}));

  // A read-only query refuses the edit.
  query.SetReadOnly(true);
  // ReadOnly could be set because the query was closed; an open one raises kDataSetOpen. Opening
  // read-only succeeds, and the refusal comes only with Edit.
  query.Open();
  EXPECT_EQ(RaisedMessage([&] { query.Edit(); }), dbtext::kDataSetReadOnly);
}

TEST_P(QueryComponentTest, ATableTheFolderDoesNotHoldRaisesAnEngineError) {
  TKORVELQuery& query = NewQuery("Select * From Missing");
  EXPECT_THROW(query.Open(), EKORVELEngineError);
  // The failure must undo everything the open had begun: no statement stays prepared and no
  // dataset stays registered with the database.
  EXPECT_FALSE(query.Active());
  EXPECT_FALSE(query.Prepared());
  EXPECT_EQ(database->DataSetCount(), 0);
}

TEST_P(QueryComponentTest, MaxRowCountLimitsTheRows) {
  TKORVELQuery& query = NewQuery(Gbk("Select * From TB Order By 编号"));
  query.SetMaxRowCount(2);
  // TB holds the numbers 1 to 4, so a limit of 2 on the ordered result keeps the first two rows
  // and ends without an error.
  EXPECT_EQ(Values(query, f.number), (std::vector<std::string>{"1", "2"}));
}

// --- Refusals and the statement's life ---------------------------------------------------

TEST_P(QueryComponentTest, TextsTooShortToBeAStatementAreRefusedOnOpen) {
  for (const std::string text : {"", "x"}) {
    SCOPED_TRACE(text);
    TKORVELQuery& query = NewQuery(text);
    EXPECT_EQ(RaisedMessage([&] { query.Open(); }), qrytext::kNoSQLStatement);
    EXPECT_FALSE(query.Active());
    // A refused text must not leave the query attached to the database.
    EXPECT_EQ(query.Database(), nullptr);
  }
}

TEST_P(QueryComponentTest, ChangingTheTextWhileOpenClosesAndDropsTheStatement) {
  TKORVELQuery& query = NewQuery("Select * From Data");
  query.Open();
  EXPECT_TRUE(query.Prepared());
  // SetSQL is allowed on an open query, unlike SetDatabaseName and SetReadOnly, which raise
  // kDataSetOpen. The price is that the running result is closed and the statement dropped.
  query.SetSQL(Gbk("Select * From TB Order By 编号"));
  EXPECT_FALSE(query.Active());
  EXPECT_FALSE(query.Prepared());
  EXPECT_EQ(query.Database(), nullptr);
  // Data has three rows, so four numbers prove that the new text was prepared and not the old
  // statement run again.
  EXPECT_EQ(Values(query, f.number), (std::vector<std::string>{"1", "2", "3", "4"}));
}

TEST_P(QueryComponentTest, APreparedStatementKeepsTheDatabaseUntilUnprepared) {
  TKORVELQuery& query = NewQuery("Select * From Data");
  query.Prepare();
  EXPECT_TRUE(query.Prepared());
  EXPECT_EQ(query.Database(), database.get());
  query.Open();
  query.Close();
  // Close ends only the result. The statement came from an explicit Prepare, so it stays until
  // Unprepare and serves the next open.
  EXPECT_TRUE(query.Prepared());
  EXPECT_EQ(Values(query, f.unit).size(), 3u);
  query.Close();
  query.Unprepare();
  EXPECT_EQ(query.Database(), nullptr);
  EXPECT_EQ(database->DataSetCount(), 0);

  // A new database name gives the statement up; an open query refuses the change.
  query.Prepare();
  // Changing the name is accepted because the query is prepared but closed. The open that follows
  // has to prepare again, now with the folder's path as the database name.
  query.SetDatabaseName(folder.Win(""));
  EXPECT_FALSE(query.Prepared());
  query.Open();
  EXPECT_EQ(RaisedMessage([&] { query.SetDatabaseName(kDatabaseName); }), dbtext::kDataSetOpen);
  EXPECT_EQ(RaisedMessage([&] { query.SetReadOnly(true); }), dbtext::kDataSetOpen);
}

TEST_P(QueryComponentTest, AFailedPrepareLeavesTheDatabase) {
  TKORVELQuery& query = NewQuery("Selec * From Data");
  // The misspelt keyword makes the prepare itself fail, and the database taken for it has to be
  // given back.
  EXPECT_THROW(query.Prepare(), EKORVELEngineError);
  EXPECT_FALSE(query.Prepared());
  EXPECT_EQ(query.Database(), nullptr);
  EXPECT_EQ(database->DataSetCount(), 0);
}

// The second statement of the text is parsed only while the first runs: its SQL error
// unprepares the query, so the next open starts from the text's beginning again.
TEST_P(QueryComponentTest, AnSqlErrorMakesTheNextOpenParseAgain) {
  TKORVELQuery& query = NewQuery("Select * From Data; Selec");
  query.Prepare();
  // The first round opens the statement prepared above, the second has to prepare within Open.
  // Both must reach the same error 11949, which shows that no half-used parse position survives.
  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE(attempt);
    EXPECT_EQ(RaisedCode([&] { query.Open(); }), 11949);
    EXPECT_FALSE(query.Prepared());
    EXPECT_FALSE(query.Active());
    EXPECT_EQ(query.Database(), nullptr);
  }
}

TEST_P(QueryComponentTest, OpeningAStatementWithoutResultRunsItThenRefuses) {
  TKORVELQuery& start = NewQuery("START TRANSACTION");
  EXPECT_EQ(RaisedMessage([&] { start.Open(); }), dstext::kNoTableHandle);
  // The exception does not take the statement's effect back: the transaction has started although
  // Open raised.
  EXPECT_TRUE(database->InTransaction());
  EXPECT_FALSE(start.Active());
  EXPECT_FALSE(start.Prepared());
  EXPECT_EQ(start.Database(), nullptr);

  // A second query component ends the transaction the first one started, since the transaction
  // belongs to the database and not to the query.
  TKORVELQuery& rollback = NewQuery("ROLLBACK");
  EXPECT_EQ(RaisedMessage([&] { rollback.Open(); }), dstext::kNoTableHandle);
  EXPECT_FALSE(database->InTransaction());
  EXPECT_EQ(database->DataSetCount(), 0);

  TKORVELQuery& insert = NewQuery("INSERT INTO data (" + f.number + ") VALUES (9)");
  EXPECT_EQ(RaisedMessage([&] { insert.Open(); }), dstext::kNoTableHandle);
  TKORVELQuery& count = NewQuery("SELECT * FROM data");
  count.Open();
  // Three rows were there before, and the insert that raised on Open still added its own: 3 + 1 =
  // 4.
  EXPECT_EQ(count.RecordCount(), 4);
}

TEST_P(QueryComponentTest, FreeingAnOpenQueryLeavesTheDatabase) {
  NewQuery("Select * From Data").Open();
  EXPECT_EQ(database->DataSetCount(), 1);
  // The fixture's list owns the queries, so clearing it destroys this one while it is still open,
  // with no Close before.
  queries.clear();
  EXPECT_EQ(database->DataSetCount(), 0);
  EXPECT_TRUE(database->Connected());
}

TEST_P(QueryComponentTest, ClosingTheDatabaseClosesAndUnpreparesItsQueries) {
  TKORVELQuery& query = NewQuery("Select * From Data");
  query.Open();
  // The database is closed under an open query, so it must close and unprepare the query itself;
  // otherwise the query would keep a statement of a closed database.
  database->Close();
  EXPECT_FALSE(query.Active());
  EXPECT_FALSE(query.Prepared());
  EXPECT_EQ(query.Database(), nullptr);
}

// Each TEST_P above runs twice, once per engine release, so an expectation has to hold for both.
INSTANTIATE_TEST_SUITE_P(BothReleases, QueryComponentTest,
                         ::testing::Values(EngineRelease::R312, EngineRelease::R324), ReleaseName);

}  // namespace
}  // namespace korvel::test
