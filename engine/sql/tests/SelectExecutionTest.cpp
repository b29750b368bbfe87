// Single-table SELECT: materialised and live results, WHERE, ORDER BY, TOP and the
// row limit, result names, computed columns of a live result, a WHERE an index bounds.

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>

#include "engine/sql/TCreateField.h"
#include "engine/sql/TDataQuery.h"
#include "engine/sql/TSourceTable.h"
#include "engine/sql/tests/QueryFixture.h"

namespace korvel::test {
namespace {

class SelectTest : public QueryTest {
 protected:
  void SetUp() override {
    QueryTest::SetUp();
    MakeTable("t", {TypedField("a", edtInteger), TypedField("s", edtString, 10), TypedField("f", edtFloat)}, {{1}});
    Insert("t", {{int64_t{3}, std::string("c"), 1.5},
                 {int64_t{1}, std::string("a"), 2.5},
                 {int64_t{2}, std::string("b"), Cell{}},
                 {Cell{}, std::string("z"), 4.0}});
  }
};

TEST_F(SelectTest, MaterialisedRowsWhereAndOrder) {
  EXPECT_EQ(Query("SELECT a, s FROM t WHERE a >= 2 ORDER BY a"), (std::vector<std::string>{"2|b", "3|c"}));
  EXPECT_EQ(Query("SELECT s, a * 2 AS d FROM t WHERE f IS NULL"), (std::vector<std::string>{"b|4"}));
  EXPECT_EQ(Query("SELECT * FROM t ORDER BY s DESC").front(), "NULL|z|4");
}

// A plain column of each stored type reaches a materialised result as the table holds
// it, NULL and a text ending in a two-byte character included: the rows read the same
// as the table's own cursor gives them.
TEST_F(SelectTest, PlainColumnsOfEveryTypeCopyUnchanged) {
  MakeTable("v", {TypedField("s", edtString, 10), TypedField("i", edtSmallInt), TypedField("w", edtWord),
                  TypedField("n", edtInteger), TypedField("l", edtLargeInt), TypedField("f", edtFloat),
                  TypedField("d", edtDate), TypedField("t", edtTime), TypedField("ts", edtTimeStamp),
                  TypedField("b", edtBoolean)});
  Insert("v", {{std::string("ab"), int64_t{-3}, int64_t{65000}, int64_t{7}, int64_t{1} << 40, 2.5, int64_t{738000},
                int64_t{3600000}, 6.3e13, int64_t{1}},
               {std::string("xyz\xB0\xA1"), int64_t{0}, int64_t{0}, int64_t{-1}, int64_t{0}, -0.5, int64_t{1},
                int64_t{0}, 0.0, int64_t{0}},
               Row(10, Cell{})});
  const std::vector<std::string> stored = Query("SELECT * FROM v", true);
  ASSERT_EQ(stored.size(), 3u);
  EXPECT_EQ(stored[2], "NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL");
  EXPECT_EQ(Query("SELECT s, i, w, n, l, f, d, t, ts, b FROM v WHERE n IS NULL OR n <> 0"), stored);
}

// A text column reaches the result as the field writer stores it: a text that fits
// its field unchanged, an empty one as NULL, a case-changing field's text in its case,
// and a stored text the writer would not keep (ending in a blank, or filling the whole
// field without its terminating zero) trimmed or cut on a GBK character edge.
TEST_F(SelectTest, TextColumnsStoreAsTheFieldWriterWould) {
  TFieldDescriptor upper = TypedField("u", edtString, 5);
  upper.CharCase = fccUpper;
  MakeTable("x", {TypedField("n", edtInteger), TypedField("s", edtString, 5), upper});
  struct Case {
    const char* name;
    std::string stored;  // the bytes of field s, written past the field writer
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"fills the field", "abcde", "abcde"},
      {"shorter", "ab", "ab"},
      {"empty", "", "NULL"},
      {"ends in a blank", "ab  ", "ab"},
      {"no terminating zero", "abcdef", "abcde"},
      {"two-byte character at the cut", "abcd\xB0\xA1", "abcd"},
  };
  TDataCursor cursor(*directory);
  cursor.SetTableName("x");
  cursor.Open();
  std::vector<uint8_t> record(cursor.RecordBufferSize());
  const TFieldDescriptor& text = cursor.GetFieldDesc(2);
  for (size_t i = 0; i < cases.size(); ++i) {
    cursor.InitRecord(record.data());
    const int32_t n = static_cast<int32_t>(i);
    cursor.SetFieldData(1, record.data(), false, false, reinterpret_cast<const uint8_t*>(&n));
    cursor.SetFieldData(3, record.data(), false, false, reinterpret_cast<const uint8_t*>("aB"));
    record[text.Offset] = cases[i].stored.empty() ? 0 : 1;
    std::memcpy(&record[text.Offset + 1], cases[i].stored.data(), cases[i].stored.size());
    cursor.AppendRecord(record.data(), false);
  }
  cursor.Close();
  const std::vector<std::string> rows = Query("SELECT n, s, u FROM x WHERE n >= 0");
  ASSERT_EQ(rows.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(rows[i], std::to_string(i) + "|" + cases[i].expected + "|AB") << cases[i].name;
  }
}

TEST_F(SelectTest, TopAndRowLimit) {
  EXPECT_EQ(Query("SELECT a FROM t ORDER BY a DESC TOP 2"), (std::vector<std::string>{"3", "2"}));
  EXPECT_EQ(Query("SELECT s FROM t", false, 0).size(), 0u);
  EXPECT_EQ(Query("SELECT s FROM t", false, 3).size(), 3u);
}

// A WHERE's text search reads a memo whole, zero bytes included, as the full-text
// index does: "abc\0xyz" holds the one word ABCXYZ (a zero byte neither ends a word
// nor enters it).
TEST_F(SelectTest, TextSearchReadsAMemoWhole) {
  using namespace std::string_literals;
  TFieldDescriptor memo = TypedField("b", edtBlob);
  memo.SubType = edsMemo;
  MakeTable("m", {TypedField("n", edtInteger), memo});
  {
    TDataCursor cursor(*directory);
    cursor.SetTableName("m");
    cursor.Open();
    std::vector<uint8_t> record(cursor.RecordBufferSize());
    const std::vector<std::string> bodies = {"abc\0xyz"s, "abc", "\0\0 pqr"s};
    for (size_t i = 0; i < bodies.size(); ++i) {
      cursor.InitRecord(record.data());
      const int32_t n = static_cast<int32_t>(i + 1);
      cursor.SetFieldData(1, record.data(), false, false, reinterpret_cast<const uint8_t*>(&n));
      ASSERT_EQ(cursor.OpenBlob(2, record.data(), false, nullptr, false, false, 2), 0);
      ASSERT_EQ(cursor.PutBlob(2, record.data(), false, static_cast<int32_t>(bodies[i].size()),
                               reinterpret_cast<const uint8_t*>(bodies[i].data()), 0),
                0);
      cursor.AppendRecord(record.data(), false);
      cursor.FreeRecordBlobs(record.data());
    }
  }
  using Rows = std::vector<std::string>;
  EXPECT_EQ(Query("SELECT n FROM m WHERE TEXTSEARCH('abcxyz' IN b)"), (Rows{"1"}));
  EXPECT_EQ(Query("SELECT n FROM m WHERE TEXTSEARCH('abc' IN b)"), (Rows{"2"}));
  EXPECT_EQ(Query("SELECT n FROM m WHERE TEXTSEARCH('pqr' IN b)"), (Rows{"3"}));
  EXPECT_EQ(Query("SELECT n, TEXTOCCURS('abc*' IN b) FROM m"), (Rows{"1|1", "2|1", "3|0"}));
}

TEST_F(SelectTest, LiveResultIsTheSourceCursor) {
  TDataCursor* cursor = Run("SELECT a, s FROM t WHERE a > 1", true);
  ASSERT_NE(cursor, nullptr);
  EXPECT_EQ(statement->ResultIsSource, 1);
  EXPECT_EQ(Rows(*cursor), (std::vector<std::string>{"3|c", "2|b"}));
}

}  // namespace
}  // namespace korvel::test

