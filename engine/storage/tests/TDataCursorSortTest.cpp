// Sorting a table without indexes in place: orders, distinct rows and groups compared
// with SQLite's on the same random rows, in memory, through run files and from a
// statement result's records kept as images; row limits,
// encrypted and in-memory tables, run files that never stay behind, records that only
// memory holds kept through a failed sort, and the tables the sort leaves alone.

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>

#include "engine/base/FileFaultSeam.h"
#include "engine/base/TFileList.h"
#include "engine/storage/TPendingRowOrder.h"
#include "engine/storage/TTableSortOptions.h"
#include "engine/storage/tests/RecordsFixture.h"
#include "engine/storage/tests/SortOracle.h"

using namespace korvel;
using namespace korvel::test;

namespace {

constexpr int kRowCount = 400;
// More rows than any table here has: a walk that goes on past them stops.
constexpr size_t kMostRowsRead = 8 * kRowCount;
// The record buffer count of the runs path: the cache, and each run, hold 16 records.
constexpr int32_t kSmallBufferCount = 16;

struct Key {
  int field;
  bool descending;
};

// Memory: every record cached; Runs: a few cached, the rest in the file; Pending: a
// statement's result table whose appended records are still kept as record images;
// CachedResult: a statement's result table whose appended records are dirty records of
// the cache, never written (the memory path over records only the cache holds).
enum class SortPath { Memory, Runs, Pending, CachedResult };
const SortPath kBothPaths[] = {SortPath::Memory, SortPath::Runs};
const SortPath kAllPaths[] = {SortPath::Memory, SortPath::Runs, SortPath::Pending};

const char* PathName(SortPath path) {
  switch (path) {
    case SortPath::Memory: return "memory";
    case SortPath::Runs: return "runs";
    case SortPath::Pending: return "pending";
    default: return "cached result";
  }
}

bool IsStatementResult(SortPath path) { return path == SortPath::Pending || path == SortPath::CachedResult; }

// One record of the sorted table.
struct OutRow {
  uint32_t slot = 0;  // the link bytes of a live record
  uint32_t id = 0;
  int32_t tag = 0;
  int32_t v = 0;
  std::vector<uint8_t> fields;  // the bytes after the record prefix
};

std::string OrderList(const std::vector<Key>& keys, bool caseInsensitive, bool directions) {
  std::string list;
  for (const Key& key : keys) {
    if (!list.empty()) list += ", ";
    list += caseInsensitive && key.field == kAsciiField ? "upper(a)" : SortColumn(key.field);
    if (directions && key.descending) list += " DESC";
  }
  return list;
}

std::string Limit(int32_t limit) { return limit < 0 ? "" : " LIMIT " + std::to_string(limit); }

// The tags of the rows in the order they were appended.
std::vector<int64_t> TagsOf(const std::vector<SortRow>& rows) {
  std::vector<int64_t> tags;
  for (const SortRow& row : rows) tags.push_back(row.tag);
  return tags;
}

std::vector<int64_t> Column(const std::vector<std::vector<int64_t>>& rows, size_t column) {
  std::vector<int64_t> values;
  for (const auto& row : rows) values.push_back(row[column]);
  return values;
}

class SortTest : public RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    std::filesystem::create_directory(folder.Linux("priv"));
    session->SetPrivateDir(folder.Win("priv"));
  }

  static TTableCreateParams SortTableParams() {
    return Definition({Field("Tag", edtInteger), Field("I", edtInteger), Field("F", edtFloat),
                       Field("G", edtString, 12), Field("A", edtString, 8), Field("V", edtInteger)});
  }

  // Creates the table and fills it through an exclusive cursor, which it returns. On
  // the memory path every record stays cached; on the runs path the cache holds a few;
  // on the pending path none, all being kept as record images; on the cached result
  // path every record is a dirty record of the cache.
  TDataCursor& Fill(const std::string& name, const std::vector<SortRow>& rows, SortPath path,
                    const TTableCreateParams& params = SortTableParams(), bool inMemory = false,
                    bool temporary = false) {
    session->RecordBufferCount = path != SortPath::Runs ? 8192 : kSmallBufferCount;
    session->RecordBufferBytes = path != SortPath::Runs ? (1 << 24) : 16384;
    {
      TDataCursor creator(*directory);
      creator.SetTableName(name);
      creator.SetExclusive(true);
      creator.SetInMemory(inMemory);
      creator.CreateTable(params);
    }
    TDataCursor& cursor = NewCursor(name, true);
    cursor.SetInMemory(inMemory);
    cursor.SetTemporary(temporary);
    if (IsStatementResult(path)) {
      cursor.SetStatementResult(true);
      cursor.SetTemporary(true);
    }
    cursor.Open();
    if (path == SortPath::Pending) cursor.DeferDeletedKeys();
    for (const SortRow& row : rows) Append(cursor, row);
    if (path == SortPath::Pending) {
      EXPECT_EQ(DataFileOf(cursor).CachedCount(), 0u);
      EXPECT_EQ(DataFileOf(cursor).PendingRow(1) != nullptr, !rows.empty());
    }
    if (path == SortPath::CachedResult) {
      EXPECT_EQ(DataFileOf(cursor).CachedCount(), rows.size());
      EXPECT_LE(DataFileSize(cursor), DataFileOf(cursor).HeaderArea());
    }
    return cursor;
  }

  static void Append(TDataCursor& cursor, const SortRow& row) {
    RecordBuffer record(cursor);
    record.SetInt(kTagField, row.tag);
    if (row.i) record.SetInt(kIntField, *row.i);
    if (row.f) {
      uint8_t value[8];
      PutDouble(value, *row.f);
      cursor.SetFieldData(kFloatField, record.data(), false, false, value);
    }
    if (row.g) record.SetText(kGbkField, *row.g);
    if (row.a) record.SetText(kAsciiField, *row.a);
    record.SetInt(kValueField, row.v);
    cursor.AppendRecord(record.data(), false);
  }

  static void Sort(TDataCursor& cursor, const std::vector<Key>& keys, const TTableSortOptions& options) {
    std::vector<TFieldDescriptor> fields;
    for (const Key& key : keys) {
      TFieldDescriptor field = cursor.GetFieldDesc(key.field);
      field.Descending = key.descending ? 1 : 0;
      fields.push_back(field);
    }
    cursor.SortTable(fields, options);
  }

  static int32_t IntAt(const TDataCursor& cursor, int field, const uint8_t* record) {
    return GetI32(record + cursor.GetFieldDesc(field).Offset + 1);
  }

  static std::vector<OutRow> Rows(TDataCursor& cursor) {
    std::vector<OutRow> rows;
    std::vector<uint8_t> buffer(cursor.RecordBufferSize(), 0);
    cursor.SetToBegin();
    while (cursor.GetNextRecord(buffer.data()) == 0) {
      OutRow row;
      row.slot = GetU32(buffer.data() + 1);
      row.id = GetU32(buffer.data() + 5);
      row.tag = IntAt(cursor, kTagField, buffer.data());
      row.v = IntAt(cursor, kValueField, buffer.data());
      row.fields.assign(buffer.begin() + 9, buffer.begin() + cursor.GetRecordSize());
      rows.push_back(row);
      if (rows.size() > kMostRowsRead) break;
    }
    return rows;
  }

  static int32_t CountWalked(TDataCursor& cursor) {
    int32_t count = 0;
    std::vector<uint8_t> buffer(cursor.RecordBufferSize(), 0);
    cursor.SetToBegin();
    while (cursor.GetNextRecord(buffer.data()) == 0) ++count;
    return count;
  }

  static std::vector<int64_t> Tags(const std::vector<OutRow>& rows) {
    std::vector<int64_t> tags;
    for (const OutRow& row : rows) tags.push_back(row.tag);
    return tags;
  }

  // The rows are numbered 1, 2, 3 ... in their order, in slot and record identifier.
  static void ExpectRenumbered(const std::vector<OutRow>& rows) {
    for (size_t n = 0; n < rows.size(); ++n) {
      EXPECT_EQ(rows[n].slot, n + 1) << "row " << n;
      EXPECT_EQ(rows[n].id, n + 1) << "row " << n;
    }
  }

  // Every row kept its field bytes, as they were before the sort under its tag.
  static void ExpectFieldsKept(const std::vector<OutRow>& before, const std::vector<OutRow>& after) {
    std::map<int32_t, std::vector<uint8_t>> byTag;
    for (const OutRow& row : before) byTag[row.tag] = row.fields;
    for (const OutRow& row : after) EXPECT_EQ(row.fields, byTag[row.tag]) << "tag " << row.tag;
  }

  std::vector<std::string> RunFilesOnDisk() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Linux("priv"))) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }

  int64_t DataFileSize(TDataCursor& cursor) { return DataFileOf(cursor).GetSize(); }
};

