// The cases the statement executor must answer: results, messages and names.

#include <optional>

#include "engine/sql/tests/QueryFixture.h"

namespace korvel::test {
namespace {

using Lines = std::vector<std::string>;

// Runs whole statements over small tables and compares result rows, error messages, column names
// and row counts. SetUp fills four tables with a few known rows, NULLs among them, and many
// expected values are worked out from these, so a changed row changes answers in several tests.
// Query runs a text once and gives its rows as lines; other tests keep one prepared statement and
// execute it again, where leftovers of an earlier run would show. Long texts, blobs and large
// numbers of groups get tables of their own in the later tests.
class CasesTest : public QueryTest {
 protected:
  void SetUp() override {
    QueryTest::SetUp();
    // k numbers itself: the rows of b give only x and y, so their k comes out as 1, 2 and 3 in
    // insertion order, which the join results below rely on.
    TFieldDescriptor key = TypedField("k", edtInteger);
    key.SubType = edsAutoInc;
    MakeTable("a", {TypedField("x", edtInteger), TypedField("y", edtInteger), TypedField("flag", edtBoolean)});
    MakeTable("b", {TypedField("x", edtInteger), TypedField("y", edtInteger), key});
    MakeTable("g", {TypedField("g", edtInteger), TypedField("v", edtInteger)});
    MakeTable("n", {TypedField("v", edtInteger)});
    // The record with x 7 has NULL in y and flag, so WHERE flag must leave it out along with the
    // false one.
    Insert("a", {{int64_t{1}, int64_t{10}, int64_t{1}}, {int64_t{2}, int64_t{20}, int64_t{0}},
                 {int64_t{6}, int64_t{60}, int64_t{1}}, {int64_t{7}, Cell{}, Cell{}}});
    Insert("b", {{int64_t{1}, int64_t{1}}, {int64_t{6}, int64_t{2}}, {int64_t{6}, int64_t{1}}});
    // Group 1 sums to 5 + 2 = 7, group 2 to 1 with its NULL skipped, and group 3 to 4, which makes
    // the running sums 7, 8 and 12.
    Insert("g", {{int64_t{1}, int64_t{5}}, {int64_t{2}, int64_t{1}}, {int64_t{1}, int64_t{2}},
                 {int64_t{3}, int64_t{4}}, {int64_t{2}, Cell{}}});
    Insert("n", {{int64_t{2}}, {int64_t{4}}, {Cell{}}});
  }