namespace korvel::test {
namespace {

class LiveResultTest : public SelectTest {};

TEST_F(LiveResultTest, IndexOrderKeepsTheResultLive) {
  MakeTable("p", {TypedField("a", edtInteger), TypedField("b", edtInteger)}, {{1, 2}});
  Insert("p", {{int64_t{2}, int64_t{1}}, {int64_t{1}, int64_t{5}}, {int64_t{1}, int64_t{3}}});
  TDataCursor* cursor = Run("SELECT * FROM p ORDER BY a", true);
  EXPECT_EQ(statement->ResultIsSource, 1);
  EXPECT_EQ(Rows(*cursor), (std::vector<std::string>{"1|3", "1|5", "2|1"}));
  Run("SELECT * FROM p ORDER BY b, a", true);
  EXPECT_EQ(statement->ResultIsSource, 0);
  Run("SELECT t.a FROM t, p WHERE t.a = p.a", true);
  EXPECT_EQ(statement->ResultIsSource, 0);
}

// A TOP or a row limit is a counted result: the rows are copied, in both releases.
TEST_F(LiveResultTest, TopAndRowLimitMaterialise) {
  for (const EngineRelease release : {EngineRelease::R312, EngineRelease::R324}) {
    SetEngineRelease(release);
    EXPECT_EQ(Query("SELECT a FROM t TOP 2", true).size(), 2u);
    EXPECT_EQ(statement->ResultIsSource, 0);
    EXPECT_EQ(Query("SELECT a FROM t", true, 1).size(), 1u);
    EXPECT_EQ(Query("SELECT a FROM t", true, 0).size(), 0u);
  }
}

// A computed column follows an edit of its record through the cursor, and its clone
// keeps computing it after the statement is gone.
TEST_F(LiveResultTest, ComputedColumnFollowsEditsAndOutlivesTheStatement) {
  TDataCursor* cursor = Run("SELECT a, a * 10 AS d, s FROM t WHERE s = 'b'", true);
  ASSERT_EQ(statement->ResultIsSource, 1);
  EXPECT_EQ(ColumnNames(*cursor), (std::vector<std::string>{"a", "d", "s"}));
  EXPECT_EQ(Rows(*cursor), (std::vector<std::string>{"2|20|b"}));
  std::vector<uint8_t> record(cursor->RecordBufferSize());
  cursor->SetToBegin();
  ASSERT_EQ(cursor->GetNextRecord(record.data()), 0);
  ASSERT_EQ(cursor->GetCurrentRecord(record.data(), true), 0);
  const int32_t three = 3;
  cursor->SetFieldData(1, record.data(), false, false, reinterpret_cast<const uint8_t*>(&three));
  uint8_t value[8] = {};
  bool isNull = true;
  cursor->GetFieldData(2, record.data(), isNull, value);
  EXPECT_FALSE(isNull);
  EXPECT_EQ(CellText(cursor->GetFieldDesc(2), isNull, value), "30");
  cursor->ModifyRecord(record.data(), true, false);
  std::unique_ptr<TDataCursor> clone = cursor->Clone();
  statement.reset();
  EXPECT_EQ(Rows(*clone), (std::vector<std::string>{"3|30|b"}));
  clone->Close();
}

// A live sub-select's result is its source cursor, whose filter tests the nested
// sub-select through the statement. A clone of it shows the same rows while the
// statement lives; once the statement is freed its sub-selects are gone, and reading
// the clone raises an engine error instead of showing no rows.
TEST_F(LiveResultTest, CloneTestsSubSelectsWhileTheStatementLives) {
  MakeTable("u", {TypedField("k", edtInteger)});
  Insert("u", {{int64_t{1}}, {int64_t{3}}, {int64_t{2}}});
  MakeTable("w", {TypedField("j", edtInteger)});
  Insert("w", {{int64_t{1}}, {int64_t{2}}});
  EXPECT_EQ(Query("SELECT a, s FROM t WHERE a IN (SELECT k FROM u WHERE k IN (SELECT j FROM w))"),
            (std::vector<std::string>{"1|a", "2|b"}));
  const auto live = std::find_if(statement->Queries.begin(), statement->Queries.end(), [](const auto& query) {
    return query->ResultIsSourceCursor != 0 && !query->Sources.empty() && !query->Sources.front()->Cursor->Filters().empty();
  });
  ASSERT_NE(live, statement->Queries.end());
  TDataCursor& result = *(*live)->Sources.front()->Cursor;
  const std::vector<std::string> rows = Rows(result);
  EXPECT_FALSE(rows.empty());
  std::unique_ptr<TDataCursor> clone = result.Clone();
  EXPECT_EQ(Rows(*clone), rows);
  statement.reset();
  Insert("u", {{int64_t{2}}});  // a change the clone's view takes in, testing its filters again
  try {
    Rows(*clone);
    ADD_FAILURE() << "a clone tested a sub-select after its statement was freed";
  } catch (const EKORVELEngineError& e) {
    EXPECT_EQ(e.ErrorCode, KORVEL_INVALIDFILTER);
  }
  clone->Close();
}

TEST_F(SelectTest, NoResultTableOutlivesItsStatement) {
  const auto tableFiles = [&] {
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
      files += entry.path().filename().string().rfind("t.", 0) != 0;
    }
    return files;
  };
  ASSERT_EQ(tableFiles(), 0);
  Query("SELECT a, s FROM t ORDER BY s");
  statement.reset();
  EXPECT_EQ(tableFiles(), 0);
  EXPECT_NE(ErrorOf("SELECT a FROM t WHERE a = 'x'"), "");
  statement.reset();
  EXPECT_EQ(tableFiles(), 0);
}

// A result table without INTO is deleted with its statement and nobody keeps it after a
// crash: its writes go to the files without a journal and without waiting for the disk,
// even when the session asks every flush to reach the disk. A table named by INTO stays,
// so it keeps both.
TEST_F(SelectTest, OnlyAKeptResultTableIsJournaledAndSynced) {
  struct Case {
    const char* text;
    bool kept;
  } cases[] = {
      {"SELECT a, s FROM t ORDER BY s", false},
      {"SELECT a, COUNT(*) FROM t GROUP BY a", false},
      {"SELECT a, s INTO r FROM t ORDER BY s", true},
  };
  session->SetForceBufferFlush(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TDataCursor* result = Run(c.text);
    ASSERT_NE(result, nullptr);
    ASSERT_NE(result->Table(), nullptr);
    bool journal = false;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
      journal = journal || entry.path().extension() == ".JNL";
    }
    EXPECT_EQ(journal, c.kept);
    TDataTable& table = *result->Table();
    const uint64_t flushes = table.DataFile().Handler().File->TransferCounts().Flushes +
                             table.IndexFile().Handler().File->TransferCounts().Flushes;
    EXPECT_EQ(flushes > 0, c.kept);
    statement.reset();
  }
}