// --- Orders ---

struct OrderCase {
  const char* name;
  std::vector<Key> keys;
  bool caseInsensitive;
};

const std::vector<OrderCase> kOrderCases = {
    {"integer", {{kIntField, false}}, false},
    {"integer descending, then float", {{kIntField, true}, {kFloatField, false}}, false},
    {"float descending", {{kFloatField, true}}, false},
    {"GBK text, then integer descending", {{kGbkField, false}, {kIntField, true}}, false},
    {"GBK text descending, ASCII text, float", {{kGbkField, true}, {kAsciiField, false}, {kFloatField, false}}, false},
    {"ASCII text with case", {{kAsciiField, false}}, false},
    {"ASCII text without case", {{kAsciiField, false}}, true},
    {"ASCII text without case descending, then integer", {{kAsciiField, true}, {kIntField, false}}, true},
};

TEST_F(SortTest, OrdersAsSqliteOrderByThenRowid) {
  const std::vector<SortRow> source = RandomSortRows(kRowCount, 27);
  SortOracle oracle(source);
  // Read from a table of its own: each sorted table is read only once it is sorted.
  const std::vector<OutRow> before = Rows(Fill("OrderSource", source, SortPath::Memory));
  int table = 0;
  for (const OrderCase& c : kOrderCases) {
    for (SortPath path : kAllPaths) {
      SCOPED_TRACE(std::string(c.name) + ", " + PathName(path));
      TDataCursor& cursor = Fill("Order" + std::to_string(table++), source, path);
      TTableSortOptions options;
      options.CaseInsensitive = c.caseInsensitive;
      Sort(cursor, c.keys, options);
      const std::vector<OutRow> after = Rows(cursor);
      EXPECT_EQ(Tags(after), Column(oracle.Query("SELECT tag FROM t ORDER BY " +
                                                 OrderList(c.keys, c.caseInsensitive, true) + ", rowid"),
                                    0));
      ExpectRenumbered(after);
      ExpectFieldsKept(before, after);
      EXPECT_EQ(cursor.GetTableRecordCount(), kRowCount);
      EXPECT_EQ(DataFileOf(cursor).NextNewSlot(), kRowCount + 1);
    }
  }
}

// Under a language the key bytes of a descending field are not complemented: the
// comparison turns the field round instead. Integers, dates (day numbers, keyed as
// integers) and floats in either direction, with and without a language.
TEST_F(SortTest, DescendingNumbersSortDescendingUnderALanguage) {
  const std::vector<SortRow> source = RandomSortRows(kRowCount, 31);
  SortOracle oracle(source);
  const std::vector<std::vector<Key>> orders = {
      {{kIntField, true}},
      {{kFloatField, true}},
      {{kIntField, true}, {kFloatField, false}},
      {{kFloatField, false}, {kIntField, true}},
      {{kFloatField, true}, {kIntField, true}},
  };
  int table = 0;
  for (uint16_t language : {0, 0x0804}) {
    for (uint8_t numberType : {edtInteger, edtDate}) {
      TTableCreateParams params = SortTableParams();
      params.LanguageId = language;
      params.Fields[kIntField - 1].FieldType = numberType;
      for (const std::vector<Key>& keys : orders) {
        for (SortPath path : kAllPaths) {
          SCOPED_TRACE("language " + std::to_string(language) + (numberType == edtDate ? ", date " : ", integer ") +
                       OrderList(keys, false, true) + ", " + PathName(path));
          TDataCursor& cursor = Fill("Language" + std::to_string(table++), source, path, params);
          Sort(cursor, keys, TTableSortOptions());
          EXPECT_EQ(Tags(Rows(cursor)),
                    Column(oracle.Query("SELECT tag FROM t ORDER BY " + OrderList(keys, false, true) + ", rowid"), 0));
        }
      }
    }
  }
}

// Equal values keep the order of their record identifiers. On the kept records' path a
// key of one integer is taken as a number whose ties the rows' order breaks, which
// holds only while the identifiers rise with the rows: identifiers that wrap past the
// largest put the rows appended after the wrap first among equal values, on every path.
TEST_F(SortTest, EqualIntegersFollowIdentifiersThatWrap) {
  const std::vector<SortRow> source = RandomSortRows(60, 12);
  SortOracle oracle(source);
  constexpr uint32_t kTagsBeforeWrap = 20;
  int table = 0;
  for (bool descending : {false, true}) {
    for (SortPath path : kAllPaths) {
      const std::vector<Key> keys = {{kIntField, descending}};
      SCOPED_TRACE(OrderList(keys, false, true) + ", " + PathName(path));
      TDataCursor& cursor = Fill("Wrap" + std::to_string(table++), {}, path);
      DataFileOf(cursor).SetLastAutoInc(kLastIdentifier - kTagsBeforeWrap);
      for (const SortRow& row : source) Append(cursor, row);
      Sort(cursor, keys, TTableSortOptions());
      EXPECT_EQ(Tags(Rows(cursor)),
                Column(oracle.Query("SELECT tag FROM t ORDER BY " + OrderList(keys, false, true) + ", tag <= " +
                                    std::to_string(kTagsBeforeWrap) + ", tag"),
                       0));
    }
  }
}

// A table sorted again and again, as a statement's result is run after run, by keys
// that differ from the last sort's only in a field's place, a direction or the case
// rule: each sort orders by its own keys. The tag settles every tie, as each sort
// renumbers the records.
TEST_F(SortTest, EachSortOfATableOrdersByItsOwnKeys) {
  const std::vector<SortRow> source = RandomSortRows(kRowCount, 19);
  SortOracle oracle(source);
  const OrderCase steps[] = {
      {"integer, tag", {{kIntField, false}, {kTagField, false}}, false},
      {"another integer, tag", {{kValueField, false}, {kTagField, false}}, false},
      {"that integer descending, tag", {{kValueField, true}, {kTagField, false}}, false},
      {"tag descending", {{kTagField, true}}, false},
      {"tag", {{kTagField, false}}, false},
      {"ASCII text without case, tag", {{kAsciiField, false}, {kTagField, false}}, true},
      {"ASCII text with case, tag", {{kAsciiField, false}, {kTagField, false}}, false},
  };
  int table = 0;
  for (SortPath path : kAllPaths) {
    TDataCursor& cursor = Fill("Again" + std::to_string(table++), source, path);
    for (const OrderCase& step : steps) {
      SCOPED_TRACE(std::string(step.name) + ", " + PathName(path));
      TTableSortOptions options;
      options.CaseInsensitive = step.caseInsensitive;
      Sort(cursor, step.keys, options);
      EXPECT_EQ(Tags(Rows(cursor)),
                Column(oracle.Query("SELECT tag FROM t ORDER BY " + OrderList(step.keys, step.caseInsensitive, true)),
                       0));
    }
  }
}

