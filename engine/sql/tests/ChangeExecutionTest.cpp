// INSERT, UPDATE and DELETE run through a statement: the records they leave, the
// rows they report and their refusals.

#include "engine/sql/tests/QueryFixture.h"

namespace korvel::test {
namespace {

using Lines = std::vector<std::string>;

class ChangeTest : public QueryTest {
 protected:
  void SetUp() override {
    QueryTest::SetUp();
    TFieldDescriptor memo = TypedField("m", edtBlob);
    memo.SubType = edsMemo;
    MakeTable("t", {TypedField("k", edtInteger), TypedField("s", edtString, 10), TypedField("d", edtDate), memo});
  }

  void EmptyTable(const std::string& name) {
    TDataCursor cursor(*directory);
    cursor.SetTableName(name);
    cursor.SetExclusive(true);
    cursor.Open();
    cursor.EmptyTable();
  }

  int32_t RowsOf(const std::string& text) {
    Run(text);
    return statement->RowsAffected;
  }
};

TEST_F(ChangeTest, InsertValuesFillsTheNamedOrAllColumns) {
  const struct {
    const char* text;
    Lines rows;
  } cases[] = {
      {"INSERT INTO t VALUES (1, 'a', NULL, 'memo')", {"1|a|NULL|?"}},
      {"INSERT INTO t (s, k) VALUES ('b', 2)", {"2|b|NULL|NULL"}},
      {"INSERT INTO t (k) VALUES (2 + 3)", {"5|NULL|NULL|NULL"}},
      {"INSERT INTO t (k) VALUES (7.0)", {"7|NULL|NULL|NULL"}},
      {"INSERT INTO t (d) VALUES ('1899-12-31')", {"NULL|NULL|693595|NULL"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RowsOf(c.text), 1) << c.text;
    EXPECT_EQ(Query("SELECT k, s, d, m FROM t"), c.rows) << c.text;
    statement.reset();
    EmptyTable("t");
  }
}

TEST_F(ChangeTest, InsertValuesRefusals) {
  const struct {
    const char* text;
    std::string message;
  } cases[] = {
      {"INSERT INTO t VALUES (1, 'a')", "The number of values must match the number of table columns"},
      {"INSERT INTO t (k, s) VALUES (1)", "The number of values must match the number of table columns"},
      {"INSERT INTO t (d) VALUES ('abc')",
       "Date, time, or timestamp expression expected, instead found ''abc'' in update values"},
      {"INSERT INTO t (z) VALUES (1)",
       "Invalid column name 'z' or table correlation name '' specified in table columns"},
      {"INSERT INTO t (k) VALUES ('x1')", "Type mismatch between column 'k' and constant ''x1'' in update values"},
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorOf(c.text), c.message) << c.text;
  // A value the column cannot hold is refused when it is written, not stored mangled.
  EXPECT_EQ(ErrorOf("INSERT INTO t (k) VALUES (1E30)").rfind("Type mismatch between column k and constant value ", 0), 0u);
  statement.reset();
  EXPECT_EQ(Query("SELECT COUNT(*) FROM t"), (Lines{"0"}));
}

TEST_F(ChangeTest, DeleteRemovesThePassingRecords) {
  const struct {
    const char* text;
    int32_t rows;
    Lines left;
  } cases[] = {
      {"DELETE FROM t", 5, {}},
      {"DELETE FROM t WHERE k > 2", 3, {"1", "2"}},
      {"DELETE FROM t WHERE k = 2 OR s = 'e'", 2, {"1", "3", "4"}},
      {"DELETE FROM t WHERE k > 9", 0, {"1", "2", "3", "4", "5"}},
  };
  for (const auto& c : cases) {
    Run("INSERT INTO t (k, s) VALUES (1, 'a')");
    for (const char* row : {"(2, 'b')", "(3, 'c')", "(4, 'd')", "(5, 'e')"}) {
      Run(std::string("INSERT INTO t (k, s) VALUES ") + row);
    }
    EXPECT_EQ(RowsOf(c.text), c.rows) << c.text;
    EXPECT_EQ(Query("SELECT k FROM t ORDER BY k"), c.left) << c.text;
    statement.reset();
    EmptyTable("t");
  }
}

TEST_F(ChangeTest, UpdateChangesEachPassingRecordOnce) {
  MakeTable("b", {TypedField("k", edtInteger), TypedField("v", edtString, 10)}, {{1}});
  Insert("b", {{int64_t{2}, std::string("two")}, {int64_t{2}, std::string("second")}, {int64_t{3}, std::string("three")}});
  const struct {
    const char* text;
    int32_t rows;
    Lines after;
  } cases[] = {
      {"UPDATE t SET k = k + 1000", 3, {"1001|a", "1002|b", "1003|c"}},
      {"UPDATE t SET k = k + 1000 WHERE k >= 2", 2, {"1|a", "1002|b", "1003|c"}},
      {"UPDATE t SET s = UPPER(s), k = k * 10 WHERE s <> 'b'", 2, {"2|b", "10|A", "30|C"}},
      {"UPDATE t SET k = 7, s = NULL WHERE k = 9", 0, {"1|a", "2|b", "3|c"}},
      {"UPDATE t SET s = b.v FROM t, b WHERE t.k = b.k", 2, {"1|a", "2|two", "3|three"}},
  };
  for (const auto& c : cases) {
    Run("INSERT INTO t (k, s) VALUES (1, 'a')");
    Run("INSERT INTO t (k, s) VALUES (2, 'b')");
    Run("INSERT INTO t (k, s) VALUES (3, 'c')");
    EXPECT_EQ(RowsOf(c.text), c.rows) << c.text;
    EXPECT_EQ(Query("SELECT k, s FROM t ORDER BY k"), c.after) << c.text;
    statement.reset();
    EmptyTable("t");
  }
}

// An index over the changed key must not bring a record round again.
TEST_F(ChangeTest, UpdateOfAnIndexedKeyChangesEachRecordOnce) {
  MakeTable("u", {TypedField("k", edtInteger)}, {{1}});
  for (int k = 1; k <= 50; ++k) Run("INSERT INTO u VALUES (" + std::to_string(k) + ")");
  EXPECT_EQ(RowsOf("UPDATE u SET k = k + 1000"), 50);
  EXPECT_EQ(Query("SELECT MIN(k), MAX(k), COUNT(*) FROM u"), (Lines{"1001|1050|50"}));
}

// The SELECT over the table being appended to is read whole before the first
// append: it never meets the records it adds.
TEST_F(ChangeTest, InsertSelectOverItsTargetReadsOnlyTheRowsBefore) {
  Run("INSERT INTO t VALUES (1, 'a', NULL, 'first memo')");
  Run("INSERT INTO t VALUES (2, 'b', '2000-01-02', NULL)");
  EXPECT_EQ(RowsOf("INSERT INTO t SELECT * FROM t"), 2);
  EXPECT_EQ(Query("SELECT k, s, m FROM t ORDER BY k"), (Lines{"1|a|?", "1|a|?", "2|b|NULL", "2|b|NULL"}));
  EXPECT_EQ(Query("SELECT COUNT(*) FROM t WHERE m = 'first memo'"), (Lines{"2"}));
  EXPECT_EQ(RowsOf("INSERT INTO t (k, s) SELECT k + 10, s FROM t WHERE k = 2"), 2);
  EXPECT_EQ(Query("SELECT k FROM t WHERE k > 2"), (Lines{"12", "12"}));

  MakeTable("u", {TypedField("k", edtInteger)}, {{1}});
  for (int k = 1; k <= 50; ++k) Run("INSERT INTO u VALUES (" + std::to_string(k) + ")");
  EXPECT_EQ(RowsOf("INSERT INTO u SELECT k + 1000 FROM u"), 50);
  EXPECT_EQ(RowsOf("INSERT INTO u SELECT * FROM u"), 100);
  EXPECT_EQ(Query("SELECT MIN(k), MAX(k), COUNT(*) FROM u"), (Lines{"1|1050|200"}));
}

// From another table the SELECT may be handed over live or copied into a result
// first; either way the values go into the listed columns, converted to their types.
// Each memo a statement reads or writes goes through a blob of its own; a long
// copy, a long SELECT result and a long UPDATE must not run out of them.
TEST_F(ChangeTest, ManyMemosCopiedAndUpdated) {
  Run("INSERT INTO t VALUES (1, 'a', NULL, 'memo text')");
  for (int round = 0; round < 8; ++round) Run("INSERT INTO t SELECT * FROM t");
  EXPECT_EQ(Query("SELECT COUNT(*) FROM t WHERE m = 'memo text'"), (Lines{"256"}));
  statement.reset();
  EXPECT_EQ(RowsOf("UPDATE t SET m = 'changed'"), 256);
  EXPECT_EQ(Query("SELECT COUNT(*) FROM t WHERE m = 'changed'"), (Lines{"256"}));
}

TEST_F(ChangeTest, InsertSelectFillsTheListedColumnsWithConvertedValues) {
  MakeTable("b", {TypedField("k", edtInteger), TypedField("v", edtString, 10), TypedField("f", edtFloat)});
  Insert("b", {{int64_t{1}, std::string("one"), 7.0}, {int64_t{2}, std::string("two"), 2.0}});
  const struct {
    const char* text;
    int32_t rows;
    Lines after;
  } cases[] = {
      {"INSERT INTO t (s, k) SELECT v, k FROM b", 2, {"1|one", "2|two"}},
      {"INSERT INTO t (k, s) SELECT k * 10, UPPER(v) FROM b WHERE k = 2", 1, {"20|TWO"}},
      {"INSERT INTO t (k) SELECT f FROM b", 2, {"2|NULL", "7|NULL"}},
      {"INSERT INTO t (k, s) SELECT DISTINCT k, v FROM b ORDER BY v DESC", 2, {"1|one", "2|two"}},
      {"INSERT INTO t (k) SELECT SUM(k) FROM b", 1, {"3|NULL"}},
      {"INSERT INTO t (k) SELECT k FROM b WHERE k > 5", 0, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RowsOf(c.text), c.rows) << c.text;
    EXPECT_EQ(Query("SELECT k, s FROM t ORDER BY k"), c.after) << c.text;
    statement.reset();
    EmptyTable("t");
  }
}

TEST_F(ChangeTest, InsertSelectRefusals) {
  MakeTable("b", {TypedField("k", edtInteger), TypedField("v", edtString, 10)});
  const struct {
    const char* text;
    std::string message;
  } cases[] = {
      {"INSERT INTO t SELECT k FROM b", "The number of values must match the number of table columns"},
      {"INSERT INTO t (k, s) SELECT k FROM b", "The number of values must match the number of table columns"},
      {"INSERT INTO t (k) SELECT k, v FROM b", "The number of values must match the number of table columns"},
      {"INSERT INTO t (z) SELECT k FROM b",
       "Invalid column name 'z' or table correlation name '' specified in table columns"},
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorOf(c.text), c.message) << c.text;
}

// Inside an open transaction only a given interval commits; a rollback then takes
// back the rows since the last interval. An own transaction commits at the end,
// whatever the interval (0 included).
TEST_F(ChangeTest, CommitIntervalsOfAnOpenTransaction) {
  const struct {
    const char* text;
    bool openTransaction;
    int32_t rows;
    const char* leftAfterRollback;
  } cases[] = {
      {"DELETE FROM t COMMIT INTERVAL 2", true, 5, "1"},
      {"DELETE FROM t COMMIT INTERVAL 5", true, 5, "0"},
      {"DELETE FROM t", true, 5, "5"},
      {"DELETE FROM t COMMIT INTERVAL 0", true, 5, "5"},
      {"DELETE FROM t COMMIT INTERVAL 2", false, 5, "0"},
      {"DELETE FROM t COMMIT INTERVAL 0", false, 5, "0"},
      {"INSERT INTO t SELECT * FROM t COMMIT INTERVAL 2", true, 5, "9"},
      {"INSERT INTO t SELECT * FROM t", true, 5, "5"},
      {"INSERT INTO t SELECT * FROM t COMMIT INTERVAL 2", false, 5, "10"},
  };
  for (const auto& c : cases) {
    for (int k = 1; k <= 5; ++k) Run("INSERT INTO t (k) VALUES (" + std::to_string(k) + ")");
    if (c.openTransaction) Run("START TRANSACTION");
    EXPECT_EQ(RowsOf(c.text), c.rows) << c.text;
    if (c.openTransaction) Run("ROLLBACK");
    EXPECT_FALSE(directory->InTransaction()) << c.text;
    EXPECT_EQ(Query("SELECT COUNT(*) FROM t"), (Lines{c.leftAfterRollback})) << c.text;
    statement.reset();
    EmptyTable("t");
  }
}

}  // namespace
}  // namespace korvel::test

namespace korvel::test {
namespace {

// UPDATE and DELETE over several tables: a smaller table may come to drive a chain
// of inner joins hanging from a comma in FROM, but the changed table keeps driving
// and every chain that leads back to it is left as it is. Each statement changes the
// same rows with and without the reordering.
class ChangeJoinOrderTest : public ChangeTest {
 protected:
  void SetUp() override {
    ChangeTest::SetUp();
    MakeTable("a", {TypedField("x", edtInteger), TypedField("y", edtInteger)});
    MakeTable("b", {TypedField("x", edtInteger), TypedField("name", edtString, 10)});
  }