// Appends rows with these values of "a" to table "t" from another process, whose
// session does not wait for a lock; whether that process succeeded.
bool AppendInAnotherProcess(const std::string& folder, std::initializer_list<int32_t> values) {
  const pid_t child = fork();
  if (child == 0) {
    int status = 0;
    try {
      TDataSession* other = CreateSession();
      other->SetLockRetryCount(0);
      TDataDirectory* database = other->OpenDirectory("Other", folder, false);
      TDataCursor appender(*database);
      appender.SetTableName("t");
      appender.Open();
      std::vector<uint8_t> record(appender.RecordBufferSize());
      for (int32_t value : values) {
        appender.InitRecord(record.data());
        appender.SetFieldData(1, record.data(), false, false, reinterpret_cast<const uint8_t*>(&value));
        appender.AppendRecord(record.data(), false);
      }
      appender.Close();
      FreeSession(other);
    } catch (...) {
      status = 1;
    }
    _exit(status);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Another process appends rows between two runs of a prepared SELECT; the second run
// shows them, whether it walks a few indexed records or filters the table.
TEST_F(SelectTest, SecondRunSeesRowsOfAnotherProcess) {
  for (const char* text : {"SELECT a FROM t WHERE a IS NOT NULL", "SELECT a FROM t WHERE a + 0 > 0"}) {
    statement = std::make_unique<TQueryStatement>(*directory);
    statement->Prepare(text);
    TDataCursor* cursor = nullptr;
    statement->Execute(cursor);
    const size_t before = Rows(*cursor).size();
    ASSERT_TRUE(AppendInAnotherProcess(folder.Win(""), {7, 8})) << text;
    statement->Execute(cursor);
    EXPECT_EQ(Rows(*cursor).size(), before + 2) << text;
  }
}

// A run that walks many records lets another process write the table while it walks:
// over the slots an index finds, and over the cursor's view (a condition no index
// answers), both read ahead in runs, and in a join whose look-ups share a read over
// runs of rows.
TEST_F(SelectTest, LongWalkLetsOtherProcessesWrite) {
  std::vector<Row> rows;
  for (int64_t value = 10; value < 1010; ++value) rows.push_back({value, std::string("r"), Cell{}});
  Insert("t", rows);
  for (const char* text : {"SELECT a FROM t WHERE a >= 10", "SELECT a FROM t WHERE a + 0 >= 10",
                           "SELECT x.a FROM t x JOIN t y ON x.a = y.a WHERE x.a >= 10"}) {
    statement = std::make_unique<TQueryStatement>(*directory);
    bool appended = false, asked = false;
    statement->SetProgressHandler([&](int32_t percent, bool&) {
      if (asked || percent >= 100) return;
      asked = true;
      appended = AppendInAnotherProcess(folder.Win(""), {5000});
    });
    statement->Prepare(text);
    TDataCursor* cursor = nullptr;
    statement->Execute(cursor);
    EXPECT_TRUE(asked) << text;
    EXPECT_TRUE(appended) << text;
    EXPECT_GE(Rows(*cursor).size(), 1000u) << text;
  }
}

// A plain join's target walked again for each row of a long driving table shows a
// row another process appended while the run went on, from the next rows on: the
// target's records kept between its walks last only while its read is held.
TEST_F(SelectTest, APlainJoinsTargetShowsARowAppendedDuringTheRun) {
  MakeTable("d", {TypedField("v", edtInteger)});
  std::vector<Row> rows;
  for (int64_t value = 0; value < 1000; ++value) rows.push_back({value});
  Insert("d", rows);
  statement = std::make_unique<TQueryStatement>(*directory);
  bool appended = false;
  statement->SetProgressHandler([&](int32_t percent, bool&) {
    if (!appended && percent >= 10 && percent < 100) appended = AppendInAnotherProcess(folder.Win(""), {7777});
  });
  statement->Prepare("SELECT d.v, t.a FROM d, t WHERE t.a IS NOT NULL");
  TDataCursor* cursor = nullptr;
  statement->Execute(cursor);
  ASSERT_TRUE(appended);
  const std::vector<std::string> lines = Rows(*cursor);
  EXPECT_GT(std::count_if(lines.begin(), lines.end(), [](const std::string& line) { return line.ends_with("|7777"); }),
            500);
  EXPECT_EQ(lines.back(), "999|7777");
}

}  // namespace
}  // namespace korvel::test

