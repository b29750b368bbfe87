// The statement handle and the query model: kind names, defaults and Reset, table
// names of source tables in both releases, the row limit, the live flags after a
// parse and the handlers.

#include "engine/sql/tests/SqlTestSupport.h"

namespace korvel {
namespace {

using test::StatementFixture;

TEST(StatementKindNameTest, NamesEveryKind) {
  // The position in this array is the kind's number, so the order matters. The last entry, for 13,
  // lies past COMMIT and must read UNKNOWN just as 0 does.
  const char* const names[] = {"UNKNOWN",      "SELECT",      "INSERT",     "UPDATE",       "DELETE",
                               "CREATE TABLE", "ALTER TABLE", "DROP TABLE", "CREATE INDEX", "DROP INDEX",
                               "START TRANSACTION", "ROLLBACK", "COMMIT",    "UNKNOWN"};
  // The cast to int prints the kind as a number; a uint8_t would be streamed as a character.
  for (uint8_t kind = 0; kind <= 13; ++kind) EXPECT_EQ(StatementKindName(kind), names[kind]) << int(kind);
  EXPECT_EQ(StatementKindName(255), "UNKNOWN");
}

class StatementModelTest : public StatementFixture {};

TEST_F(StatementModelTest, NewQueryDefaults) {
  // Built directly on the statement and never parsed, so the values below come from construction
  // alone. Several fields start at -1, 255 or 0xFFFFFFFF and not at 0; code that tests for an
  // unset value has to use the same marker.
  TDataQuery query(statement.get());
  EXPECT_EQ(query.Kind, skNone);
  EXPECT_EQ(query.LiveResult, 0);
  EXPECT_EQ(query.MaxRowCount, -1);
  EXPECT_EQ(query.LiveIndexNumber, 255);
  EXPECT_EQ(query.UnionAll, 1);
  EXPECT_EQ(query.BlobBlockSize, 512);
  EXPECT_EQ(query.UserMajorVersion, 1);
  EXPECT_EQ(query.UserMinorVersion, 0);
  EXPECT_EQ(query.NewLastAutoInc, 0xFFFFFFFFu);
  EXPECT_EQ(query.TopCount, -1);
  EXPECT_EQ(query.ExecutorRowCounter, -1);
  EXPECT_EQ(query.ExecutorRowLimit, -1);
  EXPECT_EQ(query.CommitInterval, 0);
  EXPECT_TRUE(query.SpaceChars.none());
  EXPECT_TRUE(query.IncludeChars.none());
  EXPECT_TRUE(query.Sources.empty());
  EXPECT_EQ(query.TextIndex, nullptr);
}

// Reset puts the parse's results back but keeps Executed, the row limit and the lists.
TEST_F(StatementModelTest, ResetKeepsExecutedRowLimitAndLists) {
  // Each clause fills a field that Reset must clear: DISTINCT, INTO r, TOP 3 and the password.
  // Without them the checks below would pass on untouched defaults.
  TDataQuery& query = Parsed("SELECT DISTINCT a INTO r FROM t TOP 3 ENCRYPTED WITH 'pw'");
  // Stop words, the row limit and Executed are set by hand, as this SELECT gives none of them.
  query.StopWords = {"a", "b"};
  query.MaxRowCount = 7;
  query.Executed = 1;
  query.Reset();
  EXPECT_EQ(query.Kind, skNone);
  EXPECT_EQ(query.Distinct, 0);
  EXPECT_EQ(query.TargetTable, "");
  EXPECT_EQ(query.TopCount, -1);
  EXPECT_EQ(query.Password, "");
  EXPECT_EQ(query.LiveResult, 0);
  // StopWords is a list too, but it is emptied; the lists that stay are the result fields and the
  // sources, with one entry each from the text above.
  EXPECT_TRUE(query.StopWords.empty());
  EXPECT_EQ(query.MaxRowCount, 7);
  EXPECT_EQ(query.Executed, 1);
  EXPECT_EQ(query.ResultFields.size(), 1u);
  EXPECT_EQ(query.Sources.size(), 1u);
}

// An executed query keeps its result: its parse does nothing.
TEST_F(StatementModelTest, ExecutedQueryIsNotParsedAgain) {
  TDataQuery& query = Parsed("SELECT a FROM t");
  query.Executed = 1;
  statement->Parser->SetText("DELETE FROM u");
  // Makes DELETE the current token, so the last check can show that Parse neither read on nor
  // changed the kind.
  statement->Parser->NextToken();
  query.Parse(false, false, nullptr, false);
  EXPECT_EQ(query.Kind, skSelect);
  EXPECT_EQ(statement->Parser->TokenText(), "DELETE");
}

TEST_F(StatementModelTest, RowLimitAndLiveFlagsAfterParse) {
  statement->RequestLive = 1;
  // Set before the parse, which hands the limit on to the SELECT's query.
  statement->SetMaxRowCount(25);
  TDataQuery& select = Parsed("SELECT * FROM t");
  EXPECT_EQ(select.MaxRowCount, 25);
  EXPECT_EQ(select.LiveResult, 1);
  EXPECT_EQ(statement->LiveResult, 1);
  statement->SetMaxRowCount(3);  // a prepared statement's master follows at once
  EXPECT_EQ(statement->MasterQuery->MaxRowCount, 3);

  statement->RequestLive = 0;
  TDataQuery& update = Parsed("UPDATE t SET a = 1");
  // The statement's limit is still 3 here, yet the UPDATE's query stays at -1. Its result counts
  // as live even though RequestLive is 0, unlike the SELECT further down.
  EXPECT_EQ(update.MaxRowCount, -1);
  EXPECT_EQ(update.LiveResult, 1);
  EXPECT_EQ(statement->LiveResult, 1);
  EXPECT_EQ(statement->Kind, skUpdate);

  EXPECT_EQ(Parsed("SELECT a FROM t").LiveResult, 0);
  EXPECT_EQ(statement->SelectsAllColumns, 0);
}

TEST_F(StatementModelTest, PreparedHookIsToldAfterEveryParse) {
  std::vector<std::string> told;
  // Packs each call into one string, so a single comparison checks the kind, the three flags, the
  // order and the number of calls.
  statement->SetPreparedHook([&](uint8_t kind, bool all, bool source, bool live) {
    told.push_back(StatementKindName(kind) + (all ? " all" : "") + (source ? " source" : "") + (live ? " live" : ""));
  });
  statement->RequestLive = 1;
  Parsed("SELECT * FROM t");
  Parsed("DROP TABLE t");
  // DROP TABLE is told as live but without "all", so that flag does not carry over from the SELECT
  // before it.
  EXPECT_EQ(told, (std::vector<std::string>{"SELECT all live", "DROP TABLE live"}));
}

// A statement prepared again keeps no query of the earlier text.
TEST_F(StatementModelTest, PrepareAgainStartsFromANewMasterQuery) {
  // Makes three queries: the master, the sub-select after IN and the second half of the UNION.
  Parsed("SELECT a FROM t WHERE a IN (SELECT b FROM u) UNION SELECT c FROM v");
  EXPECT_EQ(statement->Queries.size(), 3u);
  TDataQuery& q = Parsed("DELETE FROM w WHERE x = ?");
  EXPECT_EQ(statement->Queries.size(), 1u);
  EXPECT_EQ(statement->Queries[0].get(), &q);
  EXPECT_EQ(q.Sources.size(), 1u);
  // The one parameter comes from the question mark in the DELETE.
  EXPECT_EQ(statement->Params.size(), 1u);
}

TEST_F(StatementModelTest, PasswordHandler) {
  // Without a handler the answer is false, so a caller needs no check of its own for a missing
  // one.
  EXPECT_FALSE(statement->CallPasswordHandler());
  int calls = 0;
  // Answers true on its first call only. The second call must therefore return false, which shows
  // that the handler is asked each time and its earlier answer is not kept.
  statement->SetPasswordHandler([&] { return ++calls == 1; });
  EXPECT_TRUE(statement->CallPasswordHandler());
  EXPECT_FALSE(statement->CallPasswordHandler());
}

TEST_F(StatementModelTest, RemoteSessionIsRefused) {
  TDataSession remote;
  remote.SetRemote(true);
  TDataDirectory remoteDatabase(remote, "DB", "C:\\data\\");
  // A plain try block is used because the error code is checked as well as the type. FAIL is
  // reached only if the constructor accepts the remote session.
  try {
    TQueryStatement refused(remoteDatabase);
    FAIL() << "no error";
  } catch (const EKORVELEngineError& e) {
    EXPECT_EQ(e.ErrorCode, 11280);
  }
}

// SetTableName in both releases: the bare name, the folder it lies in, and the
// correlation name it gives when none is set.
class SourceTableNameTest : public test::BothReleasesFixture {};
INSTANTIATE_TEST_SUITE_P(Releases, SourceTableNameTest, ::testing::Values(EngineRelease::R312, EngineRelease::R324),
                         test::ReleaseName);

TEST_P(SourceTableNameTest, SetTableName) {
  const bool r324 = GetParam() == EngineRelease::R324;
  struct Case {
    std::string name;
    bool inMemory;
    std::string tableName;
    std::string databaseName;
  };
  // Release 3.24 drops the backslashes that end a folder, while 3.12 keeps them as written. With
  // forward slashes 3.24 still finds the folder and writes it with backslashes, but 3.12 splits
  // only at the colon. Both remove .DAT in either case and keep .txt. A name without a folder
  // takes the database's own, with its final backslash in both releases.
  const Case cases[] = {
      {"C:\\data\\t.DAT", false, "t", r324 ? "C:\\data" : "C:\\data\\"},
      {"C:\\data\\\\t.dat", false, "t", r324 ? "C:\\data" : "C:\\data\\\\"},
      {"d\\t", false, "t", r324 ? "d" : "d\\"},
      {"C:t.DAT", false, "t", "C:"},
      {"C:/data/t.DAT", false, r324 ? "t" : "/data/t", r324 ? "C:\\data" : "C:"},
      {"t", false, "t", "C:\\data\\"},
      {"T.DAT", false, "T", "C:\\data\\"},
      {"t.txt", false, "t.txt", "C:\\data\\"},
      {"d\\t.DAT", true, "t", "Memory"},
      {"\x81\\t", false, "\x81\\t", "C:\\data\\"},  // a GBK character whose trail byte is "\\"
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TSourceTable table(statement->MasterQuery);
    // Goes in before the name, because the database name expected after SetTableName depends on
    // it: an in-memory table gets "Memory" in place of the folder d.
    table.InMemory = c.inMemory;
    table.SetTableName(c.name);
    EXPECT_EQ(table.TableName, c.tableName);
    EXPECT_EQ(table.DatabaseName, c.databaseName);
    EXPECT_EQ(table.Alias, c.tableName);
  }
  TSourceTable named(statement->MasterQuery);
  named.SetAlias("x");
  named.SetTableName("d\\t");
  EXPECT_EQ(named.Alias, "x");
  named.SetTableName("d\\t");  // the same name again changes nothing
  EXPECT_EQ(named.TableName, "t");
}

TEST_P(SourceTableNameTest, TablesOfStatementsTakeTheirFolders) {
  const bool r324 = GetParam() == EngineRelease::R324;
  // The same rules reached through the parser: a quoted path, an unquoted folder prefix and a bare
  // name, which falls back to the database's folder.
  TDataQuery& q = Parsed("SELECT * FROM 'C:\\data\\t.DAT', other\\u, v");
  ASSERT_EQ(q.Sources.size(), 3u);
  EXPECT_EQ(q.Sources[0]->DatabaseName, r324 ? "C:\\data" : "C:\\data\\");
  EXPECT_EQ(q.Sources[1]->TableName, "u");
  EXPECT_EQ(q.Sources[1]->DatabaseName, r324 ? "other" : "other\\");
  EXPECT_EQ(q.Sources[2]->DatabaseName, "C:\\data\\");
}

TEST(SourceTableOrderTest, ComparesNumbersUnsigned) {
  // The comparisons look only at the tables' own numbers, so no query is needed behind them.
  TSourceTable low(nullptr);
  TSourceTable high(nullptr);
  low.TableNumber = 1;
  high.TableNumber = -1;  // 65535 unsigned
  EXPECT_TRUE(TableNumberLess(&low, &high));
  EXPECT_FALSE(TableNumberLess(&high, &low));
  // The join levels now order the two tables by themselves, apart from the table numbers set
  // above.
  low.JoinLevel = 0;
  high.JoinLevel = 2;
  EXPECT_TRUE(JoinLevelLess(&low, &high));
}

}  // namespace
}  // namespace korvel