  static Lines Sorted(Lines lines) {
    // Lines sort as text, where 10 comes before 2, so expected rows have to be listed in that
    // order.
    std::sort(lines.begin(), lines.end());
    return lines;
  }
};

TEST_F(CasesTest, SelectResults) {
  // AVG over 2, 4 and NULL divides 6 by the two values present and gives 3; over no rows SUM, MIN
  // and MAX give NULL, but COUNT and AVG give 0. A condition on b.y in WHERE drops the rows a LEFT
  // JOIN filled with NULL, while the same condition in ON keeps them. Of the 4 x 3 pairs of a and
  // b, a.x = 1 OR b.y = 2 takes three for x 1 and one each for 2, 6 and 7.
  const struct {
    const char* text;
    Lines rows;
    bool sorted;
  } cases[] = {
      {"SELECT AVG(v) FROM n", {"3"}, false},
      {"SELECT SUM(v), COUNT(*), AVG(v) FROM n WHERE v > 10", {"NULL|0|0"}, false},
      {"SELECT COUNT(v), MIN(v) FROM n WHERE v > 10", {"0|NULL"}, false},
      {"SELECT MAX(x) FROM a WHERE x < 0 OR x IS NULL", {"NULL"}, false},
      {"SELECT g, RUNSUM(v) FROM g GROUP BY g", {"1|7", "2|8", "3|12"}, false},
      {"SELECT g, SUM(v), COUNT(v), COUNT(*) FROM g GROUP BY g HAVING SUM(v) > 1", {"1|7|2|2", "3|4|1|1"}, false},
      {"SELECT g, MAX(v), SUM(v) FROM g GROUP BY g HAVING SUM(v) > 5", {"1|5|7"}, false},
      {"SELECT g, SUM(v) AS total FROM g GROUP BY g HAVING total > 4 OR g = 2", {"1|7", "2|1"}, false},
      {"SELECT g, AVG(v) FROM g GROUP BY g", {"1|3.5", "2|1", "3|4"}, false},
      {"SELECT g FROM g GROUP BY g ORDER BY g TOP 2", {"1", "2"}, false},
      {"SELECT g FROM g GROUP BY g ORDER BY g DESC TOP 2", {"3", "2"}, false},
      {"SELECT DISTINCT g, COUNT(*) FROM g GROUP BY g", {"1|2", "2|2", "3|1"}, false},
      {"SELECT 10, COUNT(*) FROM g", {"10|5"}, false},
      {"SELECT a.x, b.y, b.k FROM a LEFT JOIN b ON a.x = b.x", {"1|1|1", "2|NULL|NULL", "6|1|3", "6|2|2", "7|NULL|NULL"}, true},
      {"SELECT a.x, b.y FROM a LEFT JOIN b ON a.x = b.x WHERE b.y = 1", {"1|1", "6|1"}, true},
      {"SELECT a.x, b.y FROM a LEFT JOIN b ON a.x = b.x AND b.y = 1", {"1|1", "2|NULL", "6|1", "7|NULL"}, true},
      {"SELECT a.x, b.y FROM b RIGHT JOIN a ON a.x = b.x", {"1|1", "2|NULL", "6|1", "6|2", "7|NULL"}, true},
      {"SELECT a.x, b.y FROM a, b WHERE a.x = b.x AND a.x > 5", {"6|1", "6|2"}, true},
      {"SELECT a.x, b.y FROM a, b WHERE a.x = 1 OR b.y = 2", {"1|1", "1|1", "1|2", "2|2", "6|2", "7|2"}, true},
      {"SELECT x FROM a, b WHERE b.y = 2", {"1", "2", "6", "7"}, true},
      {"SELECT x FROM a WHERE flag", {"1", "6"}, true},
      {"SELECT a.x FROM a, a c WHERE a.x = c.x", {"1", "2", "6", "7"}, true},
      {"SELECT x FROM a TOP 3", {"1", "2", "6"}, false},
      {"SELECT x FROM a UNION SELECT x FROM b", {"1", "2", "6", "7"}, true},
      {"SELECT x FROM b UNION ALL SELECT x FROM b", {"1", "1", "6", "6", "6", "6"}, true},
      {"SELECT x FROM b UNION SELECT x FROM b", {"1", "6"}, true},
      {"SELECT x FROM a WHERE x IN (SELECT x FROM b)", {"1", "6"}, true},
      {"SELECT x FROM a WHERE x NOT IN (SELECT x FROM b WHERE y = 2)", {"1", "2", "7"}, true},
      {"SELECT x, LASTAUTOINC('b') FROM a WHERE x < LASTAUTOINC('b')", {"1|3", "2|3"}, true},
  };
  for (const auto& c : cases) {
    // Each statement runs both ways, and a live result must hold the same rows as the other kind.
    for (const bool live : {false, true}) {
      try {
        const Lines rows = Query(c.text, live);
        EXPECT_EQ(c.sorted ? Sorted(rows) : rows, c.rows) << c.text << (live ? " (live)" : "");
      } catch (const EKORVELEngineError& e) {
        ADD_FAILURE() << c.text << ": " << e.ErrorMessage;
      }
    }
  }
}

TEST_F(CasesTest, Messages) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"SELECT g FROM g HAVING g > 1", "A GROUP BY clause must exist in order to use the HAVING clause"},
      {"SELECT COUNT(*) FROM g HAVING COUNT(g) > 1", "A GROUP BY clause must exist in order to use the HAVING clause"},
      {"SELECT g, COUNT(*) FROM g", "Invalid use of aggregate function(s), the necessary GROUP BY clause is missing"},
      {"SELECT g, MAX(v) FROM g GROUP BY g HAVING SUM(v) > 5", "Expression in HAVING clause not found in source columns"},
      {"SELECT x FROM a, a", "Duplicate table correlation name 'a' found in source tables"},
      {"SELECT x, y FROM a UNION SELECT x FROM b",
       "The number of columns  in the UNION query must match the  number of columns in the master query"},
      {"SELECT x, y FROM a UNION ALL SELECT x FROM b",
       "The number of columns  in the UNION ALL query must match the  number of columns in the master query"},
      {"SELECT x FROM a ORDER BY 3", "Invalid column number '3' specified in ORDER BY clause"},
      {"SELECT x FROM a ORDER BY q", "Invalid column name 'q' or table correlation name '' specified in ORDER BY clause"},
      {"SELECT g FROM g GROUP BY 2", "Invalid column number '2' specified in GROUP BY clause"},
      {"SELECT z.* FROM a", "Invalid column name '*' or table correlation name 'z' specified in source columns"},
      {"SELECT a.x FROM a JOIN b ON a.x = b.x JOIN b c ON a.y = c.x JOIN g ON b.y + c.y = g.g",
       "The join condition cannot contain multiple table correlation names in either the left or right operand in "
       "WHERE or JOIN clause"},
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorOf(c.text), c.message) << c.text;
  const std::string location = directory->GetLocation();
  EXPECT_EQ(ErrorOf("COMMIT"), "Transaction not in progress for database '" + location + "'");
  EXPECT_EQ(ErrorOf("ROLLBACK"), "Transaction not in progress for database '" + location + "'");
}

