// CREATE TABLE, ALTER TABLE, DROP TABLE, CREATE INDEX and DROP INDEX run through a
// statement: the tables and indexes they leave, their refusals, and that a refused
// statement leaves the table unchanged and free to open.

#include "engine/sql/tests/QueryFixture.h"

namespace korvel::test {
namespace {

// Runs definition statements on tables of the test folder and checks the outcome through a cursor
// opened anew, so the answers come from the stored table and not from the statement. Small helpers
// read back field names and index descriptors, try an exclusive open, and turn an engine error
// into its code. The fixture holds on to the statement that ran last, so the tests release it
// before they open a table exclusively or drop it for the next case.
class DefinitionTest : public QueryTest {
 protected:
  // The names of the fields, in position order.
  std::vector<std::string> Fields(const std::string& table) {
    TDataCursor cursor(*directory);
    cursor.SetTableName(table);
    cursor.Open();
    std::vector<std::string> fields;
    // Field positions run from 1 to the count inclusive.
    for (int i = 1; i <= cursor.GetFieldCount(); ++i) {
      const TFieldDescriptor& field = cursor.GetFieldDescByPosition(i);
      fields.push_back(field.Name);
    }
    return fields;
  }

  // Index 0 is the primary index, with a FieldCount of 0 when the table has none; kTextIndex asks
  // for the text index. The descriptor is returned by value because the cursor ends with the call.
  TIndexDescriptor Index(const std::string& table, int number) {
    TDataCursor cursor(*directory);
    cursor.SetTableName(table);
    cursor.Open();
    return cursor.GetIndexDesc(number);
  }

  // The table opens exclusively: nothing of a failed statement holds it.
  bool OpensExclusively(const std::string& table) {
    TDataCursor cursor(*directory);
    cursor.SetTableName(table);
    cursor.SetExclusive(true);
    cursor.Open();
    return cursor.IsOpen();
  }

