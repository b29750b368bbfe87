// Joins whose target has an index on the joined column: the target's matching records
// are found through the index for each owner row, or, where no index answers or
// something else narrows the target, through a filter. Either way the rows, and their
// order, are those of the same join over tables without indexes.

#include <algorithm>
#include <regex>

#include "engine/sql/tests/QueryFixture.h"

namespace korvel::test {
namespace {

using Lines = std::vector<std::string>;

class IndexedJoinTest : public QueryTest {
 protected:
  void SetUp() override {
    QueryTest::SetUp();
    // "a" and "b" are indexed on x (and "b" also on y); "ua" and "ub" hold the same rows
    // without indexes.
    const std::vector<Row> aRows = {{int64_t{1}, int64_t{10}}, {Cell{}, int64_t{20}}, {int64_t{3}, int64_t{30}},
                                    {int64_t{5}, Cell{}}, {int64_t{3}, int64_t{31}}};
    const std::vector<Row> bRows = {{int64_t{3}, int64_t{1}}, {int64_t{1}, int64_t{2}}, {int64_t{3}, int64_t{3}},
                                    {Cell{}, int64_t{1}}, {int64_t{2}, int64_t{5}}, {int64_t{3}, Cell{}},
                                    {int64_t{4}, int64_t{3}}, {int64_t{1}, int64_t{4}}};
    for (const char* name : {"a", "ua"}) {
      MakeTable(name, {TypedField("x", edtInteger), TypedField("y", edtInteger)},
                name[0] == 'a' ? std::vector<std::vector<uint16_t>>{{1}} : std::vector<std::vector<uint16_t>>{});
      Insert(name, aRows);
    }
    for (const char* name : {"b", "ub"}) {
      MakeTable(name, {TypedField("x", edtInteger), TypedField("y", edtInteger)},
                name[0] == 'b' ? std::vector<std::vector<uint16_t>>{{1}, {2}} : std::vector<std::vector<uint16_t>>{});
      Insert(name, bRows);
    }
  }

  // `text` over the tables named by "$a", "$b"...: those with indexes for no `prefix`,
  // the plain copies for "u".
  static std::string Over(const char* text, const std::string& prefix) {
    return std::regex_replace(text, std::regex("\\$([a-z])"), prefix + "$1");
  }