namespace korvel::test {
namespace {

// INTO names a result table that stays; without INTO the table is temporary.
TEST_F(SelectTest, IntoNamesAResultTableThatStays) {
  EXPECT_EQ(Query("SELECT a, s INTO r FROM t WHERE a > 1").size(), 2u);
  statement.reset();
  EXPECT_TRUE(directory->TableExists("r", false));
  EXPECT_EQ(Query("SELECT s FROM r ORDER BY s"), (std::vector<std::string>{"b", "c"}));
  EXPECT_EQ(Query("SELECT a INTO MEMORY m FROM t WHERE a = 1"), (std::vector<std::string>{"1"}));
}

// A result larger than the record cache has its records written as the cache fills
// and is sorted through run files; emptied for the next run, the longer file it keeps
// shows nothing of the first run's rows.
TEST_F(SelectTest, ResultLargerThanTheCacheThenFewerRows) {
  session->RecordBufferCount = 16;
  std::vector<Row> rows;
  std::vector<std::pair<std::string, int64_t>> expected = {{"c", 3}, {"a", 1}, {"b", 2}};
  for (int64_t v = 0; v < 300; ++v) {
    rows.push_back({v, "r" + std::to_string(v), Cell{}});
    expected.emplace_back("r" + std::to_string(v), v);
  }
  Insert("t", rows);
  const auto ordered = [&](int64_t below) {
    std::vector<std::pair<std::string, int64_t>> kept;
    for (const auto& row : expected) {
      if (row.second < below) kept.push_back(row);
    }
    std::sort(kept.begin(), kept.end());
    std::vector<std::string> lines;
    for (const auto& [text, value] : kept) lines.push_back(std::to_string(value) + "|" + text);
    return lines;
  };
  statement = std::make_unique<TQueryStatement>(*directory);
  statement->Prepare("SELECT a, s FROM t WHERE a >= 0 ORDER BY s");
  TDataCursor* cursor = nullptr;
  statement->Execute(cursor);
  EXPECT_EQ(Rows(*cursor), ordered(300));
  TQueryStatement remove(*directory);
  remove.Prepare("DELETE FROM t WHERE a >= 10");
  TDataCursor* none = nullptr;
  remove.Execute(none);
  statement->Execute(cursor);
  EXPECT_EQ(Rows(*cursor), ordered(10));
}

TEST_F(SelectTest, ProgressIsReportedUpToAHundred) {
  statement = std::make_unique<TQueryStatement>(*directory);
  std::vector<int32_t> told;
  statement->SetProgressHandler([&](int32_t percent, bool&) { told.push_back(percent); });
  statement->Prepare("SELECT a FROM t WHERE f > 2 WITH LOCKS");
  TDataCursor* cursor = nullptr;
  statement->Execute(cursor);
  EXPECT_EQ(Rows(*cursor), (std::vector<std::string>{"1", "NULL"}));
  ASSERT_FALSE(told.empty());
  EXPECT_EQ(told.back(), 100);
  EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
}

}  // namespace
}  // namespace korvel::test