TEST_F(CasesTest, ResultNames) {
  // A repeated column name gets the suffix on its first use (x_1, x), a repeated Expression on its
  // second (Expression, Expression_1).
  const struct {
    const char* text;
    std::vector<std::string> names;
  } cases[] = {
      {"SELECT x, x FROM a", {"x_1", "x"}},
      {"SELECT COUNT(*) FROM a", {"Count Of *"}},
      {"SELECT SUM(x + y), SUM(x), AVG(y) AS m FROM a", {"Sum Of Expr", "Sum Of x", "m"}},
      {"SELECT x + 1, y * 2 FROM a", {"Expression", "Expression_1"}},
      {"SELECT * FROM b", {"x", "y", "k"}},
  };
  for (const auto& c : cases) {
    TDataCursor* cursor = Run(c.text);
    ASSERT_NE(cursor, nullptr) << c.text;
    EXPECT_EQ(ColumnNames(*cursor), c.names) << c.text;
  }
}

TEST_F(CasesTest, TransactionsAndStatementTexts) {
  EXPECT_EQ(ErrorOf("START TRANSACTION; START TRANSACTION"),
            "Transaction already in progress for database '" + directory->GetLocation() + "'");
  // The first START TRANSACTION had taken effect when the second was refused, so that transaction
  // has to be ended before the test goes on.
  Run("ROLLBACK");
  TDataCursor* cursor = Run("SELECT x FROM a; SELECT x FROM b WHERE x = 6;");
  ASSERT_NE(cursor, nullptr);
  EXPECT_EQ(Rows(*cursor), (Lines{"6", "6"}));
  // The cursor is that of the last SELECT, but the count covers both: 4 rows of a plus 2 of b.
  EXPECT_EQ(statement->RowsAffected, 6);
  Run("SELECT x FROM a; START TRANSACTION; SELECT x FROM b; ROLLBACK");
  // The three rows selected inside the rolled-back transaction do not count, which leaves the 4 of
  // a and not 7.
  EXPECT_EQ(statement->RowsAffected, 4);
  EXPECT_FALSE(directory->InTransaction());
}

