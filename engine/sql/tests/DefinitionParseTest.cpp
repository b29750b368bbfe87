// Texts of the definition statements to their column and index definitions and
// table options.

#include "engine/expr/tests/ExprTestSupport.h"
#include "engine/sql/tests/SqlTestSupport.h"

namespace korvel {
namespace {

// Prepares definition statements without executing them and checks the query object they fill: its
// kind, target, columns, indexes and table options. Column types are compared through
// ResolvedColumns, which resolves each column and prints the outcome as one line, and index
// columns through IndexColumns, which collects the names before it joins them. The tests take the
// engine release as their parameter, so one set of expectations has to hold for both releases.
class DefinitionParseTest : public test::BothReleasesFixture {};
INSTANTIATE_TEST_SUITE_P(Releases, DefinitionParseTest,
                         ::testing::Values(EngineRelease::R312, EngineRelease::R324), test::ReleaseName);

// Name, type, subtype, size and scale of each column after Resolve.
std::string ResolvedColumns(TDataQuery& query) {
  // A renamed column prints as old>new, and the four numbers follow the colon: b CHAR(10) gives
  // b:1/0/10/0.
  std::string text;
  int16_t number = 1;
  for (auto& field : query.CreateFields) {
    // The type fields are read only after Resolve, which is given the column's number, counted
    // from 1.
    field->Resolve(number++);
    text += (text.empty() ? "" : " ") + field->ColumnName + (field->NewName.empty() ? "" : ">" + field->NewName) +
            ":" + std::to_string(field->DataType) + "/" + std::to_string(field->SubType) + "/" +
            std::to_string(field->Size) + "/" + std::to_string(field->Scale);
  }
  return text;
}

std::string IndexColumns(TCreateIndex& index) {
  // The names must be collected before ColumnNames is read; this changes the index, which is why
  // the parameter is not const.
  index.CollectColumnNames();
  std::string text;
  for (const std::string& name : index.ColumnNames) text += (text.empty() ? "" : ",") + name;
  return text;
}

TEST_P(DefinitionParseTest, CreateTableColumnsAndPrimaryKey) {
  // The second text is in lower case, has no comma before the primary key and ends in a semicolon,
  // yet must give the same query.
  for (const char* text : {"CREATE TABLE t (a INTEGER, b CHAR(10), PRIMARY KEY (a))",
                           "create table t (a integer, b char(10) primary key (a));"}) {
    SCOPED_TRACE(text);
    TDataQuery& q = Parsed(text);
    EXPECT_EQ(q.Kind, skCreateTable);
    EXPECT_EQ(q.TargetTable, "t");
    EXPECT_EQ(ResolvedColumns(q), "a:6/0/0/0 b:1/0/10/0");
    ASSERT_EQ(q.CreateIndexes.size(), 1u);
    EXPECT_EQ(q.CreateIndexes[0]->IndexName, "");
    EXPECT_EQ(IndexColumns(*q.CreateIndexes[0]), "a");
  }
}

TEST_P(DefinitionParseTest, ColumnTypesResolve) {
  TDataQuery& q = Parsed(
      "CREATE TABLE IF NOT EXISTS MEMORY d\\t (s SMALLINT, w WORD, l LARGEINT, n AUTOINC, c DECIMAL(10, 2), "
      "f FLOAT, m MONEY, v VARCHAR(250), y BYTES(5), z VARBINARY(7), dt DATE, tm TIME, ts TIMESTAMP, "
      "b BOOLEAN, bl BLOB(1, 2), lv LONGVARBINARY, mo MEMO, g GRAPHIC, 'quoted name' BIT)");
  EXPECT_TRUE(q.IfNotExists);
  EXPECT_TRUE(q.InMemory);
  EXPECT_EQ(q.TargetTable, "d\\t");
  // Several type names resolve alike: VARCHAR as CHAR (1), VARBINARY as BYTES (9), BIT as BOOLEAN
  // (4) and LONGVARBINARY as BLOB (3/23). DECIMAL(10, 2) keeps only its scale of 2, and the
  // arguments of BLOB(1, 2) leave size and scale at 0.
  EXPECT_EQ(ResolvedColumns(q),
            "s:5/0/0/0 w:12/0/0/0 l:18/0/0/0 n:6/29/0/0 c:8/0/0/2 f:7/0/0/0 m:7/21/0/0 v:1/0/250/0 y:9/0/5/0 "
            "z:9/0/7/0 dt:2/0/0/0 tm:10/0/0/0 ts:11/0/0/0 b:4/0/0/0 bl:3/23/0/0 lv:3/23/0/0 mo:3/22/0/0 "
            "g:3/26/0/0 quoted name:4/0/0/0");
  EXPECT_EQ(q.CreateFields[3]->ExpressionText, "n AUTOINC");
}

TEST_P(DefinitionParseTest, ColumnOptionsAndPresence) {
  TDataQuery& created =
      Parsed("CREATE TABLE t (a CHAR(5) DESCRIPTION 'what' NOT NULL DEFAULT 'x' MIN 'a' MAXIMUM 'z' CHARCASE UPPER)");
  const TCreateField& a = *created.CreateFields[0];
  EXPECT_EQ(a.Description, "what");
  EXPECT_EQ(a.Required, 1);
  EXPECT_EQ(a.DefaultValue, "x");
  EXPECT_EQ(a.MinValue, "a");
  EXPECT_EQ(a.MaxValue, "z");
  EXPECT_EQ(a.CharCase, fccUpper);
  // One sum covers the six flags: CREATE TABLE stores the option values but leaves their Given
  // flags at 0, while the ALTER TABLE below sets them for the options it names.
  EXPECT_EQ(a.DescriptionGiven + a.RequiredGiven + a.DefaultValueGiven + a.MinValueGiven + a.MaxValueGiven +
                a.CharCaseGiven,
            0);

  TDataQuery& altered = Parsed("ALTER TABLE t ADD COLUMN c INTEGER AT 2 DEFAULT 5 MAX 9 CHARCASE LOWER");
  const TCreateField& c = *altered.CreateFields[0];
  EXPECT_EQ(c.IsAdd, 1);
  EXPECT_EQ(c.NewPosition, 2);
  EXPECT_EQ(c.DefaultValue, "5");
  EXPECT_EQ(c.DefaultValueGiven, 1);
  EXPECT_EQ(c.MaxValueGiven, 1);
  EXPECT_EQ(c.CharCase, fccLower);
  EXPECT_EQ(c.CharCaseGiven, 1);
  // An option left out of ALTER TABLE keeps its flag at 0, so an absent description can be told
  // from an empty one.
  EXPECT_EQ(c.DescriptionGiven, 0);
}

TEST_P(DefinitionParseTest, TextIndexAndTableOptions) {
  TDataQuery& q = Parsed(
      "CREATE TABLE t (a INTEGER, b CHAR(10) TEXT INDEX (b) STOP WORDS 'a the' SPACE CHARS ' .')");
  ASSERT_NE(q.TextIndex, nullptr);
  EXPECT_EQ(IndexColumns(*q.TextIndex), "b");
  // One string can hold several stop words, split at the space.
  EXPECT_EQ(q.StopWords, (std::vector<std::string>{"a", "the"}));
  EXPECT_TRUE(q.StopWordsGiven);
  EXPECT_EQ(q.SpaceChars.count(), 2u);
  EXPECT_TRUE(q.SpaceChars.test(' '));
  EXPECT_TRUE(q.SpaceChars.test('.'));
  EXPECT_TRUE(q.IncludeChars.none());

  TDataQuery& options = Parsed(
      "CREATE TABLE t (a INTEGER, TEXT INDEX (a, 'b') STOP WORDS 'x' + ' y' || ' z' INCLUDE CHARS '_' "
      "DESCRIPTION 'table' BLOB BLOCK SIZE 1024 LANGUAGE 'ANSI Standard' ENCRYPTED WITH 'secret' "
      "USER MINOR VERSION 2 USER MAJOR VERSION 3 LAST AUTOINC -5)");
  EXPECT_EQ(IndexColumns(*options.TextIndex), "a,b");
  // The pieces are joined before the split: 'x' + ' y' || ' z' becomes "x y z", and the spaces
  // inside the quotes separate the three words.
  EXPECT_EQ(options.StopWords, (std::vector<std::string>{"x", "y", "z"}));
  EXPECT_TRUE(options.IncludeChars.test('_'));
  EXPECT_EQ(options.Description, "table");
  EXPECT_TRUE(options.DescriptionGiven);
  EXPECT_EQ(options.BlobBlockSize, 1024);
  EXPECT_TRUE(options.BlobBlockSizeGiven);
  EXPECT_TRUE(options.LanguageGiven);
  EXPECT_EQ(options.Password, "secret");
  EXPECT_TRUE(options.Encrypted);
  EXPECT_EQ(options.UserMajorVersion, 3);
  EXPECT_EQ(options.UserMinorVersion, 2);
  EXPECT_TRUE(options.UserMajorVersionGiven);
  EXPECT_TRUE(options.UserMinorVersionGiven);
  // A negative number is kept in 32 unsigned bits, so -5 is stored as 4294967291.
  EXPECT_EQ(options.NewLastAutoInc, static_cast<uint32_t>(-5));
}

TEST_P(DefinitionParseTest, LastAutoIncValues) {
  struct Case {
    std::string value;
    uint32_t expected;
  };
  // 4000000000 lies above the signed 32-bit maximum of 2147483647 and must still pass unchanged;
  // -1 wraps to the same value that a statement without the clause gives.
  const Case cases[] = {{"7", 7}, {"+7", 7}, {"-1", 0xFFFFFFFF}, {"0", 0}, {"4000000000", 4000000000u}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(Parsed("ALTER TABLE t LAST AUTOINC " + c.value).NewLastAutoInc, c.expected);
  }
  EXPECT_EQ(Parsed("ALTER TABLE t NOBACKUP").NewLastAutoInc, 0xFFFFFFFF);  // keep the table's
}

TEST_P(DefinitionParseTest, AlterTable) {
  TDataQuery& renamed = Parsed("ALTER TABLE t REDEFINE a b INTEGER");
  EXPECT_EQ(renamed.Kind, skAlterTable);
  EXPECT_EQ(ResolvedColumns(renamed), "a>b:6/0/0/0");
  EXPECT_EQ(renamed.CreateFields[0]->IsRedefine, 1);

  // With only one word after the column, INTEGER must be read as the type and not as a new name
  // for a.
  EXPECT_EQ(ResolvedColumns(Parsed("ALTER TABLE t REDEFINE a INTEGER")), "a:6/0/0/0");
  EXPECT_EQ(ResolvedColumns(Parsed("ALTER TABLE t REDEFINE COLUMN a CHAR(4) DESCRIPTION 'x'")), "a:1/0/4/0");

  TDataQuery& dropped = Parsed("ALTER TABLE t DROP a");
  ASSERT_EQ(dropped.CreateFields.size(), 1u);
  EXPECT_EQ(dropped.CreateFields[0]->IsDrop, 1);
  // A dropped column is written without a type, and resolving it must still work and leave zeros.
  EXPECT_EQ(ResolvedColumns(dropped), "a:0/0/0/0");

  TDataQuery& described = Parsed("ALTER TABLE t DESCRIPTION 'x'");
  EXPECT_TRUE(described.CreateFields.empty());
  EXPECT_TRUE(described.CreateIndexes.empty());
  EXPECT_EQ(described.Description, "x");
  EXPECT_TRUE(described.DescriptionGiven);
  EXPECT_FALSE(described.BlobBlockSizeGiven);

  TDataQuery& many = Parsed(
      "ALTER TABLE MEMORY d\\t ADD c INTEGER NOT NULL, ADD CONSTRAINT pk UNIQUE DESC NOCASE PRIMARY KEY (c, d) "
      "COMPRESS FULL, DROP CONSTRAINT pk PRIMARY KEY, REDEFINE PRIMARY KEY (e), DROP COLUMN f NOBACKUP;");
  EXPECT_TRUE(many.InMemory);
  EXPECT_EQ(many.TargetTable, "d\\t");
  // Columns and indexes go to separate lists, each in the order written: c and f here, and the
  // added, dropped and redefined keys in the other.
  ASSERT_EQ(many.CreateFields.size(), 2u);
  EXPECT_EQ(many.CreateFields[0]->Required, 1);
  EXPECT_EQ(many.CreateFields[0]->RequiredGiven, 1);
  EXPECT_EQ(many.CreateFields[1]->IsDrop, 1);
  ASSERT_EQ(many.CreateIndexes.size(), 3u);
  const TCreateIndex& added = *many.CreateIndexes[0];
  EXPECT_EQ(added.IsAdd, 1);
  EXPECT_EQ(added.Unique, 1);
  EXPECT_EQ(added.Descending, 1);
  EXPECT_EQ(added.NoCase, 1);
  EXPECT_EQ(added.Compression, icFull);
  // Collecting the names changes the index, so this goes through the query and not through the
  // const reference above.
  EXPECT_EQ(IndexColumns(*many.CreateIndexes[0]), "c,d");
  EXPECT_EQ(many.CreateIndexes[1]->IsDrop, 1);
  EXPECT_EQ(many.CreateIndexes[2]->IsRedefine, 1);
  EXPECT_TRUE(many.NoBackup);
}

TEST_P(DefinitionParseTest, IndexStatements) {
  TDataQuery& created = Parsed("CREATE UNIQUE ASC NOCASE INDEX IF NOT EXISTS i ON MEMORY d\\t (a, 'b c') COMPRESS TRAILBYTE");
  EXPECT_EQ(created.Kind, skCreateIndex);
  EXPECT_TRUE(created.IfNotExists);
  EXPECT_TRUE(created.InMemory);
  EXPECT_EQ(created.TargetTable, "d\\t");
  ASSERT_EQ(created.CreateIndexes.size(), 1u);
  TCreateIndex& index = *created.CreateIndexes[0];
  EXPECT_EQ(index.IndexName, "i");
  EXPECT_EQ(index.Unique, 1);
  EXPECT_EQ(index.Descending, 0);
  EXPECT_EQ(index.NoCase, 1);
  EXPECT_EQ(index.Compression, icTrailByte);
  // Read before IndexColumns runs: the last column's text still has its quotes, while the
  // collected name is b c without them.
  EXPECT_EQ(index.LastColumnText, "'b c'");
  EXPECT_EQ(IndexColumns(index), "a,b c");
  EXPECT_EQ(Parsed("CREATE DESCENDING INDEX \"my index\" ON t (a) COMPRESS DUPBYTE").CreateIndexes[0]->Compression,
            icDupByte);

  struct DropCase {
    std::string text;
    std::string table;
    std::string index;
    uint8_t ifExists;
    uint8_t inMemory;
  };
  // The part after the dot is the index and the part before it the table, so d\t.i gives d\t and
  // i; PRIMARY is kept as the index name like any other.
  const DropCase drops[] = {
      {"DROP INDEX t.PRIMARY", "t", "PRIMARY", 0, 0},
      {"DROP INDEX d\\t.i", "d\\t", "i", 0, 0},
      {"drop index if exists MEMORY t.i;", "t", "i", 1, 1},
  };
  for (const DropCase& c : drops) {
    SCOPED_TRACE(c.text);
    TDataQuery& q = Parsed(c.text);
    EXPECT_EQ(q.Kind, skDropIndex);
    EXPECT_EQ(q.TargetTable, c.table);
    EXPECT_EQ(q.TargetIndex, c.index);
    EXPECT_EQ(q.IfExists, c.ifExists);
    EXPECT_EQ(q.InMemory, c.inMemory);
  }

  TDataQuery& dropTable = Parsed("DROP TABLE IF EXISTS MEMORY d\\t");
  EXPECT_EQ(dropTable.Kind, skDropTable);
  EXPECT_TRUE(dropTable.IfExists);
  EXPECT_TRUE(dropTable.InMemory);
  EXPECT_EQ(dropTable.TargetTable, "d\\t");
}

// The type arguments are checked as those of CAST, naming the target table.
TEST_P(DefinitionParseTest, TypeArgumentErrorsNameTheTable) {
  try {
    statement->Prepare("CREATE TABLE d\\t (a CHAR(0))");
    // Reached only if Prepare accepts a length of 0; the check must not wait for an Execute.
    FAIL() << "no error";
  } catch (const EKORVELEngineError& e) {
    EXPECT_EQ(e.ErrorCode, 11949);
    EXPECT_EQ(e.ErrorTable, "d\\t");
    EXPECT_EQ(e.ErrorMessage, "Length argument must be an integer greater than 0 and less than or equal to 250 in table column");
  }
}

}  // namespace
}  // namespace korvel
