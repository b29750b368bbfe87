// The engine side of the SQL benchmark: tables made and filled through the cursor,
// the workloads run as prepared statements of the engine's SQL.

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/Elapsed.h"
#include "bench/sql/SqlBenchWorkloads.h"
#include "engine/base/FieldTypes.h"
#include "engine/sql/TQueryStatement.h"
#include "engine/storage/TDataCursor.h"
#include "engine/storage/TDataDirectory.h"
#include "engine/storage/TDataSession.h"
#include "engine/storage/TTableCreateParams.h"
#include "platform/files/WinPath.h"

namespace sqlbench {
namespace {

using korvel::TDataCursor;
using korvel::TFieldDescriptor;
using bench::SecondsSince;


// FieldNo is left for CreateTable, which derives it from the position in the list. Integer fields
// keep the size 0.
TFieldDescriptor Field(const char* name, uint8_t type, uint8_t size = 0) {
  TFieldDescriptor field;
  field.Name = name;
  field.FieldType = type;
  field.Size = size;
  return field;
}

// The field is given by its number, counted from 1 as CreateTable assigns them: 2 in table m is
// grp.
korvel::TIndexDescriptor IndexOn(const char* name, uint16_t field, bool unique) {
  korvel::TIndexDescriptor index;
  index.Name = name;
  index.Unique = unique;
  index.FieldCount = 1;
  index.FieldNumbers[0] = field;
  return index;
}

// Takes the fields by value, since it numbers them in place before handing them over. The primary
// index goes in slot 0 and the optional secondary in slot 1; SecondaryCount counts only the
// latter.
void CreateTable(korvel::TDataDirectory& directory, const char* name, std::vector<TFieldDescriptor> fields,
                 const korvel::TIndexDescriptor& primary, const korvel::TIndexDescriptor* secondary) {
  korvel::TTableCreateParams params;
  uint16_t number = 1;
  for (TFieldDescriptor& field : fields) field.FieldNo = number++;
  params.Fields = std::move(fields);
  params.RecordOrderPrimary = false;
  params.Indexes[0] = primary;
  if (secondary != nullptr) {
    params.Indexes[1] = *secondary;
    params.SecondaryCount = 1;
  }
  TDataCursor cursor(directory);
  cursor.SetTableName(name);
  cursor.SetExclusive(true);
  cursor.CreateTable(params);
}

// Appends rows through an exclusive cursor in one transaction, as the SQLite side
// loads in one; `fill` writes the fields of row n. Outside a transaction each append
// is its own write to the files, journal and all.
template <typename RowWriter>
void Fill(korvel::TDataDirectory& directory, const char* name, int32_t rows, RowWriter fill) {
  TDataCursor cursor(directory);
  cursor.SetTableName(name);
  cursor.SetExclusive(true);
  cursor.Open();
  std::vector<uint8_t> record(cursor.RecordBufferSize());
  directory.StartTransaction(false);
  for (int32_t n = 0; n < rows; ++n) {
    // One buffer serves all rows, so it is initialised again before each, and nothing of the
    // previous row carries over.
    cursor.InitRecord(record.data());
    fill(cursor, record.data(), n);
    cursor.AppendRecord(record.data(), false);
  }
  directory.Commit(true, false, false);
  cursor.Close();
}

void SetInt(TDataCursor& cursor, int field, uint8_t* record, int32_t value) {
  cursor.SetFieldData(field, record, false, false, reinterpret_cast<const uint8_t*>(&value));
}

void SetText(TDataCursor& cursor, int field, uint8_t* record, const std::string& text) {
  // At most 250 bytes go into the zeroed 256, so a terminating zero always follows the text.
  char bytes[256] = {};
  std::memcpy(bytes, text.data(), std::min<size_t>(text.size(), 250));
  cursor.SetFieldData(field, record, false, false, reinterpret_cast<const uint8_t*>(bytes));
}

// A 4-byte integer or 8-byte large integer field of a result record.
template <typename Number>
Number NumberAt(TDataCursor& cursor, int field, const uint8_t* record) {
  // Number has to match the field's width: RunEngine reads SUM as int64_t and COUNT(*) as int32_t.
  // Either fits the 8 bytes.
  Number value = 0;
  bool isNull = false;
  uint8_t bytes[8] = {};
  cursor.GetFieldData(field, record, isNull, bytes);
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

// A prepared statement with integer parameters.
class TBoundStatement {
 public:
  // The parameter block holds five bytes for each parameter, a leading byte and then the 4-byte
  // value, and each descriptor's offset points at the leading byte. Two parameters give offsets 0
  // and 5 in a block of 10 bytes. The text is prepared once here; Run only refills the block and
  // executes.
  TBoundStatement(korvel::TDataDirectory& directory, const char* text, int parameters)
      : statement_(directory), descriptors_(static_cast<size_t>(parameters)), values_(5 * parameters) {
    statement_.Prepare(text);
    for (int i = 0; i < parameters; ++i) {
      descriptors_[static_cast<size_t>(i)].FieldType = korvel::edtInteger;
      descriptors_[static_cast<size_t>(i)].PhysicalSize = 4;
      descriptors_[static_cast<size_t>(i)].Offset = static_cast<uint16_t>(5 * i);
    }
  }
  // Kept out of line so that a profiler can collect from this call alone.
  [[gnu::noinline]] TDataCursor& Run(std::initializer_list<int32_t> values) {
    // Run({500, 600}) writes 1 at byte 0, 500 at bytes 1 to 4, 1 at byte 5 and 600 at bytes 6 to
    // 9. The list must hold as many values as the constructor was given parameters: more would
    // pass the end of values_, fewer would leave earlier values in place.
    size_t at = 0;
    for (int32_t value : values) {
      values_[at] = 1;
      std::memcpy(&values_[at + 1], &value, 4);
      at += 5;
    }
    TDataCursor* cursor = nullptr;
    statement_.Execute(cursor, static_cast<uint16_t>(descriptors_.size()), descriptors_, values_);
    // The statement must be one that yields a result cursor; texts that make tables or insert rows
    // go through TQueryStatement directly.
    return *cursor;
  }

 private:
  korvel::TQueryStatement statement_;
  std::vector<TFieldDescriptor> descriptors_;
  std::vector<uint8_t> values_;
};

// Every record of a result, handed to `row`.
template <typename Row>
[[gnu::noinline]] void ForEachRow(TDataCursor& cursor, Row row) {
  // The buffer is reused for each record, so row must take what it needs before it returns. Any
  // non-zero answer from GetNextRecord ends the loop.
  std::vector<uint8_t> record(cursor.RecordBufferSize());
  cursor.SetToBegin();
  while (cursor.GetNextRecord(record.data()) == 0) row(record.data());
}

}  // namespace

// Loads the tables, opens them all, then times each chosen workload and condenses its rows into a
// sum or count that can be compared with RunSqlite's. Engine, session and directory are set up in
// that order and taken down in reverse.
TTimes RunEngine(const std::string& folder, const TSizes& sizes) {
  TTimes times;
  korvel::InitializeEngine();
  korvel::TDataSession* session = korvel::CreateSession();
  const std::string win = platform::LinuxPathToWin(folder + "/");
  session->SetPrivateDir(win);
  // The figure is the one RunSqlite passes to its connection, so both sides are given the same
  // cache setting.
  session->RecordBufferBytes = sizes.CacheBytes;
  session->RecordBufferCount = sizes.CacheBytes;
  korvel::TDataDirectory& directory = *session->OpenDirectory("SQLBENCH", win, false);
  auto start = std::chrono::steady_clock::now();
  const korvel::TIndexDescriptor byGroup = IndexOn("BYGRP", 2, false);
  CreateTable(directory, "m",
              {Field("id", korvel::edtInteger), Field("grp", korvel::edtInteger), Field("val", korvel::edtInteger),
               Field("txt", korvel::edtString, 20)},
              IndexOn("", 1, true), &byGroup);
  CreateTable(directory, "s", {Field("grp", korvel::edtInteger), Field("name", korvel::edtString, 20)},
              IndexOn("", 1, true), nullptr);
  // Rows count from 0 but ids from 1, which gives the ids 1 to Records that RunSqlite inserts.
  Fill(directory, "m", sizes.Records, [&](TDataCursor& cursor, uint8_t* record, int32_t n) {
    const int32_t id = n + 1;
    SetInt(cursor, 1, record, id);
    SetInt(cursor, 2, record, GroupOf(id, sizes));
    SetInt(cursor, 3, record, ValueOf(id));
    SetText(cursor, 4, record, TextOf(id));
  });
  Fill(directory, "s", sizes.Groups, [&](TDataCursor& cursor, uint8_t* record, int32_t n) {
    SetInt(cursor, 1, record, n);
    SetText(cursor, 2, record, "group" + std::to_string(n));
  });
  for (int table : kInJoinTables) {
    // The create text must come first, as the indexes and inserts need the table; the list is run
    // in order.
    std::vector<std::string> texts = {InJoinCreate(table)};
    for (int column = 0; column < 5; ++column) texts.push_back(InJoinIndex(table, column));
    for (int row = 0; row < kInJoinRows; ++row) texts.push_back(InJoinInsert(table, row));
    for (const std::string& text : texts) {
      korvel::TQueryStatement statement(directory);
      statement.Prepare(text);
      TDataCursor* none = nullptr;
      statement.Execute(none);
    }
  }
  for (const TWideJoinTable& table : kWideJoinTables) {
    std::vector<std::string> texts = {WideJoinCreate(table.Number)};
    for (const std::string& index : WideJoinIndexes(table)) texts.push_back(index);
    for (int row = 0; row < table.Rows; ++row) texts.push_back(WideJoinInsert(table.Number, row));
    for (const std::string& text : texts) {
      korvel::TQueryStatement statement(directory);
      statement.Prepare(text);
      TDataCursor* none = nullptr;
      statement.Execute(none);
    }
  }
  times.Load = SecondsSince(start);
  // Every table stays open from here to the end, as an application keeps its tables
  // open (and SQLite its connection), so that the statements share one open table
  // and its caches instead of opening it cold for each workload or run.
  std::vector<std::string> names = {"m", "s"};
  for (int table : kInJoinTables) names.push_back("t" + std::to_string(table));
  for (const TWideJoinTable& table : kWideJoinTables) names.push_back("w" + std::to_string(table.Number));
  std::vector<std::unique_ptr<TDataCursor>> openTables;
  for (const std::string& name : names) {
    openTables.push_back(std::make_unique<TDataCursor>(directory));
    openTables.back()->SetTableName(name);
    openTables.back()->Open();
  }

  // The clock is restarted outside the test, so a workload that is not run shows almost no time
  // rather than the time of the one before. Preparing the statement is timed, as on the SQLite
  // side.
  start = std::chrono::steady_clock::now();
  if (sizes.Runs("point")) {
    TBoundStatement point(directory, "SELECT val FROM m WHERE id = ?", 1);
    for (int32_t n = 0; n < sizes.PointSelects; ++n) {
      TDataCursor& result = point.Run({PointId(n, sizes)});
      ForEachRow(result, [&](const uint8_t* record) { times.PointSum += NumberAt<int32_t>(result, 1, record); });
    }
  }
  times.Point = SecondsSince(start);

  start = std::chrono::steady_clock::now();
  if (sizes.Runs("range")) {
    TBoundStatement range(directory, "SELECT id, val FROM m WHERE id >= ? AND id < ? ORDER BY val", 2);
    for (int32_t n = 0; n < sizes.Ranges; ++n) {
      const int32_t first = RangeStart(n, sizes);
      TDataCursor& result = range.Run({first, first + sizes.RangeRows});
      // Each id is weighted by its place in the result, so the sum depends on the order as well as
      // the rows: ids 5, 9 give 5 * 1 + 9 * 2 = 23, while 9, 5 give 19.
      int64_t row = 0;
      ForEachRow(result, [&](const uint8_t* record) { times.RangeSum += NumberAt<int32_t>(result, 1, record) * (++row); });
    }
  }
  times.Range = SecondsSince(start);

  start = std::chrono::steady_clock::now();
  if (sizes.Runs("group")) {
    TBoundStatement group(directory, "SELECT grp, SUM(val), COUNT(*) FROM m GROUP BY grp", 0);
    TDataCursor& result = group.Run({});
    // Folds all three columns into one figure: group 2 with sum 50 and count 3 adds 14 + 50 + 3 =
    // 67.
    ForEachRow(result, [&](const uint8_t* record) {
      times.GroupSum += NumberAt<int32_t>(result, 1, record) * 7 + NumberAt<int64_t>(result, 2, record) + NumberAt<int32_t>(result, 3, record);
    });
  }
  times.Group = SecondsSince(start);

  start = std::chrono::steady_clock::now();
  if (sizes.Runs("join")) {
    TBoundStatement join(directory, "SELECT m.id, s.name FROM m JOIN s ON m.grp = s.grp", 0);
    TDataCursor& result = join.Run({});
    // The count comes from the cursor without fetching records here, where RunSqlite steps through
    // the rows.
    times.JoinRows = result.GetRecordCount();
  }
  times.Join = SecondsSince(start);

  start = std::chrono::steady_clock::now();
  if (sizes.Runs("injoin")) {
    TBoundStatement join(directory, InJoinQuery(), 0);
    // Rows add up over all runs, so the totals match only if both sides make the same number of
    // runs.
    for (int32_t run = 0; run < sizes.InJoinRuns; ++run) times.InJoinRows += join.Run({}).GetRecordCount();
  }
  times.InJoin = SecondsSince(start);

  start = std::chrono::steady_clock::now();
  if (sizes.Runs("widejoin")) {
    const std::string text = WideJoinQuery();
    TBoundStatement join(directory, text.c_str(), 0);
    for (int32_t run = 0; run < sizes.WideJoinRuns; ++run) times.WideJoinRows += join.Run({}).GetRecordCount();
  }
  times.WideJoin = SecondsSince(start);
  // The bound statements ended with their blocks; the cursors that kept the tables open are closed
  // too before their directory goes.
  for (const auto& table : openTables) table->Close();
  session->CloseDirectory(&directory, false);
  korvel::FreeSession(session);
  korvel::FinalizeEngine();
  return times;
}

}  // namespace sqlbench