TEST_F(CasesTest, PreparedSelectRunsAgainWithNewParameters) {
  statement = std::make_unique<TQueryStatement>(*directory);
  statement->Prepare("SELECT x FROM a WHERE x > ? ORDER BY x");
  TFieldDescriptor parameter = TypedField("p", edtInteger);
  parameter.PhysicalSize = 4;
  const auto run = [&](int32_t bound) {
    // A parameter is passed as one byte that tells whether there is a value, 1 here, followed by
    // its bytes, so an integer takes 5.
    uint8_t values[5] = {1};
    std::memcpy(values + 1, &bound, 4);
    TDataCursor* cursor = nullptr;
    statement->Execute(cursor, 1, std::span(&parameter, 1), values);
    return Rows(*cursor);
  };
  EXPECT_EQ(run(1), (Lines{"2", "6", "7"}));
  EXPECT_EQ(run(1), (Lines{"2", "6", "7"}));
  EXPECT_EQ(run(5), (Lines{"6", "7"}));
}

// Each run takes its parameter as bound then: a value of another type than the last
// run's is checked and compared as its own (a fraction matches no integer, a text is
// refused), and a later run of the first type answers as before.
TEST_F(CasesTest, PreparedSelectFollowsEachRunsParameterType) {
  statement = std::make_unique<TQueryStatement>(*directory);
  statement->Prepare("SELECT x FROM a WHERE x = ?");
  struct TRun {
    uint8_t type;
    std::vector<uint8_t> bytes;  // none: NULL
    std::optional<Lines> rows;   // none: refused
  };
  const auto integer = [](int32_t value) {
    std::vector<uint8_t> bytes(4);
    std::memcpy(bytes.data(), &value, 4);
    return bytes;
  };
  const auto real = [](double value) {
    std::vector<uint8_t> bytes(8);
    std::memcpy(bytes.data(), &value, 8);
    return bytes;
  };
  // The order matters: integer runs stand before and after a float, a refused text and a NULL, so
  // anything kept from an earlier type would show. 6.5 finds no row, 6.0 finds x 6, and a NULL
  // equals nothing, so it gives an empty result and not an error.
  const TRun runs[] = {
      {edtInteger, integer(2), Lines{"2"}}, {edtInteger, integer(6), Lines{"6"}}, {edtFloat, real(6.5), Lines{}},
      {edtFloat, real(6.0), Lines{"6"}},    {edtString, {'6', 0}, std::nullopt},  {edtInteger, integer(7), Lines{"7"}},
      {edtInteger, {}, Lines{}},            {edtInteger, integer(1), Lines{"1"}},
  };
  for (size_t i = 0; i < std::size(runs); ++i) {
    const TRun& run = runs[i];
    TFieldDescriptor parameter = TypedField("p", run.type);
    // A NULL has no bytes to take the size from, so it gets the 4 of an integer, with zeros after
    // its flag.
    parameter.PhysicalSize = static_cast<uint16_t>(run.bytes.empty() ? 4 : run.bytes.size());
    std::vector<uint8_t> values(1 + parameter.PhysicalSize, 0);
    values[0] = run.bytes.empty() ? 0 : 1;
    std::copy(run.bytes.begin(), run.bytes.end(), values.begin() + 1);
    TDataCursor* cursor = nullptr;
    if (!run.rows) {
      // The statement must survive the refusal, for the next run uses it again without a new
      // Prepare.
      EXPECT_THROW(statement->Execute(cursor, 1, std::span(&parameter, 1), values), EKORVELEngineError) << i;
      continue;
    }
    statement->Execute(cursor, 1, std::span(&parameter, 1), values);
    ASSERT_NE(cursor, nullptr) << i;
    EXPECT_EQ(Rows(*cursor), *run.rows) << i;
  }
}

}  // namespace
}  // namespace korvel::test