  void Fill() {
    for (int k = 1; k <= 5; ++k) Insert("t", {{int64_t{k}, std::string("s") + std::to_string(k)}});
    for (int x = 1; x <= 8; ++x) Insert("a", {{int64_t{x}, int64_t{x * 10}}});
    Insert("b", {{int64_t{3}, std::string("three")}, {int64_t{9}, std::string("nine")}});
  }

  void EmptyAll() {
    statement.reset();
    for (const char* name : {"t", "a", "b"}) EmptyTable(name);
  }

  // The correlation names of the source tables in their walking order after a run.
  std::string SourceOrder() const {
    std::string order;
    for (const auto& table : statement->MasterQuery->Sources) order += table->Alias;
    return order;
  }
};

TEST_F(ChangeJoinOrderTest, TargetKeepsDrivingWhileASideChainTurns) {
  const struct {
    const char* text;
    const char* order;  // after the run, without NOJOINOPTIMIZE
    int32_t rows;
    Lines after;
  } cases[] = {
      {"UPDATE t SET s = b.name FROM t, a, b WHERE a.x = b.x AND t.k > 2", "tba", 3,
       {"1|s1", "2|s2", "3|three", "4|three", "5|three"}},
      {"UPDATE t SET s = b.name FROM t, a, b WHERE a.x = b.x AND a.y = 30", "tba", 5,
       {"1|three", "2|three", "3|three", "4|three", "5|three"}},
      {"DELETE FROM t, a, b WHERE a.x = b.x AND t.k < 3 AND b.name = 'three'", "tba", 2, {"3|s3", "4|s4", "5|s5"}},
      {"DELETE FROM t, a, b WHERE a.x = b.x AND b.name = 'none'", "tba", 0,
       {"1|s1", "2|s2", "3|s3", "4|s4", "5|s5"}},
      // b is smaller than t, but its joins lead back to t.
      {"UPDATE t SET s = b.name FROM t, b WHERE t.k = b.x", "tb", 1, {"1|s1", "2|s2", "3|three", "4|s4", "5|s5"}},
      {"UPDATE t SET s = b.name FROM t, a, b WHERE t.k = a.x AND a.x = b.x", "tab", 1,
       {"1|s1", "2|s2", "3|three", "4|s4", "5|s5"}},
      {"DELETE FROM t, b WHERE b.x = t.k", "tb", 1, {"1|s1", "2|s2", "4|s4", "5|s5"}},
  };
  for (const auto& c : cases) {
    for (const char* nojoin : {"", " NOJOINOPTIMIZE"}) {
      const std::string text = std::string(c.text) + nojoin;
      Fill();
      EXPECT_EQ(RowsOf(text), c.rows) << text;
      if (*nojoin == '\0') {
        EXPECT_EQ(SourceOrder(), c.order) << text;
      }
      EXPECT_EQ(statement->MasterQuery->DrivingSource->Alias, "t") << text;
      EXPECT_EQ(Query("SELECT k, s FROM t ORDER BY k"), c.after) << text;
      EmptyAll();
    }
  }
}

// A SELECT turns such a side chain too; the plain join from the table before it must
// then lead to the chain's new first table, or the chain is never read.
TEST_F(ChangeJoinOrderTest, SelectOverATurnedSideChain) {
  Fill();
  for (const char* text : {"SELECT t.k, b.name FROM t, a, b WHERE a.x = b.x AND t.k < 3",
                           "SELECT t.k, a.y, b.name FROM t, a JOIN b ON a.x = b.x WHERE t.k < 3"}) {
    const Lines turned = Query(text);
    EXPECT_EQ(SourceOrder(), "tba") << text;
    EXPECT_EQ(turned, Query(std::string(text) + " NOJOINOPTIMIZE")) << text;
    EXPECT_EQ(turned.size(), 2u) << text;
  }
}

}  // namespace
}  // namespace korvel::test

namespace korvel::test {
namespace {

// The percents a change statement tells its progress callback: every row it passes
// counts, joined rows of the target included, from 1 of the target's visible records
// (or of the SELECT's rows), and 100 once more when the count did not end there.
TEST_F(ChangeTest, ProgressCountsTheRowsPassed) {
  MakeTable("b", {TypedField("k", edtInteger), TypedField("v", edtString, 10)});
  Insert("b", {{int64_t{1}, std::string("x")},
               {int64_t{1}, std::string("x")},
               {int64_t{1}, std::string("y")},
               {int64_t{2}, std::string("y")},
               {int64_t{3}, std::string("y")},
               {int64_t{4}, std::string("y")}});
  MakeTable("u", {TypedField("k", edtInteger)}, {{1}});
  session->SetProgressSteps(4);
  const struct {
    const char* text;
    int32_t rows;
    std::vector<int32_t> told;
  } cases[] = {
      {"UPDATE t SET k = k + 10", 4, {25, 50, 75, 100, 100}},
      // A condition tested on each row: every record is passed.
      {"UPDATE t SET k = k + 10 WHERE k = 2", 1, {25, 50, 75, 100, 100}},
      // A condition an index serves: only its records are passed, and counted.
      {"UPDATE u SET k = k + 10 WHERE k > 2", 2, {50, 100, 100}},
      {"DELETE FROM u WHERE k > 9", 0, {100}},
      // Two joined rows of the first record fail before the third passes.
      {"UPDATE t SET s = b.v FROM t, b WHERE t.k = b.k AND b.v = 'y'", 4, {25, 50, 75, 100, 125, 150, 100}},
      {"DELETE FROM t, b WHERE t.k = b.k AND b.v = 'y'", 4, {25, 50, 75, 100, 125, 150, 100}},
      {"INSERT INTO t (k, s) SELECT k, v FROM b WHERE v = 'y'", 4, {25, 50, 75, 100, 100}},
      {"INSERT INTO t (k, s) SELECT k, v FROM b WHERE k > 7", 0, {100}},
  };
  for (const auto& c : cases) {
    for (int k = 1; k <= 4; ++k) Insert("t", {{int64_t{k}}});
    for (int k = 1; k <= 4; ++k) Insert("u", {{int64_t{k}}});
    statement = std::make_unique<TQueryStatement>(*directory);
    std::vector<int32_t> told;
    statement->SetProgressHandler([&](int32_t percent, bool&) { told.push_back(percent); });
    statement->Prepare(c.text);
    TDataCursor* cursor = nullptr;
    statement->Execute(cursor);
    EXPECT_EQ(statement->RowsAffected, c.rows) << c.text;
    EXPECT_EQ(told, c.told) << c.text;
    statement.reset();
    EmptyTable("t");
    EmptyTable("u");
  }
}

// A statement that fails at its eighth row, by a value that does not convert or by a
// key that another changed row already took: in a transaction of its own, the rows of
// the intervals committed before stay and rows affected counts them; in an open
// transaction only a given interval commits, and rows affected counts every row
// changed. A callback that stops the run keeps the rows changed so far.
TEST_F(ChangeTest, FailureOrStopAfterSomeRows) {
  const char* const update = "UPDATE w SET k = s";
  const char* const insert = "INSERT INTO w (k, s) SELECT s, s FROM src";
  const struct {
    std::string text;
    bool openTransaction;
    int32_t recordBufferCount;  // 0: the session's default
    int32_t stopAtPercent;      // 0: never
    bool fails;
    int32_t rows;
    int32_t kept;  // rows changed or added that stay, after a ROLLBACK of an open transaction
  } cases[] = {
      {std::string(update) + " COMMIT INTERVAL 3", false, 0, 0, true, 6, 6},
      {update, false, 3, 0, true, 6, 6},
      {update, false, 0, 0, true, 0, 0},
      {std::string(update) + " COMMIT INTERVAL 0", false, 0, 0, true, 0, 0},
      {std::string(update) + " COMMIT INTERVAL 3", true, 0, 0, true, 7, 6},
      {update, true, 0, 0, true, 7, 0},
      {update, true, 3, 0, true, 7, 0},
      {std::string(insert) + " COMMIT INTERVAL 3", false, 0, 0, true, 6, 6},
      {insert, false, 3, 0, true, 6, 6},
      {std::string(insert) + " COMMIT INTERVAL 3", true, 0, 0, true, 7, 6},
      {insert, true, 0, 0, true, 7, 0},
      {update, false, 0, 30, false, 3, 3},
      {std::string(update) + " COMMIT INTERVAL 2", false, 0, 30, false, 3, 3},
      {update, true, 0, 30, false, 3, 0},
      {insert, false, 0, 30, false, 3, 3},
  };
  const struct {
    const char* definition;
    const char* eighth;  // the value that fails at the eighth row
  } failures[] = {
      {"CREATE TABLE w (k INTEGER, s CHAR(10))", "bad"},
      {"CREATE TABLE w (k INTEGER, s CHAR(10), PRIMARY KEY (k))", "101"},
  };
  session->SetProgressSteps(10);
  for (const auto& failure : failures) {
    for (const auto& c : cases) {
      const std::string label = c.text + " / " + failure.definition + (c.openTransaction ? " / open" : " / own");
      Run(failure.definition);
      Run("CREATE TABLE src (k INTEGER, s CHAR(10))");
      statement.reset();
      for (int row = 1; row <= 10; ++row) {
        const std::string value = row == 8 ? failure.eighth : std::to_string(100 + row);
        Insert("w", {{int64_t{row}, value}});
        Insert("src", {{int64_t{row}, value}});
      }
      session->RecordBufferCount = c.recordBufferCount != 0 ? c.recordBufferCount : 8192;
      if (c.openTransaction) Run("START TRANSACTION");
      statement = std::make_unique<TQueryStatement>(*directory);
      statement->SetProgressHandler([&](int32_t percent, bool& go) {
        if (c.stopAtPercent != 0 && percent >= c.stopAtPercent) go = false;
      });
      statement->Prepare(c.text);
      TDataCursor* cursor = nullptr;
      if (c.fails) {
        EXPECT_THROW(statement->Execute(cursor), EKORVELEngineError) << label;
      } else {
        statement->Execute(cursor);
      }
      EXPECT_EQ(statement->MasterQuery->RowsAffected, c.rows) << label;
      EXPECT_EQ(directory->InTransaction(), c.openTransaction) << label;
      statement.reset();
      session->RecordBufferCount = 8192;
      if (c.openTransaction) Run("ROLLBACK");
      EXPECT_EQ(Query("SELECT COUNT(*) FROM w WHERE k > 100"), (Lines{std::to_string(c.kept)})) << label;
      statement.reset();
      Run("DROP TABLE w");
      Run("DROP TABLE src");
    }
  }
}

}  // namespace
}  // namespace korvel::test