TEST_F(SortTest, RunPathGivesTheMemoryPathsRecords) {
  const std::vector<SortRow> source = RandomSortRows(kRowCount, 4);
  const std::vector<Key> keys = {{kGbkField, false}, {kIntField, true}};
  std::map<SortPath, std::vector<OutRow>> results;
  std::map<SortPath, size_t> runFilesSeen;
  for (SortPath path : kBothPaths) {
    TDataCursor& cursor = Fill(std::string("Path") + PathName(path), source, path);
    TTableSortOptions options;
    options.Grouping = true;
    options.Group = [&](void*, int mode, uint8_t* a, uint8_t* b) {
      runFilesSeen[path] = std::max(runFilesSeen[path], RunFilesOnDisk().size());
      if (mode == 0) PutI32(b + cursor.GetFieldDesc(kValueField).Offset + 1,
                            IntAt(cursor, kValueField, a) + IntAt(cursor, kValueField, b));
    };
    Sort(cursor, keys, options);
    results[path] = Rows(cursor);
  }
  EXPECT_EQ(runFilesSeen[SortPath::Memory], 0u);
  EXPECT_EQ(runFilesSeen[SortPath::Runs], static_cast<size_t>(kRowCount / kSmallBufferCount));
  ASSERT_EQ(results[SortPath::Memory].size(), results[SortPath::Runs].size());
  for (size_t n = 0; n < results[SortPath::Memory].size(); ++n) {
    EXPECT_EQ(results[SortPath::Memory][n].fields, results[SortPath::Runs][n].fields) << "row " << n;
  }
  EXPECT_TRUE(RunFilesOnDisk().empty());
}

// --- Distinct rows and groups ---

TEST_F(SortTest, DistinctKeepsTheFirstOfEqualRecords) {
  const std::vector<SortRow> source = RandomSortRows(kRowCount, 11);
  SortOracle oracle(source);
  const struct {
    std::vector<Key> keys;
    bool caseInsensitive;
    int32_t limit;
  } cases[] = {
      {{{kIntField, false}}, false, -1},
      {{{kGbkField, true}, {kIntField, false}}, false, -1},
      {{{kAsciiField, false}}, true, -1},
      {{{kFloatField, true}, {kIntField, true}}, false, 0},
      {{{kFloatField, true}, {kIntField, true}}, false, 1},
      {{{kFloatField, true}, {kIntField, true}}, false, 7},
  };
  const std::vector<OutRow> before = Rows(Fill("DistinctSource", source, SortPath::Memory));
  int table = 0;
  for (const auto& c : cases) {
    for (SortPath path : kAllPaths) {
      SCOPED_TRACE("case " + std::to_string(table / 3) + ", " + PathName(path));
      TDataCursor& cursor = Fill("Distinct" + std::to_string(table++), source, path);
      TTableSortOptions options;
      options.Distinct = true;
      options.CaseInsensitive = c.caseInsensitive;
      options.RowLimit = c.limit;
      Sort(cursor, c.keys, options);
      const std::vector<OutRow> after = Rows(cursor);
      const auto expected = oracle.Query("SELECT min(tag) FROM t GROUP BY " +
                                         OrderList(c.keys, c.caseInsensitive, false) + " ORDER BY " +
                                         OrderList(c.keys, c.caseInsensitive, true) + Limit(c.limit));
      EXPECT_EQ(Tags(after), Column(expected, 0));
      ExpectRenumbered(after);
      ExpectFieldsKept(before, after);
      EXPECT_EQ(cursor.GetTableRecordCount(), static_cast<int32_t>(expected.size()));
      EXPECT_EQ(DataFileSize(cursor),
                DataFileOf(cursor).HeaderArea() + int64_t{cursor.GetRecordSize()} * static_cast<int64_t>(expected.size()));
    }
  }
}

// Grouping with a callback that sums V, a finish callback that notes each finished group
// and a filter that keeps the groups whose sum is not a multiple of 3.
struct GroupCase {
  std::vector<Key> keys;
  bool caseInsensitive;
  bool having;
  int32_t limit;
};

TEST_F(SortTest, GroupingFoldsAsSqliteGroupBy) {
  const std::vector<SortRow> source = RandomSortRows(kRowCount, 5);
  SortOracle oracle(source);
  std::vector<GroupCase> cases = {
      {{{kIntField, false}}, false, false, -1},
      {{{kGbkField, false}, {kIntField, true}}, false, false, -1},
      {{{kGbkField, false}, {kIntField, true}}, false, true, -1},
      {{{kAsciiField, true}}, true, true, -1},
      {{{kFloatField, false}, {kGbkField, true}}, false, true, 0},
      {{{kFloatField, false}, {kGbkField, true}}, false, true, 1},
      {{{kFloatField, false}, {kGbkField, true}}, false, true, 6},
      {{{kFloatField, false}, {kGbkField, true}}, false, false, 6},
      {{{kIntField, false}}, false, true, kRowCount},
  };
  // Limits that end on a group the filter drops as well as on one it keeps.
  for (int32_t limit = 2; limit <= 5; ++limit) cases.push_back({{{kIntField, true}}, false, true, limit});
  int table = 0;
  for (const GroupCase& c : cases) {
    for (SortPath path : kAllPaths) {
      SCOPED_TRACE("case " + std::to_string(table / 3) + ", " + PathName(path));
      TDataCursor& cursor = Fill("Group" + std::to_string(table++), source, path);
      const uint16_t valueAt = cursor.GetFieldDesc(kValueField).Offset + 1;
      const std::string groupBy = OrderList(c.keys, c.caseInsensitive, false);
      const std::string orderBy = OrderList(c.keys, c.caseInsensitive, true);
      const auto allGroups = oracle.Query("SELECT min(tag), sum(v) FROM t GROUP BY " + groupBy + " ORDER BY " + orderBy);
      const auto expected = oracle.Query("SELECT min(tag), sum(v) FROM t GROUP BY " + groupBy +
                                         (c.having ? " HAVING sum(v) % 3 <> 0" : "") + " ORDER BY " + orderBy +
                                         Limit(c.limit));

      std::vector<std::pair<int32_t, int32_t>> starts, finished;
      TTableSortOptions options;
      options.Grouping = true;
      options.CaseInsensitive = c.caseInsensitive;
      options.RowLimit = c.limit;
      int context = 0;
      options.Context = &context;
      options.Group = [&](void* given, int mode, uint8_t* a, uint8_t* b) {
        EXPECT_EQ(given, &context);
        if (mode == 1) {
          starts.push_back({IntAt(cursor, kTagField, a), IntAt(cursor, kTagField, b)});
        } else {
          PutI32(b + valueAt, GetI32(a + valueAt) + GetI32(b + valueAt));
        }
      };
      options.Finish = [&](void*, uint8_t* row) { finished.push_back({IntAt(cursor, kTagField, row), GetI32(row + valueAt)}); };
      if (c.having) options.Filter = [&](void*, uint8_t* row) { return GetI32(row + valueAt) % 3 != 0; };
      Sort(cursor, c.keys, options);

      const std::vector<OutRow> after = Rows(cursor);
      ASSERT_EQ(after.size(), expected.size());
      for (size_t n = 0; n < after.size(); ++n) {
        EXPECT_EQ(after[n].tag, expected[n][0]) << "row " << n;
        EXPECT_EQ(after[n].v, expected[n][1]) << "row " << n;
      }
      ExpectRenumbered(after);
      EXPECT_EQ(cursor.GetTableRecordCount(), static_cast<int32_t>(expected.size()));
      // Every group started was finished with all its records, in order; a group
      // starts on the previous group's row (itself for the first).
      ASSERT_LE(finished.size(), allGroups.size());
      ASSERT_EQ(starts.size(), finished.size());
      for (size_t n = 0; n < finished.size(); ++n) {
        EXPECT_EQ(finished[n].first, allGroups[n][0]) << "group " << n;
        EXPECT_EQ(finished[n].second, allGroups[n][1]) << "group " << n;
        EXPECT_EQ(starts[n].first, allGroups[n == 0 ? 0 : n - 1][0]) << "group " << n;
        EXPECT_EQ(starts[n].second, allGroups[n][0]) << "group " << n;
      }
      if (c.limit < 0) {
        EXPECT_EQ(finished.size(), allGroups.size());
      }
    }
  }
}