namespace korvel::test {
namespace {

// The row limit counts result rows: groups keep every source row's share.
TEST_F(CasesTest, RowLimitCountsGroupsNotSourceRows) {
  // Had the limit of 2 counted source rows, reading would stop after (1, 5) and (2, 1) and group 1
  // would give 5; the 2 in the third row still has to be added.
  EXPECT_EQ(Query("SELECT g, SUM(v) FROM g GROUP BY g", false, 2), (Lines{"1|7", "2|1"}));
  // Two limits meet here and the smaller one holds: TOP 5 would allow all three groups, the limit
  // of 1 leaves the first in descending order.
  EXPECT_EQ(Query("SELECT g, SUM(v) FROM g GROUP BY g ORDER BY g DESC TOP 5", false, 1), (Lines{"3|4"}));
  EXPECT_EQ(Query("SELECT x FROM a UNION SELECT x FROM b ORDER BY x", false, 3), (Lines{"1", "2", "6"}));
  EXPECT_EQ(Query("SELECT COUNT(*) FROM g WHERE v > 1"), (Lines{"3"}));
}

// A UNION part's longer texts keep their length in the merged result.
TEST_F(CasesTest, UnionKeepsTheLongestTexts) {
  // The narrow table comes first in the UNION, so a result sized by its first part would cut the
  // twelve letters to three.
  MakeTable("shortText", {TypedField("t", edtString, 3)});
  MakeTable("longText", {TypedField("t", edtString, 12)});
  Insert("shortText", {{std::string("abc")}});
  Insert("longText", {{std::string("abcdefghijkl")}});
  EXPECT_EQ(Sorted(Query("SELECT t FROM shortText UNION SELECT t FROM longText")), (Lines{"abc", "abcdefghijkl"}));
  // Text expressions keep their last character, materialised and computed alike.
  for (const bool live : {false, true}) {
    // t is 3 wide and t + 'x' needs 4, so a result column as wide as the field would lose the x.
    EXPECT_EQ(Query("SELECT t + 'x', UPPER(t) FROM shortText", live), (Lines{"abcx|ABC"}));
  }
}

}  // namespace
}  // namespace korvel::test

namespace korvel::test {
namespace {

// Makes a table whose first record has a 600-byte blob and whose second has none, then reads the
// blobs back through the result's own cursor, so both a filled and an empty blob must survive the
// copy.
class BlobResultTest : public QueryTest {
 protected:
  void SetUp() override {
    QueryTest::SetUp();
    MakeTable("m", {TypedField("id", edtInteger), TypedField("body", edtBlob)});
    TDataCursor cursor(*directory);
    cursor.SetTableName("m");
    cursor.Open();
    std::vector<uint8_t> record(cursor.RecordBufferSize());
    for (int32_t id : {1, 2}) {
      // One buffer serves both records, so it is reset each time; otherwise the second record
      // would start with the first one's blob field.
      cursor.InitRecord(record.data());
      cursor.SetFieldData(1, record.data(), false, false, reinterpret_cast<const uint8_t*>(&id));
      if (id == 1) {
        const std::string text(600, 'q');
        // The blob is opened and written against the record buffer before the append, so the
        // record goes in with its blob in place.
        ASSERT_EQ(cursor.OpenBlob(2, record.data(), false, nullptr, false, false, 2), 0);
        ASSERT_EQ(cursor.PutBlob(2, record.data(), false, static_cast<int32_t>(text.size()),
                                 reinterpret_cast<const uint8_t*>(text.data()), 0),
                  0);
      }
      cursor.AppendRecord(record.data(), false);
    }
    cursor.Close();
  }