namespace korvel::test {
namespace {

// INTO with a folder part puts the table there; release 3.24 also reads "/" as "\".
TEST_F(SelectTest, IntoWithAFolderPart) {
  std::filesystem::create_directory(folder.Linux("sub"));
  TDataDirectory* sub = session->OpenDirectory("", folder.Win("sub"), false);
  for (const EngineRelease release : {EngineRelease::R312, EngineRelease::R324}) {
    SetEngineRelease(release);
    std::string target = folder.Win("sub") + "\\r2";
    if (release == EngineRelease::R324) std::replace(target.begin(), target.end(), '\\', '/');
    EXPECT_EQ(Query("SELECT a INTO \"" + target + "\" FROM t WHERE a = 3"), (std::vector<std::string>{"3"}));
    statement.reset();
    EXPECT_TRUE(sub->TableExists("r2", false));
    sub->DeleteTable("r2", false);
  }
  session->CloseDirectory(sub, false);
}

}  // namespace
}  // namespace korvel::test

namespace korvel::test {
namespace {

// A WHERE that the index on "a" bounds reads the records of the key range instead of
// filtering the whole table: the same rows in the same (record) order, progress
// counted over the rows that pass, and each run of a prepared statement sees the
// table as it is then. The keys are out of record order, one twice, one NULL.
class IndexedConditionTest : public SelectTest {
 protected:
  void SetUp() override {
    SelectTest::SetUp();
    Insert("t", {{int64_t{5}, std::string("e"), Cell{}}, {int64_t{3}, std::string("d"), 0.5}});
  }