  // 0 stands for a statement that ran; an exception of another type is not caught here and fails
  // the test.
  uint16_t CodeOf(const std::string& text) {
    try {
      Run(text);
      return 0;
    } catch (const EKORVELEngineError& e) {
      return e.ErrorCode;
    }
  }
};

using Lines = std::vector<std::string>;

TEST_F(DefinitionTest, CreateTableMakesFieldsAndIndexes) {
  Run("CREATE TABLE t (a INTEGER, b CHAR(10), c INTEGER, PRIMARY KEY (a) TEXT INDEX (b))");
  EXPECT_EQ(Fields("t"), (Lines{"a", "b", "c"}));
  EXPECT_EQ(Index("t", 0).FieldCount, 1);
  EXPECT_EQ(Index("t", 0).FieldNumbers[0], 1);
  EXPECT_EQ(Index("t", kTextIndex).Name, "Sys Text");
  EXPECT_EQ(Index("t", kTextIndex).FieldNumbers[0], 2);
  Run("CREATE INDEX ic ON t (c)");
  EXPECT_EQ(Index("t", 1).Name, "ic");
  EXPECT_EQ(Index("t", 1).FieldNumbers[0], 3);
  // The name ic is taken, so the statement changes nothing: the index stays on field 3 (c) and
  // does not move to field 1 (a).
  Run("CREATE INDEX IF NOT EXISTS ic ON t (a)");
  EXPECT_EQ(Index("t", 1).FieldNumbers[0], 3);
  Run("DROP INDEX t.ic");
  Run("DROP INDEX IF EXISTS t.ic");
  Run("DROP INDEX t.PRIMARY");
  Run("DROP INDEX IF EXISTS t.PRIMARY");
  EXPECT_EQ(Index("t", 0).FieldCount, 0);
  Run("DROP TABLE t");
  EXPECT_FALSE(directory->TableExists("t", false));
  Run("DROP TABLE IF EXISTS t");
}

TEST_F(DefinitionTest, CreateTableIfNotExistsLeavesTheTable) {
  Run("CREATE TABLE t (a INTEGER)");
  Run("CREATE TABLE IF NOT EXISTS t (x CHAR(5), y CHAR(5))");
  EXPECT_EQ(Fields("t"), (Lines{"a"}));
  EXPECT_NE(CodeOf("CREATE TABLE t (a INTEGER)"), 0);
  EXPECT_NE(CodeOf("DROP TABLE missing"), 0);
}

// A field added under a dropped field's name is a new field: the old values stay behind.
TEST_F(DefinitionTest, AlterTablePlacesFieldsAndCarriesValues) {
  const struct {
    const char* alter;
    Lines fields;
    Lines rows;
  } cases[] = {
      {"ALTER TABLE t ADD c INTEGER AT 1", {"c", "a", "b"}, {"NULL|1|x"}},
      {"ALTER TABLE t DROP a, ADD a CHAR(5)", {"b", "a"}, {"x|NULL"}},
      {"ALTER TABLE t ADD c INTEGER AT 9", {"a", "b", "c"}, {"1|x|NULL"}},
      {"ALTER TABLE t REDEFINE b b2 CHAR(8) AT 1", {"b2", "a"}, {"x|1"}},
      {"ALTER TABLE t REDEFINE a AT 2", {"b", "a"}, {"x|1"}},
      {"ALTER TABLE t DROP b, ADD d INTEGER, ADD e INTEGER AT 1", {"e", "a", "d"}, {"NULL|1|NULL"}},
  };
  for (const auto& c : cases) {
    // Each case starts from a new table with fields a, b and the row 1|x. Dropping b, adding d and
    // adding e AT 1 gives a, then a, d, then e, a, d; a position past the end, such as AT 9, puts
    // the field last.
    Run("CREATE TABLE t (a INTEGER, b CHAR(8))");
    Insert("t", {{int64_t{1}, std::string("x")}});
    Run(c.alter);
    EXPECT_EQ(Fields("t"), c.fields) << c.alter;
    EXPECT_EQ(Query("SELECT * FROM t"), c.rows) << c.alter;
    statement.reset();
    Run("DROP TABLE t");
  }
}

TEST_F(DefinitionTest, RefusedStatementsLeaveTheTableUnchanged) {
  Run("CREATE TABLE t (a INTEGER, b CHAR(8), PRIMARY KEY (a))");
  // The second record's NULL in b is what the NOT NULL change further down fails on.
  Insert("t", {{int64_t{1}, std::string("x")}, {int64_t{2}, Cell{}}});
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"ALTER TABLE t REDEFINE x INTEGER", "Column x not found"},
      {"ALTER TABLE t DROP x", "Column x not found"},
      {"ALTER TABLE t ADD PRIMARY KEY (b)", "Cannot REDEFINE the primary key using the ADD keyword"},
      {"ALTER TABLE t REDEFINE PRIMARY KEY (z)", "Invalid field name 'z' specified for index ''"},
      {"ALTER TABLE t TEXT INDEX (z)", "Invalid field name 'z' specified for text index"},
      {"CREATE INDEX iz ON t (z)", "Invalid field name 'z' specified for index 'iz'"},
      {"CREATE TABLE u (a INTEGER, PRIMARY KEY (z))", "Invalid field name 'z' specified for index ''"},
      {"CREATE TABLE u (a INTEGER TEXT INDEX (z))", "Invalid field name 'z' specified for text index"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ErrorOf(c.text), c.message) << c.text;
    // The statement is released first, so that an exclusive open tests what the failure left
    // behind and not what a live statement holds.
    statement.reset();
    EXPECT_TRUE(OpensExclusively("t")) << c.text;
  }
  EXPECT_FALSE(directory->TableExists("u", false));
  // A record the new definition cannot take ends the change with the record's error.
  EXPECT_NE(CodeOf("ALTER TABLE t REDEFINE b b CHAR(8) NOT NULL NOBACKUP"), 0);
  statement.reset();
  EXPECT_TRUE(OpensExclusively("t"));
  EXPECT_EQ(Query("SELECT a, b FROM t"), (Lines{"1|x", "2|NULL"}));
  EXPECT_EQ(Fields("t"), (Lines{"a", "b"}));
}

TEST_F(DefinitionTest, PrimaryKeyCanBeReplacedAfterItsDrop) {
  Run("CREATE TABLE t (a INTEGER, b INTEGER, PRIMARY KEY (a))");
  // ADD alone is refused while a key exists; here the DROP comes first in the same statement, and
  // the key moves from field 1 to field 2.
  Run("ALTER TABLE t DROP PRIMARY KEY, ADD PRIMARY KEY (b)");
  EXPECT_EQ(Index("t", 0).FieldNumbers[0], 2);
  Run("ALTER TABLE t DROP PRIMARY KEY");
  EXPECT_EQ(Index("t", 0).FieldCount, 0);
  Run("ALTER TABLE t ADD PRIMARY KEY (a)");
  EXPECT_EQ(Index("t", 0).FieldNumbers[0], 1);
}

TEST_F(DefinitionTest, DefinitionsBeyondTheArraysAreRefused) {
  std::string fields = "CREATE TABLE t (";
  for (int i = 1; i <= 1025; ++i) fields += (i > 1 ? ", f" : "f") + std::to_string(i) + " INTEGER";
  EXPECT_EQ(CodeOf(fields + ")"), KORVEL_FLDLIMIT);
  std::string keys = "CREATE TABLE t (a INTEGER, PRIMARY KEY (";
  // Column a is named 17 times, and the answer must be the limit error, not one about the repeated
  // name.
  for (int i = 1; i <= 17; ++i) keys += i > 1 ? ", a" : "a";
  EXPECT_EQ(CodeOf(keys + "))"), KORVEL_INDEXLIMIT);
  EXPECT_FALSE(directory->TableExists("t", false));
}

}  // namespace
}  // namespace korvel::test