  // Each record's blob bytes (by the result's field 2), "NULL" for none.
  static std::vector<std::string> Bodies(TDataCursor& cursor) {
    std::vector<std::string> bodies;
    std::vector<uint8_t> record(cursor.RecordBufferSize());
    cursor.SetToBegin();
    while (cursor.GetNextRecord(record.data()) == 0) {
      const TFieldDescriptor& field = cursor.GetFieldDesc(2);
      // The byte at the field's offset tells whether there is a value; 0 means NULL, and the blob
      // is then not read.
      bodies.push_back(record[field.Offset] == 0 ? "NULL" : cursor.ReadBlobValue(2, record.data(), false));
    }
    std::sort(bodies.begin(), bodies.end());
    return bodies;
  }
};

TEST_F(BlobResultTest, BlobColumnsAreCopiedWhole) {
  const std::vector<std::string> expected = {"NULL", std::string(600, 'q')};
  EXPECT_EQ(Bodies(*Run("SELECT id, body FROM m ORDER BY id")), expected);
  EXPECT_EQ(Bodies(*Run("SELECT id, body FROM m", true)), expected);
  // Each part of the UNION ALL brings one record, the first with a blob and the second without.
  EXPECT_EQ(Bodies(*Run("SELECT id, body FROM m WHERE id = 1 UNION ALL SELECT id, body FROM m WHERE id = 2")),
            expected);
}

}  // namespace
}  // namespace korvel::test

namespace korvel::test {
namespace {

// A join whose smaller inner table comes to drive gives the same rows at every run.
TEST_F(CasesTest, PreparedJoinRunsAgainAlike) {
  for (const char* text : {"SELECT a.x, b.y FROM a JOIN b ON a.x = b.x", "SELECT a.x, b.y FROM a, b WHERE a.x = b.x AND b.y = 1",
                           "SELECT a.x, b.y FROM a LEFT JOIN b ON a.x = b.x WHERE a.x > 1"}) {
    statement = std::make_unique<TQueryStatement>(*directory);
    statement->Prepare(text);
    TDataCursor* cursor = nullptr;
    statement->Execute(cursor);
    const Lines first = Sorted(Rows(*cursor));
    statement->Execute(cursor);
    EXPECT_EQ(Sorted(Rows(*cursor)), first) << text;
    // Two empty results would agree as well, so there must be rows for the comparison to mean
    // anything.
    EXPECT_FALSE(first.empty()) << text;
  }
}

}  // namespace
}  // namespace korvel::test

namespace korvel::test {
namespace {

// Join comparisons that would make the joins run in a circle are refused.
TEST_F(CasesTest, CircularJoinsAreRefused) {
  MakeTable("c", {TypedField("x", edtInteger), TypedField("y", edtInteger)});
  // The conditions tie a to b, b to c, and c back to a through a.y = c.y. The refusal must be the
  // same with and without NOJOINOPTIMIZE, and it needs no rows, as c stays empty.
  for (const char* nojoin : {"", " NOJOINOPTIMIZE"}) {
    EXPECT_EQ(ErrorOf(std::string("SELECT a.x FROM a JOIN b ON a.x = b.x JOIN c ON c.x = b.x AND a.y = c.y") + nojoin),
              "Internal join error - table correlation name \"a\" is reached by join conditions in a circle in WHERE "
              "or JOIN clause");
  }
}

TEST_F(CasesTest, EncryptedResultTable) {
  EXPECT_EQ(Sorted(Query("SELECT x FROM a WHERE x > 5 ENCRYPTED WITH 'secret'")), (Lines{"6", "7"}));
  // The password named in the statement must not remain in the session once the query has run.
  EXPECT_FALSE(session->HasPassword("secret"));
}

}  // namespace
}  // namespace korvel::test

namespace korvel::test {
namespace {

// A statement whose prepare failed refuses to run rather than run half checked.
TEST_F(CasesTest, FailedPrepareDoesNotRun) {
  statement = std::make_unique<TQueryStatement>(*directory);
  EXPECT_THROW(statement->Prepare("SELECT nothere FROM a"), EKORVELEngineError);
  TDataCursor* cursor = nullptr;
  EXPECT_THROW(statement->Execute(cursor), EKORVELEngineError);
  // The cursor still holds the null it was given, so a caller cannot take it for a result.
  EXPECT_EQ(cursor, nullptr);
}

}  // namespace
}  // namespace korvel::test