  // The rows and the progress reports of a run.
  std::pair<std::vector<std::string>, std::vector<int32_t>> RunWatched(const std::string& text) {
    statement = std::make_unique<TQueryStatement>(*directory);
    std::vector<int32_t> told;
    statement->SetProgressHandler([&](int32_t percent, bool&) { told.push_back(percent); });
    statement->Prepare(text);
    TDataCursor* cursor = nullptr;
    statement->Execute(cursor);
    return {Rows(*cursor), told};
  }

  // Runs the prepared statement with one integer parameter, NULL when not given.
  std::vector<std::string> RunWith(std::optional<int32_t> value) {
    TFieldDescriptor descriptor;
    descriptor.FieldType = edtInteger;
    descriptor.PhysicalSize = 4;
    uint8_t values[5] = {};
    if (value) {
      values[0] = 1;
      std::memcpy(values + 1, &*value, 4);
    }
    TDataCursor* cursor = nullptr;
    statement->Execute(cursor, 1, std::span(&descriptor, 1), values);
    return Rows(*cursor);
  }
};

// Each condition on the indexed column gives what the same condition gives where no
// index can answer it ("a + 0"), in the same order; its progress ends at 100 %.
TEST_F(IndexedConditionTest, SameRowsInTheSameOrderAsWithoutTheIndex) {
  const char* conditions[] = {
      "a = 3",
      "a >= 2",
      "a > 1 AND a < 5",
      "a BETWEEN 2 AND 3 AND s <> 'c'",
      "a <> 3",
      "NOT (a = 3)",
      "a >= 2 AND a >= 3",
      "a < 3 AND a > 3",
      "a IN (1, 5)",
      "a = 1 OR s = 'z'",
      "a IS NULL",
      "a IS NOT NULL AND f > 1",
      "a = 4",
  };
  for (const std::string condition : conditions) {
    std::string unindexed = condition;
    for (size_t at = unindexed.find("a "); at != std::string::npos; at = unindexed.find("a ", at + 7)) {
      if (at == 0 || unindexed[at - 1] == ' ' || unindexed[at - 1] == '(') unindexed.replace(at, 1, "(a + 0)");
    }
    const auto indexed = RunWatched("SELECT a, s FROM t WHERE " + condition);
    const auto plain = RunWatched("SELECT a, s FROM t WHERE " + unindexed);
    EXPECT_EQ(indexed.first, plain.first) << condition << " / " << unindexed;
    // A loop whose count ends at its total has told its last percent already.
    const std::vector<int32_t>& told = indexed.second;
    EXPECT_TRUE(told.empty() ? indexed.first.size() == 1 : told.back() == 100) << condition;
    EXPECT_TRUE(std::is_sorted(told.begin(), told.end())) << condition << " " << ::testing::PrintToString(told);
  }
  EXPECT_EQ(RunWatched("SELECT s FROM t WHERE a >= 2").first, (std::vector<std::string>{"c", "b", "e", "d"}));
}

// A prepared statement run again with a new value, after rows were deleted and added
// by another statement, and with a NULL value (which matches no row).
TEST_F(IndexedConditionTest, EachRunSeesTheTableAsItIsThen) {
  statement = std::make_unique<TQueryStatement>(*directory);
  statement->Prepare("SELECT s FROM t WHERE a = ?");
  EXPECT_EQ(RunWith(3), (std::vector<std::string>{"c", "d"}));
  EXPECT_EQ(RunWith(1), (std::vector<std::string>{"a"}));
  TQueryStatement change(*directory);
  change.Prepare("DELETE FROM t WHERE s = 'c'");
  TDataCursor* none = nullptr;
  change.Execute(none);
  Insert("t", {{int64_t{3}, std::string("x"), Cell{}}});
  EXPECT_EQ(RunWith(3), (std::vector<std::string>{"d", "x"}));
  EXPECT_EQ(RunWith(std::nullopt), (std::vector<std::string>{}));
}

// Conditions whose ranges leave out an end key ("<", ">") give the keys strictly
// inside, on a unique ascending and a unique descending index whose keys fill several
// leaves, wherever the ends fall: at a leaf's edge, inside one, beyond the keys.
class KeyEdgeTest : public QueryTest {
 protected:
  static constexpr int32_t kRows = 1200;