// --- Row limits ---

TEST_F(SortTest, RowLimitKeepsThatManyRows) {
  const std::vector<SortRow> source = RandomSortRows(60, 8);
  SortOracle oracle(source);
  const std::vector<Key> keys = {{kFloatField, false}, {kGbkField, false}};
  int table = 0;
  for (int32_t limit : {0, 1, 17, 60, 100}) {
    for (SortPath path : kAllPaths) {
      SCOPED_TRACE("limit " + std::to_string(limit) + ", " + PathName(path));
      TDataCursor& cursor = Fill("Limit" + std::to_string(table++), source, path);
      TTableSortOptions options;
      options.RowLimit = limit;
      Sort(cursor, keys, options);
      const std::vector<OutRow> after = Rows(cursor);
      const auto expected = oracle.Query("SELECT tag FROM t ORDER BY " + OrderList(keys, false, true) + ", rowid" +
                                         Limit(limit));
      EXPECT_EQ(Tags(after), Column(expected, 0));
      const int32_t kept = std::min(limit, 60);
      EXPECT_EQ(cursor.GetTableRecordCount(), kept);
      EXPECT_EQ(DataFileOf(cursor).NextNewSlot(), kept + 1);
      const int64_t keptEnd = DataFileOf(cursor).HeaderArea() + int64_t{cursor.GetRecordSize()} * kept;
      // A statement's result writes its records only when it must: its file may end sooner.
      if (IsStatementResult(path)) {
        EXPECT_LE(DataFileSize(cursor), keptEnd);
      } else {
        EXPECT_EQ(DataFileSize(cursor), keptEnd);
      }
    }
  }
}

// Kept records are put in order by copying them out and back while the rows kept fill
// no more than TPendingRowOrder::kGatheredBytes, and by moving them round the cycles of
// the order past that (which also takes them from a second block): on either side,
// with and without a row limit that brings them back under it, and by a key of one
// integer or of two fields, the rows come in order, renumbered, with their own fields.
TEST_F(SortTest, KeptRecordsOnEitherSideOfTheCopiedBytes) {
  const int32_t recordSize = [&] {
    TDataCursor& probe = Fill("Probe", {}, SortPath::Pending);
    return probe.GetRecordSize();
  }();
  const auto underLimit = static_cast<int32_t>(TPendingRowOrder::kGatheredBytes / static_cast<size_t>(recordSize));
  const struct {
    int32_t rows;
    int32_t limit;
  } sizes[] = {{underLimit, -1}, {underLimit + 1, -1}, {underLimit + 40, underLimit}, {underLimit + 40, 7}};
  const std::vector<Key> orders[] = {{{kIntField, false}}, {{kAsciiField, true}, {kIntField, false}}};
  int table = 0;
  for (const auto& size : sizes) {
    const std::vector<SortRow> source = RandomSortRows(size.rows, 41);
    SortOracle oracle(source);
    const std::vector<OutRow> before = Rows(Fill("Copied" + std::to_string(table++), source, SortPath::Memory));
    for (const std::vector<Key>& keys : orders) {
      SCOPED_TRACE(std::to_string(size.rows) + " rows, limit " + std::to_string(size.limit) + ", " +
                   OrderList(keys, false, true));
      TDataCursor& cursor = Fill("Copied" + std::to_string(table++), source, SortPath::Pending);
      TTableSortOptions options;
      options.RowLimit = size.limit;
      Sort(cursor, keys, options);
      const std::vector<OutRow> after = Rows(cursor);
      EXPECT_EQ(Tags(after), Column(oracle.Query("SELECT tag FROM t ORDER BY " + OrderList(keys, false, true) +
                                                 ", rowid" + Limit(size.limit)),
                                    0));
      ExpectRenumbered(after);
      ExpectFieldsKept(before, after);
    }
  }
}

// --- Encrypted and in-memory tables ---

TEST_F(SortTest, EncryptedTableSortsAndReopensReadable) {
  const std::vector<SortRow> source = RandomSortRows(kRowCount, 13);
  SortOracle oracle(source);
  const std::string marker = platform::Gbk("离退休");
  const std::vector<Key> keys = {{kAsciiField, true}, {kIntField, false}};
  session->AddPassword("Secret");
  for (bool encrypted : {false, true}) {
    for (SortPath path : kBothPaths) {
      SCOPED_TRACE(std::string(encrypted ? "encrypted, " : "plain, ") + PathName(path));
      TTableCreateParams params = SortTableParams();
      params.Encrypted = encrypted;
      params.Password = encrypted ? "Secret" : "";
      const std::string name = std::string(encrypted ? "Secret" : "Open") + PathName(path);
      TDataCursor& cursor = Fill(name, source, path, params);
      // The run files hold the records as the data file does.
      // Grouping by the keys and the tag makes a group of every record, and gives the
      // callbacks that look at the run files mid-merge.
      std::vector<Key> keysWithTag = keys;
      keysWithTag.push_back({kTagField, false});
      bool runsRead = false, markerInRuns = false;
      TTableSortOptions options;
      options.Grouping = true;
      options.Group = [&](void*, int, uint8_t*, uint8_t*) {
        if (runsRead) return;
        for (const std::string& file : RunFilesOnDisk()) {
          runsRead = true;
          markerInRuns = markerInRuns || folder.ReadText("priv/" + file).find(marker) != std::string::npos;
        }
      };
      Sort(cursor, keysWithTag, options);
      EXPECT_EQ(runsRead, path == SortPath::Runs);
      EXPECT_EQ(markerInRuns, path == SortPath::Runs && !encrypted);
      const std::string file = folder.ReadText(name + ".DAT");
      EXPECT_EQ(file.find(marker) != std::string::npos, !encrypted);
      cursor.Close();

      TDataCursor& reopened = OpenCursor(name);
      EXPECT_EQ(reopened.IsEncrypted(), encrypted);
      const std::vector<OutRow> after = Rows(reopened);
      EXPECT_EQ(Tags(after), Column(oracle.Query("SELECT tag FROM t ORDER BY " + OrderList(keys, false, true) +
                                                 ", rowid"),
                                    0));
      ExpectRenumbered(after);
      reopened.Close();
    }
  }
}

TEST_F(SortTest, InMemoryTableKeepsItsRunsInMemory) {
  const std::vector<SortRow> source = RandomSortRows(kRowCount, 21);
  SortOracle oracle(source);
  const std::vector<Key> keys = {{kGbkField, true}, {kFloatField, false}};
  TDataCursor& cursor = Fill("InMemory", source, SortPath::Runs, SortTableParams(), true);
  const size_t filesBefore = ProcessFileList().Count();
  size_t filesDuring = 0;
  TTableSortOptions options;
  options.Grouping = true;
  options.Group = [&](void*, int, uint8_t*, uint8_t*) {
    filesDuring = std::max(filesDuring, ProcessFileList().Count());
    EXPECT_TRUE(RunFilesOnDisk().empty());
  };
  std::vector<Key> keysWithTag = keys;
  keysWithTag.push_back({kTagField, false});
  Sort(cursor, keysWithTag, options);
  EXPECT_EQ(filesDuring, filesBefore + kRowCount / kSmallBufferCount);
  EXPECT_EQ(ProcessFileList().Count(), filesBefore);
  EXPECT_EQ(Tags(Rows(cursor)),
            Column(oracle.Query("SELECT tag FROM t ORDER BY " + OrderList(keys, false, true) + ", rowid"), 0));
}

// --- Failures ---

