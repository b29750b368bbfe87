/*
 * Times the same walk, filter and key-search work on one table twice, through a table component
 * and through a bare cursor. Run first fills the table, then opens both on it and hands each
 * workload to the report as a function returning a check value. The overloads for the two ways
 * hash the same fields of the same records, so a pair of lines does like work. The table has to be
 * committed and closed by the filling step before either reader opens it.
 */
#include "bench/EngineDataSetBench.h"

#include <string>

#include "bench/BenchWorkloads.h"
#include "bench/EngineCursorIo.h"
#include "bench/EngineTables.h"
#include "engine/sql/TKORVELTable.h"
#include "engine/storage/TDataCursor.h"
#include "engine/storage/TDataDirectory.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/Variant.h"

namespace bench {

namespace {

using korvel::TDataCursor;
using korvel::TKORVELTable;

constexpr char kDataSetTable[] = "DSET";

// The filter that shows the one record of a key, as a program narrows a table to a unit.
std::string KeyFilter(int32_t key) { return "ID=" + std::to_string(key); }

// Holds only references, so the data, directory and report must outlive it. Walk, FilterToggles,
// KeySearches and FieldsHash each come as a pair, and the argument's type picks the dataset or the
// cursor form.
class TEngineDataSetBench {
 public:
  TEngineDataSetBench(const TBenchData& data, korvel::TDataDirectory& directory, TSideReport& report)
      : data_(data), directory_(directory), report_(report) {}

  void Run() {
    using namespace workload;
    // Filling happens outside Measure, so its time is on no line. It uses an exclusive cursor,
    // which is closed again before the two opens below.
    MakeTable();
    // The table component on the folder, as the programs open their tables.
    TKORVELTable table;
    table.SetDatabaseName(directory_.Folder());
    table.SetTableName(kDataSetTable);
    table.Open();
    // Both readers stay open through all six measurements, so each workload has to leave its
    // reader unfiltered for the next one.
    TDataCursor cursor(directory_);
    cursor.SetTableName(kDataSetTable);
    cursor.Open();
    report_.Measure(kDataSetWalk, [&] { return Walk(table); });
    report_.Measure(kCursorWalk, [&] { return Walk(cursor); });
    report_.Measure(kDataSetFilter, [&] { return FilterToggles(table); });
    report_.Measure(kCursorFilter, [&] { return FilterToggles(cursor); });
    report_.Measure(kDataSetFindKey, [&] { return KeySearches(table); });
    report_.Measure(kCursorFindKey, [&] { return KeySearches(cursor); });
    cursor.Close();
    table.Close();
  }

 private:
  // Record i holds key i with the name, amount and memo text of number i; written in
  // one directory transaction.
  void MakeTable() {
    TDataCursor cursor(directory_);
    cursor.SetTableName(kDataSetTable);
    cursor.SetExclusive(true);
    cursor.CreateTable(DataSetTableParams());
    cursor.Close();
    cursor.Open();
    directory_.StartTransaction(false);
    TRecordBuffer buffer(cursor.RecordBufferSize());
    TTextValue name;
    std::string memo;
    for (int32_t key = 1; key <= data_.Sizes().DataSetRecords; ++key) {
      const double amount = data_.Amount(key);
      name.Set(data_.Name(key));
      data_.MemoText(key, memo);
      // One buffer serves every record, so it is set back to a new record before the fields of the
      // next key go in.
      cursor.InitRecord(buffer.data());
      cursor.SetFieldData(kDataSetIdField, buffer.data(), false, false, Bytes(&key));
      cursor.SetFieldData(kDataSetNameField, buffer.data(), false, false, Bytes(name.Data()));
      cursor.SetFieldData(kDataSetAmountField, buffer.data(), false, false, Bytes(&amount));
      // The memo goes into the buffer's blob field before AppendRecord, which posts the buffer
      // with it.
      WriteBlob(cursor, kDataSetBodyField, buffer, memo);
      cursor.AppendRecord(buffer.data(), false);
    }
    directory_.Commit(true, false, false);
    cursor.Close();
  }

  // --- Through the dataset: fields by name, as the programs read them ----------------------

  static uint64_t FieldsHash(TKORVELTable& table) {
    // The last argument is 0 in both forms of FieldsHash; filters and key searches leave the memo
    // unread, and only the walks fetch it.
    return RecordHash(table.FieldByName("ID")->AsInteger(), table.FieldByName("NAME")->AsString(),
                      table.FieldByName("AMOUNT")->AsFloat(), 0);
  }