  void SetUp() override {
    QueryTest::SetUp();
    TTableDefinition definition;
    definition.Fields = LayFields({TypedField("k", edtInteger), TypedField("d", edtInteger)});
    definition.PrimaryIndex = UniqueIndex("", 1, false);
    definition.SecondaryIndexes.push_back(UniqueIndex("byd", 2, true));
    TDataTable* table = nullptr;
    ASSERT_EQ(directory->CreateTable("n", false, false, definition, table), 0);
    ASSERT_EQ(directory->CloseTable(table, false, true, false), 0);
    std::vector<Row> rows;
    for (int64_t k = 1; k <= kRows; ++k) rows.push_back({k, k});
    Insert("n", rows);
  }

  static TIndexDescriptor UniqueIndex(const char* name, uint16_t field, bool descending) {
    TIndexDescriptor index;
    index.Name = name;
    index.Unique = true;
    index.Descending = descending;
    index.FieldCount = 1;
    index.FieldNumbers[0] = field;
    index.KeyLength = 5;  // the null flag and the integer
    return index;
  }

  std::vector<std::string> RunWith(int32_t low, int32_t high) {
    TFieldDescriptor descriptors[2];
    uint8_t values[10] = {};
    for (int i = 0; i < 2; ++i) {
      descriptors[i].FieldType = edtInteger;
      descriptors[i].PhysicalSize = 4;
      descriptors[i].Offset = static_cast<uint16_t>(5 * i);
      values[5 * i] = 1;
    }
    std::memcpy(values + 1, &low, 4);
    std::memcpy(values + 6, &high, 4);
    TDataCursor* cursor = nullptr;
    statement->Execute(cursor, 2, descriptors, values);
    return Rows(*cursor);
  }
};

TEST_F(KeyEdgeTest, OpenEndsLeaveOutTheirOwnKeys) {
  struct TShape {
    const char* low;
    const char* high;
  };
  const TShape shapes[] = {{">", "<"}, {">=", "<"}, {">", "<="}};
  for (const std::string column : {"k", "d"}) {
    for (const TShape& shape : shapes) {
      statement = std::make_unique<TQueryStatement>(*directory);
      statement->Prepare("SELECT k FROM n WHERE " + column + " " + shape.low + " ? AND " + column + " " +
                         shape.high + " ?");
      const bool lowIncluded = std::string(shape.low) == ">=";
      const bool highIncluded = std::string(shape.high) == "<=";
      for (int32_t low = -1; low <= kRows + 1; ++low) {
        const int32_t high = low + 4;
        std::vector<std::string> expected;
        for (int32_t k = std::max(low, 1); k <= std::min(high, kRows); ++k) {
          if ((k > low || lowIncluded) && (k < high || highIncluded)) expected.push_back(std::to_string(k));
        }
        ASSERT_EQ(RunWith(low, high), expected) << column << " " << shape.low << " " << low;
      }
    }
  }
}

}  // namespace
}  // namespace korvel::test
