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

}  // namespace
}  // namespace korvel::test