// A callback of a grouping sort that raises at its nth call, counting its calls.
struct RaisingCallback {
  const char* name;
  std::function<void(TTableSortOptions&, int& calls)> arm;
};

RaisingCallback RaisingGroupStep(const char* name, int at) {
  return {name, [at](TTableSortOptions& o, int& calls) {
            o.Group = [at, &calls](void*, int, uint8_t*, uint8_t*) {
              if (++calls == at) throw std::runtime_error("group");
            };
          }};
}

RaisingCallback RaisingFinish(int at) {
  return {"finish", [at](TTableSortOptions& o, int& calls) {
            o.Finish = [at, &calls](void*, uint8_t*) {
              if (++calls == at) throw std::runtime_error("finish");
            };
          }};
}

RaisingCallback RaisingFilter(int at) {
  return {"filter", [at](TTableSortOptions& o, int& calls) {
            o.Filter = [at, &calls](void*, uint8_t*) {
              if (++calls == at) throw std::runtime_error("filter");
              return true;
            };
          }};
}

TEST_F(SortTest, NoRunFileRemainsWhenACallbackRaisesMidMerge) {
  const std::vector<SortRow> source = RandomSortRows(kRowCount, 3);
  const RaisingCallback cases[] = {RaisingGroupStep("group", 100), RaisingFinish(5), RaisingFilter(5)};
  int table = 0;
  for (const auto& c : cases) {
    for (bool inMemory : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (inMemory ? ", in-memory table" : ", table on disk"));
      TDataCursor& cursor = Fill("Raise" + std::to_string(table++), source, SortPath::Runs, SortTableParams(), inMemory);
      const size_t filesBefore = ProcessFileList().Count();
      int calls = 0;
      TTableSortOptions options;
      options.Grouping = true;
      c.arm(options, calls);
      EXPECT_THROW(Sort(cursor, {{kIntField, false}}, options), std::runtime_error);
      EXPECT_GT(calls, 0);
      EXPECT_TRUE(RunFilesOnDisk().empty());
      EXPECT_EQ(ProcessFileList().Count(), filesBefore);
    }
  }
}

// A result table whose records only memory holds (kept as images, or as dirty records
// of the cache) and whose group step, finish or filter raises part-way through the
// sort: the error reaches the caller and every record is still there, unchanged and in
// its old order; a sort after it orders them all, and the table closes.
TEST_F(SortTest, ACallbackRaisingMidSortKeepsTheRecordsOnlyMemoryHeld) {
  const std::vector<SortRow> source = RandomSortRows(kRowCount, 14);
  const std::vector<Key> keys = {{kIntField, true}};
  const std::vector<int64_t> sorted =
      Column(SortOracle(source).Query("SELECT tag FROM t ORDER BY " + OrderList(keys, false, true) + ", rowid"), 0);
  const std::vector<int64_t> appended = TagsOf(source);
  const std::vector<OutRow> before = Rows(Fill("HeldInMemorySource", source, SortPath::Memory));
  const RaisingCallback cases[] = {RaisingGroupStep("group step of the first record", 1),
                                   RaisingGroupStep("group step half-way", kRowCount / 2), RaisingFinish(5),
                                   RaisingFilter(5)};
  int table = 0;
  for (const auto& c : cases) {
    for (SortPath path : {SortPath::Pending, SortPath::CachedResult}) {
      SCOPED_TRACE(std::string(c.name) + ", " + PathName(path));
      TDataCursor& cursor = Fill("HeldInMemory" + std::to_string(table++), source, path);
      int calls = 0;
      TTableSortOptions options;
      options.Grouping = true;
      c.arm(options, calls);
      EXPECT_THROW(Sort(cursor, keys, options), std::runtime_error);
      EXPECT_GT(calls, 0);
      const std::vector<OutRow> after = Rows(cursor);
      EXPECT_EQ(Tags(after), appended);
      ExpectFieldsKept(before, after);
      EXPECT_EQ(cursor.GetTableRecordCount(), kRowCount);
      Sort(cursor, keys, TTableSortOptions());
      EXPECT_EQ(Tags(Rows(cursor)), sorted) << "sorted again";
      EXPECT_EQ(cursor.GetTableRecordCount(), kRowCount);
      EXPECT_NO_THROW(cursor.Close());
    }
  }
}

// The group step that starts a group writes into the new group row (a count set to 0,
// the counts of averages): that row is the output's copy, never the record it came
// from. A grouping sort that fails after such steps leaves every record as it was.
TEST_F(SortTest, AFailedGroupingLeavesTheSourceRecordsUnwritten) {
  const std::vector<SortRow> source = RandomSortRows(kRowCount, 17);
  const std::vector<Key> keys = {{kIntField, false}};
  const std::vector<OutRow> before = Rows(Fill("UnwrittenSource", source, SortPath::Memory));
  int table = 0;
  for (SortPath path : {SortPath::Memory, SortPath::Runs, SortPath::Pending, SortPath::CachedResult}) {
    SCOPED_TRACE(PathName(path));
    TDataCursor& cursor = Fill("Unwritten" + std::to_string(table++), source, path);
    const uint16_t valueAt = cursor.GetFieldDesc(kValueField).Offset + 1;
    int finished = 0;
    TTableSortOptions options;
    options.Grouping = true;
    options.Group = [&](void*, int mode, uint8_t*, uint8_t* b) {
      if (mode == 1) PutI32(b + valueAt, -1);
    };
    options.Finish = [&](void*, uint8_t*) {
      if (++finished == 5) throw std::runtime_error("finish");
    };
    EXPECT_THROW(Sort(cursor, keys, options), std::runtime_error);
    const std::vector<OutRow> after = Rows(cursor);
    EXPECT_EQ(after.size(), before.size());
    ExpectFieldsKept(before, after);
  }
}

// The same records, and the cached records of an in-memory table, when the rewrite of
// the record area fails half-way, having put half its bytes into the file (which no
// journal of such a table undoes): the error reaches the caller, the table holds every
// record in its old order, and a sort after it orders them all.
TEST_F(SortTest, ARewriteCutShortWithoutAJournalKeepsEveryRecord) {
  const std::vector<SortRow> source = RandomSortRows(60, 15);
  const std::vector<Key> keys = {{kFloatField, false}, {kIntField, true}};
  const std::vector<int64_t> sorted =
      Column(SortOracle(source).Query("SELECT tag FROM t ORDER BY " + OrderList(keys, false, true) + ", rowid"), 0);
  const std::vector<int64_t> appended = TagsOf(source);
  const std::vector<OutRow> before = Rows(Fill("CutShortSource", source, SortPath::Memory));
  int table = 0;
  // A plain sort of records kept as images orders them where they are, writing
  // nothing: the kept records take a distinct sort instead, which keeps every one of
  // them when the keys end with the tag, in the same order.
  std::vector<Key> keysWithTag = keys;
  keysWithTag.push_back({kTagField, false});
  const struct {
    SortPath path;
    bool inMemory;
  } cases[] = {{SortPath::Pending, false}, {SortPath::CachedResult, false}, {SortPath::Memory, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(PathName(c.path)) + (c.inMemory ? ", in-memory table" : ""));
    TDataCursor& cursor = Fill("CutShort" + std::to_string(table++), source, c.path, SortTableParams(), c.inMemory);
    {
      // The sort's first write is that of the sorted records.
      TFileFaultScope fault({.Step = 1, .Kinds = static_cast<uint8_t>(TFileStep::Write),
                             .Action = TFileFaultAction::CutShort});
      TTableSortOptions rewrite;
      rewrite.Distinct = c.path == SortPath::Pending;
      EXPECT_EQ(RaisedCode([&] { Sort(cursor, rewrite.Distinct ? keysWithTag : keys, rewrite); }), KORVEL_WRITEERR);
    }
    const std::vector<OutRow> after = Rows(cursor);
    EXPECT_EQ(Tags(after), appended);
    ExpectFieldsKept(before, after);
    EXPECT_EQ(cursor.GetTableRecordCount(), 60);
    Sort(cursor, keys, TTableSortOptions());
    EXPECT_EQ(Tags(Rows(cursor)), sorted) << "sorted again";
    EXPECT_NO_THROW(cursor.Close());
  }
}