namespace korvel::test {
namespace {

// GROUP BY over more groups than the rows folded in memory hold: the groups folded
// while the rows are read and those the sort folds give the same values (counts,
// averages over NULLs, running sums, the first row's other columns).
TEST_F(CasesTest, GroupsBeyondTheFoldedOnesAgree) {
  constexpr int kGroups = 4000;
  MakeTable("wide", {TypedField("s", edtString, 250), TypedField("v", edtInteger)});
  // Long names make wide rows, so that few groups fill the fold; ordered as numbers.
  const auto name = [](int group) {
    // Padding to four digits makes text order equal number order up to 3999; with the 236 letters
    // a name is 240 long and fits the field's 250.
    char number[8];
    std::snprintf(number, sizeof number, "%04d", group);
    return std::string(236, 'w') + number;
  };
  const auto first = [](int group) { return group % 5 == 0 ? Cell{} : Cell{int64_t{group}}; };
  std::vector<Row> rows;
  // All first rows go in before any second one, so the two rows of a group lie 4000 rows apart and
  // a group met in the first pass must be found again much later.
  for (int pass = 0; pass < 2; ++pass) {
    for (int group = 0; group < kGroups; ++group) {
      rows.push_back({name(group), pass == 0 ? first(group) : Cell{int64_t{2 * group + 1}}});
    }
  }
  Insert("wide", rows);
  Lines counts, firsts, runningSums;
  int64_t running = 0;
  for (int group = 0; group < kGroups; ++group) {
    // Group 7 holds 7 and 15: sum 22, count 2, average 11. Group 5 holds NULL and 11: sum 11,
    // count 1, average 11, while COUNT(*) is 2 for both.
    const bool hasFirst = group % 5 != 0;
    const int64_t sum = (hasFirst ? group : 0) + 2 * group + 1;
    const int count = hasFirst ? 2 : 1;
    char average[64];
    // Six significant digits are enough to print each average exactly: the largest is 7991 (group
    // 3995), and halves such as 9.5 for group 6 add one digit.
    std::snprintf(average, sizeof average, "%.6g", static_cast<double>(sum) / count);
    counts.push_back(name(group) + "|2|" + std::to_string(count) + "|" + std::to_string(sum) + "|" + average);
    firsts.push_back(name(group) + "|" + (hasFirst ? std::to_string(group) : "NULL"));
    running += sum;
    runningSums.push_back(name(group) + "|" + std::to_string(running));
  }
  EXPECT_EQ(Query("SELECT s, COUNT(*), COUNT(v), SUM(v), AVG(v) FROM wide GROUP BY s"), counts);
  // v stands outside an aggregate and takes the value of the group's first row, even where that is
  // NULL and the second row has a number.
  EXPECT_EQ(Query("SELECT s, v FROM wide GROUP BY s"), firsts);
  EXPECT_EQ(Query("SELECT s, RUNSUM(v) FROM wide GROUP BY s"), runningSums);
}

}  // namespace
}  // namespace korvel::test

namespace korvel::test {
namespace {

// Texts grouped under a language are left to the sort, which compares them under it;
// without one the groups are folded while the rows are read. Both give the groups in
// order.
TEST_F(CasesTest, TextGroupsWithAndWithoutALanguage) {
  MakeTable("t", {TypedField("s", edtString, 10), TypedField("v", edtInteger)});
  Insert("t", {{std::string("pear"), int64_t{1}}, {std::string("apple"), int64_t{2}}, {Cell{}, int64_t{4}},
               {std::string("pear"), int64_t{8}}, {std::string("fig"), Cell{}}, {Cell{}, int64_t{16}}});
  // NULL texts form one group, 4 + 16 = 20, which comes first; fig has only a NULL to add, so its
  // sum is NULL although COUNT(*) finds the row.
  const Lines groups = {"NULL|20|2", "apple|2|1", "fig|NULL|1", "pear|9|2"};
  for (const char* language : {"", " LANGUAGE 'English (USA)'"}) {
    EXPECT_EQ(Query(std::string("SELECT s, SUM(v), COUNT(*) FROM t GROUP BY s") + language), groups) << language;
  }
}

}  // namespace
}  // namespace korvel::test
