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