// An in-memory table, and a temporary table on disk that is no statement's result,
// have no journal to put a failed sort back: a sort that fails at any step of its I/O
// (the rewrite of the record area, cutting the index file, making the deleted-slot
// index again), or whose callback raises in the middle of the merge of its runs, raises
// and leaves every record there once, in the old order or sorted, with its record
// count; a sort after it orders them all.
TEST_F(SortTest, AFailedSortOfATableWithoutAJournalKeepsEveryRecord) {
  const std::vector<SortRow> source = RandomSortRows(60, 18);
  const std::vector<Key> keys = {{kIntField, true}, {kGbkField, false}};
  const std::vector<int64_t> sorted =
      Column(SortOracle(source).Query("SELECT tag FROM t ORDER BY " + OrderList(keys, false, true) + ", rowid"), 0);
  const std::vector<int64_t> appended = TagsOf(source);
  const auto expectWhole = [&](TDataCursor& cursor) {
    const std::vector<int64_t> tags = Tags(Rows(cursor));
    EXPECT_TRUE(tags == appended || tags == sorted) << "records torn";
    EXPECT_EQ(cursor.GetTableRecordCount(), 60);
    Sort(cursor, keys, TTableSortOptions());
    EXPECT_EQ(Tags(Rows(cursor)), sorted) << "sorted again";
    EXPECT_EQ(cursor.GetTableRecordCount(), 60);
  };
  int table = 0;
  for (const bool inMemory : {true, false}) {
    const char* const kind = inMemory ? ", in-memory" : ", temporary on disk";
    for (SortPath path : kBothPaths) {
      uint64_t steps = 0;
      for (uint64_t step = 0; step == 0 || step <= steps; ++step) {
        SCOPED_TRACE(std::string(PathName(path)) + kind + ", step " + std::to_string(step) + " of " + std::to_string(steps));
        TDataCursor& cursor =
            Fill("WithoutJournalFailing" + std::to_string(table++), source, path, SortTableParams(), inMemory, !inMemory);
        bool raised = false;
        {
          TFileFaultScope fault({.Step = step});
          try {
            Sort(cursor, keys, TTableSortOptions());
          } catch (const EKORVELEngineError&) {
            raised = true;
          }
          if (step == 0) steps = FileStepsCounted();
        }
        if (raised) {
          expectWhole(cursor);
        } else {
          EXPECT_EQ(Tags(Rows(cursor)), sorted);
        }
        EXPECT_NO_THROW(cursor.Close());
      }
      EXPECT_GT(steps, 0u);
    }
    const RaisingCallback callbacks[] = {RaisingGroupStep("group step half-way", 30), RaisingFinish(5),
                                         RaisingFilter(5)};
    for (const auto& c : callbacks) {
      for (SortPath path : kBothPaths) {
        SCOPED_TRACE(std::string(c.name) + ", " + PathName(path) + kind);
        TDataCursor& cursor =
            Fill("WithoutJournalRaising" + std::to_string(table++), source, path, SortTableParams(), inMemory, !inMemory);
        int calls = 0;
        TTableSortOptions options;
        options.Grouping = true;
        c.arm(options, calls);
        std::vector<Key> keysWithTag = keys;
        keysWithTag.push_back({kTagField, false});
        EXPECT_THROW(Sort(cursor, keysWithTag, options), std::runtime_error);
        expectWhole(cursor);
        EXPECT_NO_THROW(cursor.Close());
      }
    }
  }
}

TEST_F(SortTest, EmptyTableStaysEmpty) {
  const struct {
    const char* name;
    std::function<void(TTableSortOptions&)> set;
  } cases[] = {
      {"plain", [](TTableSortOptions&) {}},
      {"distinct", [](TTableSortOptions& o) { o.Distinct = true; }},
      {"grouping", [](TTableSortOptions& o) { o.Grouping = true; }},
      {"row limit", [](TTableSortOptions& o) { o.RowLimit = 3; }},
  };
  int table = 0;
  for (const auto& c : cases) {
    for (SortPath path : kAllPaths) {
      SCOPED_TRACE(std::string(c.name) + ", " + PathName(path));
      TDataCursor& cursor = Fill("Empty" + std::to_string(table++), {}, path);
      int calls = 0;
      TTableSortOptions options;
      c.set(options);
      options.Group = [&](void*, int, uint8_t*, uint8_t*) { ++calls; };
      options.Finish = [&](void*, uint8_t*) { ++calls; };
      Sort(cursor, {{kIntField, false}}, options);
      EXPECT_EQ(calls, 0);
      EXPECT_EQ(DataFileOf(cursor).NextNewSlot(), 1);
      EXPECT_EQ(cursor.GetTableRecordCount(), 0);
      EXPECT_EQ(DataFileSize(cursor), DataFileOf(cursor).HeaderArea());
      EXPECT_TRUE(Rows(cursor).empty());
    }
  }
}

TEST_F(SortTest, FilterRejectingEveryGroupLeavesAnEmptyTableThatTakesNewRecords) {
  const std::vector<SortRow> source = RandomSortRows(kRowCount, 6);
  int table = 0;
  for (SortPath path : kAllPaths) {
    SCOPED_TRACE(PathName(path));
    TDataCursor& cursor = Fill("Rejected" + std::to_string(table++), source, path);
    TTableSortOptions options;
    options.Grouping = true;
    options.Filter = [](void*, uint8_t*) { return false; };
    Sort(cursor, {{kGbkField, false}}, options);
    EXPECT_EQ(cursor.GetTableRecordCount(), 0);
    EXPECT_EQ(DataFileOf(cursor).NextNewSlot(), 1);
    EXPECT_EQ(DataFileSize(cursor), DataFileOf(cursor).HeaderArea());
    EXPECT_TRUE(Rows(cursor).empty());
    Append(cursor, source[0]);
    const std::vector<OutRow> rows = Rows(cursor);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].tag, source[0].tag);
  }
}

TEST_F(SortTest, DeletedSlotsAreDroppedAndTheTableStaysConsistent) {
  // Enough rows for several leaves of the deleted-slot index the sort makes anew.
  const std::vector<SortRow> source = RandomSortRows(2000, 9);
  std::vector<SortRow> live;
  for (SortPath path : kBothPaths) {
    SCOPED_TRACE(PathName(path));
    const std::string name = std::string("Deleted") + PathName(path);
    TDataCursor& cursor = Fill(name, source, path);
    live.clear();
    for (const SortRow& row : source) {
      if (row.tag % 4 == 0) {
        DeleteRecord(cursor, row.tag);
      } else {
        live.push_back(row);
      }
    }
    SortOracle oracle(live);
    const std::vector<Key> keys = {{kIntField, true}, {kAsciiField, false}};
    Sort(cursor, keys, TTableSortOptions());
    const std::vector<OutRow> after = Rows(cursor);
    EXPECT_EQ(Tags(after),
              Column(oracle.Query("SELECT tag FROM t ORDER BY " + OrderList(keys, false, true) + ", rowid"), 0));
    ExpectRenumbered(after);
    EXPECT_EQ(DataFileOf(cursor).DeletedHead(), 0u);
    Append(cursor, source[3]);  // a deleted one's values
    EXPECT_EQ(Rows(cursor).size(), live.size() + 1);
    cursor.Close();
    EXPECT_EQ(Consistency(name), "");
  }
}