  static uint64_t Walk(TKORVELTable& table) {
    uint64_t check = 0;
    for (table.First(); !table.Eof(); table.Next()) {
      // Adding the hashes makes the walk's check independent of the order in which records arrive,
      // unlike MixCheck in the other workloads, which follows the order of the keys.
      check += DataSetRecordHash(table.FieldByName("ID")->AsInteger(), table.FieldByName("NAME")->AsString(),
                                 table.FieldByName("AMOUNT")->AsFloat(), table.FieldByName("BODY")->AsString());
    }
    return check;
  }

  uint64_t FilterToggles(TKORVELTable& table) {
    uint64_t check = 0;
    for (int32_t key : data_.FilterKeys()) {
      // Key 7 gives the text "ID=7". The text is set while the filter is off, since the previous
      // round ended by switching it off, and the next line puts it into effect.
      table.SetFilterText(KeyFilter(key));
      table.SetFiltered(true);
      // The table is read where SetFiltered leaves it, with no call to First; a key that matches
      // no record adds nothing to the check.
      if (!table.Eof()) {
        check = MixCheck(check, FieldsHash(table));
      }
      table.SetFiltered(false);
    }
    return check;
  }

  uint64_t KeySearches(TKORVELTable& table) {
    uint64_t check = 0;
    for (int32_t key : data_.FindKeys()) {
      // A key that is not found is skipped, as SearchKeys does for the cursor, so both forms fold
      // only the records found.
      if (table.FindKey({platform::Variant(key)})) {
        check = MixCheck(check, FieldsHash(table));
      }
    }
    return check;
  }

  // --- Through the bare cursor: fields by number ----------------------------------------------

  static uint64_t FieldsHash(TDataCursor& cursor, const TRecordBuffer& record) {
    // One byte more than the name field leaves room for the ending zero at which ReadText stops.
    char name[kNameBytes + 1] = {};
    return RecordHash(ReadInteger(cursor, kDataSetIdField, record), ReadText(cursor, kDataSetNameField, record, name),
                      ReadFloat(cursor, kDataSetAmountField, record), 0);
  }

  static uint64_t Walk(TDataCursor& cursor) {
    cursor.SetToBegin();
    TRecordBuffer record(cursor.RecordBufferSize());
    char name[kNameBytes + 1] = {};
    std::string memo;
    uint64_t check = 0;
    // A result of 0 means a record was fetched; any other value ends the walk. The record buffer,
    // name array and memo string are reused from one record to the next, so each must be hashed
    // before the next fetch.
    while (cursor.GetNextRecord(record.data()) == 0) {
      ReadBlob(cursor, kDataSetBodyField, record, memo);
      check += DataSetRecordHash(ReadInteger(cursor, kDataSetIdField, record),
                                 ReadText(cursor, kDataSetNameField, record, name),
                                 ReadFloat(cursor, kDataSetAmountField, record), memo);
    }
    return check;
  }

  // With the options the dataset gives its filters.
  uint64_t FilterToggles(TDataCursor& cursor) {
    korvel::TFilterOptions options;
    options.UseEstimates = true;
    options.CountKeys = true;
    TRecordBuffer record(cursor.RecordBufferSize());
    uint64_t check = 0;
    for (int32_t key : data_.FilterKeys()) {
      // Each key has its own filter object, added and activated here, where the dataset form
      // changes the text of a single filter. SetToBegin must follow the activation so that the
      // fetch starts from the first record the filter lets through.
      korvel::TFilter* filter = cursor.AddFilter(KeyFilter(key), options);
      cursor.ActivateFilter(filter);
      cursor.SetToBegin();
      if (cursor.GetNextRecord(record.data()) == 0) {
        check = MixCheck(check, FieldsHash(cursor, record));
      }
      // Dropping the filter before the next key keeps filters from piling up on the cursor, and
      // leaves it unfiltered for the key searches that follow.
      cursor.DropFilter(filter);
    }
    return check;
  }

  // SearchKeys selects the primary index and looks up each key; the lambda only says what to hash,
  // and picks the cursor form of FieldsHash.
  uint64_t KeySearches(TDataCursor& cursor) {
    return SearchKeys(cursor, kDataSetIdField, data_.FindKeys(),
                      [](TDataCursor& c, const TRecordBuffer& record) { return FieldsHash(c, record); });
  }

  const TBenchData& data_;
  korvel::TDataDirectory& directory_;
  TSideReport& report_;
};

}  // namespace

void RunEngineDataSetWorkloads(const TBenchData& data, korvel::TDataDirectory& directory, TSideReport& report) {
  TEngineDataSetBench(data, directory, report).Run();
}

}  // namespace bench