  // The rows of `text`, run twice by one prepared statement (both runs must agree).
  Lines RunTwice(const std::string& text) {
    statement = std::make_unique<TQueryStatement>(*directory);
    statement->Prepare(text);
    TDataCursor* cursor = nullptr;
    statement->Execute(cursor);
    const Lines first = Rows(*cursor);
    statement->Execute(cursor);
    EXPECT_EQ(Rows(*cursor), first) << text << " (second run)";
    return first;
  }
};

TEST_F(IndexedJoinTest, SameRowsAsWithoutIndexes) {
  const char* cases[] = {
      "SELECT p.x, p.y, q.y FROM $a p JOIN $b q ON p.x = q.x",
      "SELECT p.x, q.y FROM $a p JOIN $b q ON p.x = q.x NOJOINOPTIMIZE",
      // NULL owner values match nothing; the LEFT join keeps their rows.
      "SELECT p.x, p.y, q.y FROM $a p LEFT JOIN $b q ON p.x = q.x",
      "SELECT p.x, q.y FROM $b q RIGHT JOIN $a p ON p.x = q.x",
      // Conditions no index answers are tested on the keyed records.
      "SELECT p.x, q.y FROM $a p LEFT JOIN $b q ON p.x = q.x AND q.y > 1",
      "SELECT p.x, q.x FROM $a p JOIN $b q ON q.x < p.x",
      "SELECT p.x, q.x FROM $a p JOIN $b q ON q.x >= p.x AND q.x <= p.y NOJOINOPTIMIZE",
      // Keys outside one range: the filter serves.
      "SELECT p.x, q.x FROM $a p JOIN $b q ON p.x <> q.x NOJOINOPTIMIZE",
      // A WHERE condition that narrows the target by a filter of its own.
      "SELECT p.x, q.y FROM $a p JOIN $b q ON p.x = q.x WHERE q.x > 1 NOJOINOPTIMIZE",
      "SELECT p.x, q.y FROM $a p JOIN $b q ON p.x = q.x WHERE q.y > 1 AND p.y > 10",
      "SELECT p.x, p.y, q.y FROM $a p, $b q WHERE q.y IN (1, 3, 5) AND p.x = q.x",
      "SELECT p.x, p.y, q.y FROM $a p LEFT JOIN $b q ON p.x = q.x WHERE q.y IN (2, 3, 4) OR q.y IS NULL",
      // A chain: the second join's owner is itself walked through its keys.
      "SELECT p.x, q.y, r.x FROM $a p JOIN $b q ON p.x = q.x JOIN $b r ON q.y = r.y NOJOINOPTIMIZE",
      "SELECT p.x, q.y, r.x FROM $a p LEFT JOIN $b q ON p.x = q.x LEFT JOIN $b r ON q.y = r.x",
  };
  for (const char* text : cases) {
    const std::string indexed = Over(text, "");
    const std::string plain = Over(text, "u");
    try {
      const Lines expected = Query(plain);
      EXPECT_FALSE(expected.empty()) << plain;
      EXPECT_EQ(RunTwice(indexed), expected) << indexed;
    } catch (const EKORVELEngineError& e) {
      ADD_FAILURE() << text << ": " << e.ErrorMessage;
    }
  }
}

// Walks over more records than one read takes, over an index's slots and over a
// filtered view (the plain copies), each starting again for every owner row: "c"
// matches about 100 records of each key, some deleted before the run.
TEST_F(IndexedJoinTest, LongWalksReadInRuns) {
  std::vector<Row> rows;
  for (int64_t i = 0; i < 400; ++i) rows.push_back({i % 3, i, int64_t{i % 11 == 0 ? 1 : 0}});
  for (const char* name : {"c", "uc"}) {
    MakeTable(name, {TypedField("x", edtInteger), TypedField("y", edtInteger), TypedField("gone", edtInteger)},
              name[0] == 'c' ? std::vector<std::vector<uint16_t>>{{1}} : std::vector<std::vector<uint16_t>>{});
    Insert(name, rows);
    Run(std::string("DELETE FROM ") + name + " WHERE gone = 1");
  }
  for (const char* text : {"SELECT p.x, q.y FROM $a p JOIN $c q ON p.x = q.x NOJOINOPTIMIZE",
                           "SELECT q.y FROM $c q WHERE q.x = 1"}) {
    const std::string indexed = Over(text, "");
    const std::string plain = Over(text, "u");
    const Lines expected = Query(plain);
    EXPECT_GT(expected.size(), 64u) << plain;
    EXPECT_EQ(RunTwice(indexed), expected) << indexed;
  }
}

// A prepared join run again after its target changed finds the target's records as
// they are now, not as the owner values led to them in the run before, nor as a plain
// join's target showed them then.
TEST_F(IndexedJoinTest, ARunAfterTheTargetChangedSeesTheChange) {
  const char* texts[] = {"SELECT p.x, p.y, q.y FROM $a p, $b q WHERE q.y IN (1, 2, 3, 4, 5) AND p.x = q.x",
                         "SELECT p.x, p.y, q.x, q.y FROM $a p, $b q WHERE q.y IN (1, 2, 3) AND p.y < 25"};
  for (const char* text : texts) {
    TQueryStatement prepared(*directory);
    prepared.Prepare(Over(text, ""));
    TDataCursor* cursor = nullptr;
    prepared.Execute(cursor);
    const Lines before = Rows(*cursor);
    EXPECT_EQ(before, Query(Over(text, "u"))) << text;
    for (const char* name : {"b", "ub"}) Run(std::string("UPDATE ") + name + " SET x = 5, y = 2 WHERE y IN (2, 3)");
    prepared.Execute(cursor);
    const Lines expected = Query(Over(text, "u"));
    EXPECT_NE(expected, before) << text;
    EXPECT_EQ(Rows(*cursor), expected) << text;
    for (const char* name : {"b", "ub"}) Run(std::string("UPDATE ") + name + " SET y = 3 WHERE x = 5 AND y = 2");
  }
}

}  // namespace
}  // namespace korvel::test