// A sort that fails at any step of its I/O (a read or write of the table or of a run
// file refused) raises and leaves the table as it was before it; a failure it bears
// (a used run file that cannot be removed) leaves the table sorted. Either way every
// record is there once and the deleted-slot index equals the slots.
TEST_F(SortTest, ASortFailingAtAnyStepLeavesTheTableAsBeforeOrSorted) {
  const std::vector<SortRow> source = RandomSortRows(60, 12);
  std::vector<SortRow> live;
  for (const SortRow& row : source) {
    if (row.tag % 4 != 0) live.push_back(row);
  }
  const std::vector<Key> keys = {{kIntField, true}, {kGbkField, false}};
  const std::vector<int64_t> sorted =
      Column(SortOracle(live).Query("SELECT tag FROM t ORDER BY " + OrderList(keys, false, true) + ", rowid"), 0);
  int table = 0;
  for (SortPath path : kBothPaths) {
    uint64_t steps = 0;
    for (uint64_t step = 0; step == 0 || step <= steps; ++step) {
      SCOPED_TRACE(std::string(PathName(path)) + ", step " + std::to_string(step) + " of " + std::to_string(steps));
      const std::string name = "Failing" + std::to_string(table++);
      TDataCursor& cursor = Fill(name, source, path);
      for (const SortRow& row : source) {
        if (row.tag % 4 == 0) DeleteRecord(cursor, row.tag);
      }
      const std::vector<int64_t> before = Tags(Rows(cursor));
      const bool everySlotCached = DataFileOf(cursor).CachedCount() == static_cast<size_t>(DataFileOf(cursor).RecordCount());
      ASSERT_EQ(everySlotCached, path == SortPath::Memory);
      bool raised = false;
      {
        TFileFaultScope fault({.Step = step});
        try {
          Sort(cursor, keys, TTableSortOptions());
        } catch (const EKORVELEngineError&) {
          raised = true;
        }
        if (step == 0) steps = FileStepsCounted();
      }
      EXPECT_EQ(Tags(Rows(cursor)), raised ? before : sorted) << "as the cursor sees it";
      cursor.Close();
      EXPECT_EQ(Consistency(name), "");
      TDataCursor& reopened = OpenCursor(name);
      EXPECT_EQ(Tags(Rows(reopened)), raised ? before : sorted) << "reopened";
      reopened.Close();
    }
    EXPECT_GT(steps, 0u);
  }
}

// A sort inside a transaction on a journaled table, failing at any step of its I/O:
// the records the transaction appended, which only the cache holds, are still there
// after the error, and the commit writes them with the others.
TEST_F(SortTest, ASortFailingInATransactionKeepsTheTransactionsRecords) {
  const std::vector<SortRow> source = RandomSortRows(60, 16);
  const std::vector<SortRow> before(source.begin(), source.begin() + 40);
  const std::vector<SortRow> added(source.begin() + 40, source.end());
  const std::vector<Key> keys = {{kIntField, true}, {kGbkField, false}};
  const std::vector<int64_t> sorted =
      Column(SortOracle(source).Query("SELECT tag FROM t ORDER BY " + OrderList(keys, false, true) + ", rowid"), 0);
  const auto sortedTags = [](std::vector<int64_t> tags) {
    std::sort(tags.begin(), tags.end());
    return tags;
  };
  const std::vector<int64_t> every = sortedTags(TagsOf(source));
  int table = 0;
  for (SortPath path : kBothPaths) {
    // The sort first writes the transaction's changes of the table, as a commit that
    // goes on does; the steps swept are the sort's own, after those.
    uint64_t firstStep = 0;
    {
      TDataCursor& twin = Fill("InTransactionTwin" + std::to_string(table++), before, path);
      directory->StartTransaction(false);
      for (const SortRow& row : added) Append(twin, row);
      ArmFileFaults({.Step = 0});
      directory->Commit(false, false, false);
      firstStep = FileStepsCounted() + 1;
      DisarmFileFaults();
      directory->Commit(true, true, false);
      twin.Close();
    }
    uint64_t steps = 0;
    for (uint64_t step = 0; step == 0 || step <= steps; step = step == 0 ? firstStep : step + 1) {
      SCOPED_TRACE(std::string(PathName(path)) + ", step " + std::to_string(step) + " of " + std::to_string(steps));
      const std::string name = "InTransaction" + std::to_string(table++);
      TDataCursor& cursor = Fill(name, before, path);
      directory->StartTransaction(false);
      for (const SortRow& row : added) Append(cursor, row);
      bool raised = false;
      {
        TFileFaultScope fault({.Step = step});
        try {
          Sort(cursor, keys, TTableSortOptions());
        } catch (const EKORVELEngineError&) {
          raised = true;
        }
        if (step == 0) steps = FileStepsCounted();
      }
      const std::vector<int64_t> seen = Tags(Rows(cursor));
      if (raised) {
        EXPECT_EQ(sortedTags(seen), every) << "as the cursor sees it";
      } else {
        EXPECT_EQ(seen, sorted) << "as the cursor sees it";
      }
      EXPECT_EQ(cursor.GetTableRecordCount(), 60);
      directory->Commit(true, true, false);
      cursor.Close();
      EXPECT_EQ(Consistency(name), "");
      TDataCursor& reopened = OpenCursor(name);
      const std::vector<int64_t> kept = Tags(Rows(reopened));
      if (raised) {
        EXPECT_EQ(sortedTags(kept), every) << "reopened";
      } else {
        EXPECT_EQ(kept, sorted) << "reopened";
      }
      reopened.Close();
    }
    EXPECT_GT(steps, firstStep);
    // The sort's rewrite reached the files with the transaction's changes of the table,
    // as a commit that goes on writes them: a rollback after it writes both back, and
    // the table is the one the transaction found, in its old order.
    const std::string name = "RolledBack" + std::to_string(table++);
    TDataCursor& cursor = Fill(name, before, path);
    directory->StartTransaction(false);
    for (const SortRow& row : added) Append(cursor, row);
    Sort(cursor, keys, TTableSortOptions());
    directory->Rollback(false);
    // An exclusive cursor looks for no change of its table: it is opened again.
    cursor.Close();
    EXPECT_EQ(Consistency(name), "");
    cursor.Open();
    EXPECT_EQ(Tags(Rows(cursor)), TagsOf(before)) << "rolled back";
    EXPECT_EQ(cursor.GetTableRecordCount(), static_cast<int32_t>(before.size()));
    cursor.Close();
  }
}

// An in-memory table, which keeps no journal, sorted inside a transaction: the
// rollback writes back its files as the sort found them, before the transaction's
// changes, and a commit keeps the sort.
TEST_F(SortTest, ARollbackPutsBackASortOfAnInMemoryTable) {
  const std::vector<SortRow> source = RandomSortRows(60, 23);
  const std::vector<SortRow> before(source.begin(), source.begin() + 40);
  const std::vector<Key> keys = {{kIntField, true}, {kGbkField, false}};
  const std::vector<int64_t> sorted =
      Column(SortOracle(source).Query("SELECT tag FROM t ORDER BY " + OrderList(keys, false, true) + ", rowid"), 0);
  int table = 0;
  for (const bool commit : {false, true}) {
    for (SortPath path : kBothPaths) {
      SCOPED_TRACE(std::string(PathName(path)) + (commit ? ", committed" : ", rolled back"));
      const std::string name = "AsideInTransaction" + std::to_string(table++);
      TDataCursor& cursor = Fill(name, before, path, SortTableParams(), true);
      directory->StartTransaction(false);
      for (size_t i = before.size(); i < source.size(); ++i) Append(cursor, source[i]);
      Sort(cursor, keys, TTableSortOptions());
      if (commit) {
        directory->Commit(true, false, false);
      } else {
        directory->Rollback(false);
      }
      // An exclusive cursor looks for no change of its table: it is opened again.
      cursor.Close();
      cursor.Open();
      EXPECT_EQ(Tags(Rows(cursor)), commit ? sorted : TagsOf(before));
      EXPECT_EQ(cursor.GetTableRecordCount(), static_cast<int32_t>(commit ? source.size() : before.size()));
      cursor.Close();
    }
  }
}

// A commit that goes on with the transaction, and fails, has dropped the changes it
// was writing: no later commit of the transaction writes the table's later changes
// without them, so the table stays as the transaction found it.
TEST_F(SortTest, AFailedCommitThatGoesOnLetsNoLaterChangeOfTheTableBeWritten) {
  const std::vector<SortRow> source = RandomSortRows(60, 21);
  const std::vector<SortRow> before(source.begin(), source.begin() + 40);
  const std::string name = "LostCommit";
  TDataCursor& cursor = Fill(name, before, SortPath::Memory);
  directory->StartTransaction(false);
  for (size_t i = 40; i < 50; ++i) Append(cursor, source[i]);
  {
    TFileFaultScope fault({.Step = 1, .Kinds = static_cast<uint8_t>(TFileStep::Write)});
    EXPECT_EQ(RaisedCode([&] { directory->Commit(false, false, false); }), KORVEL_WRITEERR);
  }
  EXPECT_TRUE(directory->InTransaction());
  for (size_t i = 50; i < source.size(); ++i) Append(cursor, source[i]);
  EXPECT_EQ(RaisedCode([&] { directory->Commit(true, true, false); }), KORVEL_WRITEERR);
  EXPECT_FALSE(directory->InTransaction());
  cursor.Close();
  EXPECT_EQ(Consistency(name), "");
  cursor.Open();
  EXPECT_EQ(Tags(Rows(cursor)), TagsOf(before));
  cursor.Close();
}

// A later write that fails at any step after the sort is put back: the records are the
// sorted ones, not what the journal remembered of the slots from before the sort.
TEST_F(SortTest, AFailedWriteAfterTheSortPutsBackTheSortedRecords) {
  std::vector<SortRow> source;
  for (int32_t tag = 5; tag >= 1; --tag) source.push_back({.tag = tag, .v = tag * 10});
  const auto modifyFirst = [](TDataCursor& cursor) {
    RecordBuffer record(cursor);
    cursor.SetToBegin();
    ASSERT_EQ(cursor.GetNextRecord(record.data()), 0);
    ASSERT_EQ(cursor.GetCurrentRecord(record.data(), true), 0);
    record.SetInt(kValueField, 99);
    cursor.ModifyRecord(record.data(), true, false);
  };
  for (SortPath path : kBothPaths) {
    uint64_t steps = 0;
    for (uint64_t step = 0; step == 0 || step <= steps; ++step) {
      SCOPED_TRACE(std::string(PathName(path)) + ", write " + std::to_string(step));
      const std::string name = std::string("Stale") + PathName(path) + std::to_string(step);
      TDataCursor& cursor = Fill(name, source, path);
      Sort(cursor, {{kTagField, false}}, TTableSortOptions());
      {
        TFileFaultScope fault({.Step = step, .Kinds = static_cast<uint8_t>(TFileStep::Write)});
        try {
          modifyFirst(cursor);
        } catch (const EKORVELEngineError&) {
          cursor.CancelRecord();
        }
        if (step == 0) steps = FileStepsCounted();
      }
      cursor.Close();
      cursor.Open();
      const std::vector<OutRow> rows = Rows(cursor);
      EXPECT_EQ(Tags(rows), (std::vector<int64_t>{1, 2, 3, 4, 5}));
      ASSERT_FALSE(rows.empty());
      EXPECT_TRUE(rows[0].v == 10 || rows[0].v == 99) << rows[0].v;
    }
    EXPECT_GT(steps, 0u);
  }
}

TEST_F(SortTest, TablesWithAnIndexAreLeftUnchanged) {
  const std::vector<SortRow> source = RandomSortRows(40, 10);
  const struct {
    const char* name;
    TIndexDescriptor primary;
    std::vector<TIndexDescriptor> secondary;
  } cases[] = {
      {"primary index", Index("", {kTagField}, true), {}},
      {"secondary index", {}, {Index("ByInt", {kIntField}, false)}},
  };
  int table = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TTableCreateParams params = SortTableParams();
    params.Indexes[0] = c.primary;
    params.SecondaryCount = static_cast<uint8_t>(c.secondary.size());
    for (size_t i = 0; i < c.secondary.size(); ++i) params.Indexes[i + 1] = c.secondary[i];
    const std::string name = "Indexed" + std::to_string(table++);
    TDataCursor& cursor = Fill(name, source, SortPath::Memory, params);
    const std::string fileBefore = folder.ReadText(name + ".DAT");
    const std::vector<OutRow> before = Rows(cursor);
    TTableSortOptions options;
    options.Distinct = true;
    options.RowLimit = 2;
    Sort(cursor, {{kIntField, true}}, options);
    EXPECT_EQ(Tags(Rows(cursor)), Tags(before));
    cursor.Close();
    EXPECT_EQ(folder.ReadText(name + ".DAT"), fileBefore);
  }
}

TEST_F(SortTest, NeedsAnExclusiveCursor) {
  TDataCursor& cursor = Fill("Shared", RandomSortRows(5, 1), SortPath::Memory);
  cursor.Close();
  TDataCursor& shared = OpenCursor("Shared");
  EXPECT_EQ(RaisedCode([&] { Sort(shared, {{kIntField, false}}, TTableSortOptions()); }), KORVEL_NEEDEXCLACCESS);
}

// The deleted-slot index a sort makes from its row numbers names exactly the rows it
// kept, over several index pages, whether the sort kept every row or dropped some
// (distinct, a filter on groups, a row limit); records deleted and appended afterwards
// keep it so.
TEST_F(SortTest, TheSortedRowsDeletedSlotIndexNamesTheRowsKept) {
  const std::vector<SortRow> source = RandomSortRows(1500, 21);
  const struct {
    const char* name;
    bool distinct;
    bool dropOddGroups;
    int32_t limit;
  } cases[] = {
      {"every row", false, false, -1},
      {"distinct", true, false, -1},
      {"groups dropped", false, true, -1},
      {"row limit", false, false, 1100},
  };
  int table = 0;
  for (const auto& c : cases) {
    for (SortPath path : {SortPath::Memory, SortPath::Runs, SortPath::Pending, SortPath::CachedResult}) {
      SCOPED_TRACE(std::string(c.name) + ", " + PathName(path));
      const std::string name = "Numbered" + std::to_string(table++);
      TDataCursor& cursor = Fill(name, source, path);
      TTableSortOptions options;
      options.Distinct = c.distinct;
      options.RowLimit = c.limit;
      int groups = 0;
      if (c.dropOddGroups) {
        options.Grouping = true;
        options.Context = &groups;
        options.Filter = [](void* context, uint8_t*) { return ++*static_cast<int*>(context) % 2 == 0; };
      }
      const std::vector<Key> keys = {{kIntField, false}, {kValueField, false}, {kAsciiField, false}};
      Sort(cursor, keys, options);
      // The records a cursor walks are those the index names live.
      const int32_t kept = CountWalked(cursor);
      ASSERT_GT(kept, 1);
      EXPECT_EQ(cursor.GetTableRecordCount(), kept);
      // A statement's result is changed through its own cursor, which makes the keys it
      // owes first; another cursor opened on it would not know of them.
      if (IsStatementResult(path)) {
        DeleteSlot(cursor, 1);
        cursor.Refresh();
      } else {
        DeleteRecord(cursor, 1);
      }
      EXPECT_EQ(CountWalked(cursor), kept - 1);
      Append(cursor, source[0]);
      EXPECT_EQ(CountWalked(cursor), kept);
      EXPECT_EQ(cursor.GetTableRecordCount(), kept);
      cursor.Close();
      // A statement result is gone once closed.
      if (!IsStatementResult(path)) {
        EXPECT_EQ(Consistency(name), "");
      }
    }
  }
}

}  // namespace
