#include "bench/EngineSide.h"

#include <memory>
#include <string>
#include <vector>

#include "bench/BenchWorkloads.h"
#include "bench/EngineCursorIo.h"
#include "bench/EngineDataSetBench.h"
#include "bench/EngineTables.h"
#include "bench/StatsTable.h"
#include "engine/base/OSCalls.h"
#include "engine/sql/KORVELTb.h"
#include "engine/sql/TKORVELSession.h"
#include "engine/sql/TKORVELSessionList.h"
#include "engine/storage/TDataCursor.h"
#include "engine/storage/TDataDirectory.h"
#include "engine/storage/TDataSession.h"
#include "engine/storage/TDataTable.h"
#include "engine/storage/TFilter.h"
#include "engine/storage/TTableRestructureParams.h"
#include "platform/files/WinPath.h"

namespace bench {

namespace {

using korvel::TDataCursor;

constexpr char kRecordTable[] = "BENCH";
constexpr char kMemoTable[] = "MEMO";
constexpr char kStatsTable[] = "DATA";
constexpr char kSharedTable[] = "SHARED";
constexpr char kTextTable[] = "TEXT";

class TEngineBench {
 public:
  TEngineBench(const TBenchData& data, const std::string& folder, TSideReport& report)
      : data_(data), report_(report) {
    // Started as a program starts it, through the component layer's default session,
    // so that the dataset workloads' table components work on the same engine.
    korvel::InitializeKORVELTb();
    korvel::DefaultSessionComponent->SetActive(true);
    session_ = korvel::DefaultSession();
    // The same cache budget as SQLite's: every table file may cache that many bytes.
    const int32_t cacheBytes = data.Sizes().CacheBytes;
    session_->RecordBufferBytes = cacheBytes;
    session_->RecordBufferCount = cacheBytes;
    session_->BlobBufferBytes = cacheBytes;
    session_->BlobBufferCount = cacheBytes;
    directory_ = session_->OpenDirectory("BENCH", platform::LinuxPathToWin(folder), false);
    report_.SystemCalls = [] { return korvel::FileSystemCallsMade(); };
  }
  ~TEngineBench() {
    session_->CloseDirectory(directory_, false);
    korvel::FinalizeKORVELTb();
  }

  // The writes through the exclusive cursor, which writes its buffers after each
  // operation, every read workload, and the shared table; the storage lines' peak
  // memory is taken before the restructure, the text index and the dataset lines.
  void RunOneByOne() {
    using namespace workload;
    // Workload 14 copies what workload 6 left of the record table.
    if (report_.WantsAny(kAppend, kLookup, kIndexWalk, kRanges, kModify, kDelete, kRestructure)) {
      Group([&] {
        CreateTable(kRecordTable, RecordTableParams());
        report_.Measure(kAppend, [&] { return Append(Table(kRecordTable, true)); }, true);
        report_.Measure(kLookup, [&] { return Lookups(Table(kRecordTable, true)); });
        report_.Measure(kIndexWalk, [&] { return WalkHash(Table(kRecordTable, true), kByNameIndex); });
        report_.Measure(kRanges, [&] { return Ranges(Table(kRecordTable, true)); });
        report_.Measure(kModify, [&] { return Modify(Table(kRecordTable, true)); });
        report_.Measure(kDelete, [&] { return Closing(Delete(Table(kRecordTable, true))); }, report_.Wants(kRestructure));
        // What the modifications and deletes left: every remaining record (not timed).
        report_.SetCheck(kDelete, [&] { return WalkHash(Table(kRecordTable, true), korvel::kPrimaryIndex); });
        Closing(0);
      });
    }
    if (report_.WantsAny(kMemoWrite, kMemoRead)) {
      Group([&] {
        CreateTable(kMemoTable, MemoTableParams());
        report_.Measure(kMemoWrite, [&] { return MemoWrite(Table(kMemoTable, true)); }, true);
        report_.Measure(kMemoRead, [&] { return Closing(MemoRead(Table(kMemoTable, true))); });
      });
    }
    if (report_.WantsAny(kStatsWrite, kStatsRead)) {
      Group([&] {
        CreateTable(kStatsTable, StatsTableParams(data_.Sizes().SubTables));
        report_.Measure(kStatsWrite, [&] { return StatsWrite(Table(kStatsTable, true)); }, true);
        report_.Measure(kStatsRead, [&] { return Closing(StatsRead(Table(kStatsTable, true))); });
      });
    }
    if (report_.WantsAny(kSharedAppend, kSharedLookup)) {
      Group([&] {
        CreateTable(kSharedTable, RecordTableParams());
        report_.Measure(kSharedAppend, [&] { return Append(Table(kSharedTable, false)); }, true);
        report_.Measure(kSharedLookup, [&] { return Closing(Lookups(Table(kSharedTable, false))); });
      });
    }
    report_.MarkStoragePeak();
    if (report_.Wants(kRestructure)) {
      Group([&] { report_.Measure(kRestructure, [&] { return Restructure(kRecordTable); }); });
    }
    if (report_.WantsAny(kTextWrite, kTextSearch)) {
      Group([&] {
        korvel::TTableCreateParams params = MemoTableParams();
        params.Indexes[korvel::kTextIndex].FieldCount = 1;
        params.Indexes[korvel::kTextIndex].FieldNumbers[0] = kMemoBodyField;
        CreateTable(kTextTable, params);
        report_.Measure(
            kTextWrite,
            [&] { return InTransaction([&] { return MemoWrite(Table(kTextTable, true), data_.Sizes().TextMemos); }); },
            true);
        report_.Measure(kTextSearch, [&] { return Closing(TextSearches(Table(kTextTable, true))); });
      });
    }
    if (report_.WantsAny(kDataSetWalk, kDataSetFilter, kDataSetFindKey)) {
      Group([&] { RunEngineDataSetWorkloads(data_, *directory_, report_); });
    }
  }

  // The same writes through the same exclusive cursors, each workload one directory
  // transaction. The tables are read back untimed after the last write, so that
  // their check values tell whether the commits kept everything.
  void RunBulk() {
    using namespace workload;
    if (report_.WantsAny(kAppendBulk, kModifyBulk, kDeleteBulk)) {
      Group([&] {
        CreateTable(kRecordTable, RecordTableParams());
        report_.Measure(
            kAppendBulk, [&] { return InTransaction([&] { return Append(Table(kRecordTable, true)); }); }, true);
        report_.Measure(kModifyBulk, [&] { return InTransaction([&] { return Modify(Table(kRecordTable, true)); }); });
        report_.Measure(kDeleteBulk,
                        [&] { return Closing(InTransaction([&] { return Delete(Table(kRecordTable, true)); })); });
        report_.SetCheck(kDeleteBulk, [&] { return WalkHash(Table(kRecordTable, true), korvel::kPrimaryIndex); });
      });
    }
    if (report_.Wants(kMemoWriteBulk)) {
      Group([&] {
        CreateTable(kMemoTable, MemoTableParams());
        report_.Measure(kMemoWriteBulk,
                        [&] { return InTransaction([&] { return MemoWrite(Table(kMemoTable, true)); }); });
        report_.SetCheck(kMemoWriteBulk, [&] { return Closing(MemoRead(Table(kMemoTable, true))); });
      });
    }
    if (report_.Wants(kStatsWriteBulk)) {
      Group([&] {
        CreateTable(kStatsTable, StatsTableParams(data_.Sizes().SubTables));
        report_.Measure(kStatsWriteBulk,
                        [&] { return InTransaction([&] { return StatsWrite(Table(kStatsTable, true)); }); });
        report_.SetCheck(kStatsWriteBulk, [&] { return Closing(StatsRead(Table(kStatsTable, true))); });
      });
    }
  }

 private:
  // Runs the work as one transaction of the directory: its changes reach the files
  // at the commit (which writes without waiting for the disk, as SQLite's side is
  // set to), a failure rolls them back.
  template <typename Work>
  uint64_t InTransaction(Work work) {
    directory_->StartTransaction(false);
    uint64_t result = 0;
    try {
      result = work();
    } catch (...) {
      directory_->Rollback(false);
      throw;
    }
    directory_->Commit(true, false, false);
    return result;
  }

  // One table's workloads: a failure is reported and the next table's run anyway.
  template <typename Work>
  void Group(Work work) {
    try {
      work();
    } catch (const std::exception& error) {
      report_.Failure += (report_.Failure.empty() ? "" : "; ") + std::string(error.what());
    }
    open_.reset();
  }

  // Tables are made through a closed exclusive cursor, as the dataset components make them.
  void CreateTable(const char* name, const korvel::TTableCreateParams& params) {
    TDataCursor cursor(*directory_);
    cursor.SetTableName(name);
    cursor.SetExclusive(true);
    cursor.CreateTable(params);
  }

  // The cursor of the group's table, open from its first workload to its last, as an
  // application keeps its table open (and SQLite its connection): opening is timed in
  // the first workload, closing (`Closing`) in the last.
  TDataCursor& Table(const char* table, bool exclusive) {
    if (!open_) {
      auto cursor = std::make_unique<TDataCursor>(*directory_);
      cursor->SetTableName(table);
      cursor->SetExclusive(exclusive);
      cursor->Open();
      open_ = std::move(cursor);
    }
    return *open_;
  }

  // Closes the group's table (so that everything has reached the files) and passes
  // the workload's result on.
  uint64_t Closing(uint64_t result) {
    if (open_) {
      open_->Close();
    }
    open_.reset();
    return result;
  }

  // Reads every field of a record of the record table.
  static uint64_t RecordFieldsHash(TDataCursor& cursor, const TRecordBuffer& buffer) {
    bool isNull = false;
    char name[kNameBytes + 1] = {};
    double amount = 0;
    const int32_t key = ReadInteger(cursor, kIdField, buffer);
    cursor.GetFieldData(kNameField, buffer.data(), isNull, Bytes(name));
    cursor.GetFieldData(kAmountField, buffer.data(), isNull, Bytes(&amount));
    const int32_t day = ReadInteger(cursor, kDayField, buffer);
    return RecordHash(key, std::string_view(name), amount, day);
  }

  // A buffer holding only the primary key, for searches and ranges.
  static void SetKey(TDataCursor& cursor, TRecordBuffer& buffer, int32_t key) {
    cursor.SetFieldData(kIdField, buffer.data(), false, false, Bytes(&key));
  }

  uint64_t Append(TDataCursor& cursor) {
    TRecordBuffer buffer(cursor.RecordBufferSize());
    TTextValue name;
    for (int32_t key : data_.AppendKeys()) {
      const double amount = data_.Amount(key);
      const int32_t day = data_.Day(key);
      name.Set(data_.Name(key));
      cursor.InitRecord(buffer.data());
      cursor.SetFieldData(kIdField, buffer.data(), false, false, Bytes(&key));
      cursor.SetFieldData(kNameField, buffer.data(), false, false, Bytes(name.Data()));
      cursor.SetFieldData(kAmountField, buffer.data(), false, false, Bytes(&amount));
      cursor.SetFieldData(kDayField, buffer.data(), false, false, Bytes(&day));
      cursor.AppendRecord(buffer.data(), false);
    }
    return data_.AppendKeys().size();
  }

  uint64_t Lookups(TDataCursor& cursor) { return SearchKeys(cursor, kIdField, data_.LookupKeys(), &RecordFieldsHash); }

  // Every record of the record table in the order of an index, summed so that the
  // order of equal keys does not matter.
  uint64_t WalkHash(TDataCursor& cursor, uint8_t index) {
    cursor.SetIndexNumber(index);
    cursor.SetToBegin();
    TRecordBuffer record(cursor.RecordBufferSize());
    uint64_t check = 0;
    while (cursor.GetNextRecord(record.data()) == 0) {
      check += RecordFieldsHash(cursor, record);
    }
    return check;
  }

  uint64_t Ranges(TDataCursor& cursor) {
    cursor.SetIndexNumber(korvel::kPrimaryIndex);
    TRecordBuffer low = NewBuffer(cursor);
    TRecordBuffer high = NewBuffer(cursor);
    TRecordBuffer record(cursor.RecordBufferSize());
    uint64_t check = 0;
    for (int32_t start : data_.RangeStarts()) {
      SetKey(cursor, low, start);
      SetKey(cursor, high, start + data_.Sizes().RangeLength - 1);
      cursor.SetRange(false, low.data(), 1, high.data(), 1);
      cursor.SetToBegin();
      while (cursor.GetNextRecord(record.data()) == 0) {
        check = MixCheck(check, RecordFieldsHash(cursor, record));
      }
    }
    cursor.ResetRange();
    return check;
  }

  uint64_t Modify(TDataCursor& cursor) {
    cursor.SetIndexNumber(korvel::kPrimaryIndex);
    TRecordBuffer key = NewBuffer(cursor);
    TRecordBuffer record(cursor.RecordBufferSize());
    TTextValue name;
    const std::vector<int32_t>& keys = data_.ModifyKeys();
    for (size_t i = 0; i < keys.size(); ++i) {
      SetKey(cursor, key, keys[i]);
      if (!cursor.Find(false, key.data(), nullptr, 0, false, 1)) {
        throw std::runtime_error("modify: key " + std::to_string(keys[i]) + " not found");
      }
      cursor.GetCurrentRecord(record.data(), true);
      name.Set(data_.NewName(i));
      cursor.SetFieldData(kNameField, record.data(), false, false, Bytes(name.Data()));
      cursor.ModifyRecord(record.data(), true, false);
    }
    return keys.size();
  }

  uint64_t Delete(TDataCursor& cursor) {
    cursor.SetIndexNumber(korvel::kPrimaryIndex);
    TRecordBuffer key = NewBuffer(cursor);
    TRecordBuffer record(cursor.RecordBufferSize());
    for (int32_t wanted : data_.DeleteKeys()) {
      SetKey(cursor, key, wanted);
      if (!cursor.Find(false, key.data(), nullptr, 0, false, 1)) {
        throw std::runtime_error("delete: key " + std::to_string(wanted) + " not found");
      }
      cursor.GetCurrentRecord(record.data(), false);
      cursor.DeleteRecord(record.data(), false);
    }
    return data_.DeleteKeys().size();
  }

  // Each search a filter on the text index, its rows counted.
  uint64_t TextSearches(TDataCursor& cursor) {
    uint64_t found = 0;
    for (const std::string& word : data_.SearchWords()) {
      korvel::TFilter* filter = cursor.AddFilter("TEXTSEARCH('" + word + "' IN BODY) = TRUE", {});
      cursor.ActivateFilter(filter);
      found += static_cast<uint64_t>(cursor.GetRecordCount());
      cursor.DropFilter(filter);
    }
    return found;
  }

  // The name column ten bytes longer: every record is copied into a new table. The
  // check is the records the table has afterwards.
  uint64_t Restructure(const char* table) {
    TDataCursor cursor(*directory_);
    cursor.SetTableName(table);
    cursor.Open();
    korvel::TTableRestructureParams params;
    korvel::TTableCreateParams& definition = params.Definition;
    for (int i = 1; i <= cursor.GetFieldCount(); ++i) definition.Fields.push_back(cursor.GetTableFieldDesc(i));
    definition.SecondaryCount = cursor.GetSecondaryIndexCount();
    for (int i = 0; i <= definition.SecondaryCount; ++i) definition.Indexes[static_cast<size_t>(i)] = cursor.GetIndexDesc(i);
    definition.RecordOrderPrimary = false;
    cursor.Close();
    definition.Fields[kNameField - 1].Size = static_cast<uint8_t>(kNameBytes + 10);
    params.NoBackup = true;
    cursor.SetExclusive(true);
    cursor.RestructureTable(params);
    cursor.SetExclusive(false);
    cursor.Open();
    return static_cast<uint64_t>(cursor.GetTableRecordCount());
  }

  uint64_t MemoWrite(TDataCursor& cursor) { return MemoWrite(cursor, data_.Sizes().Memos); }

  uint64_t MemoWrite(TDataCursor& cursor, int32_t memos) {
    TRecordBuffer buffer(cursor.RecordBufferSize());
    std::string text;
    for (int32_t i = 1; i <= memos; ++i) {
      data_.MemoText(i, text);
      cursor.InitRecord(buffer.data());
      cursor.SetFieldData(kMemoIdField, buffer.data(), false, false, Bytes(&i));
      WriteBlob(cursor, kMemoBodyField, buffer, text);
      cursor.AppendRecord(buffer.data(), false);
    }
    return static_cast<uint64_t>(memos);
  }

  uint64_t MemoRead(TDataCursor& cursor) {
    cursor.SetToBegin();
    TRecordBuffer buffer(cursor.RecordBufferSize());
    std::string text;
    uint64_t check = 0;
    while (cursor.GetNextRecord(buffer.data()) == 0) {
      check = MixCheck(check, static_cast<uint64_t>(ReadInteger(cursor, kMemoIdField, buffer)));
      ReadBlob(cursor, kMemoBodyField, buffer, text);
      check = MixCheck(check, TextHash(text));
    }
    return check;
  }

  // Unit by unit as the statistics program keeps the table: the unit's record is
  // appended, then each sub-table is saved into it with its status, one post each.
  uint64_t StatsWrite(TDataCursor& cursor) {
    const int32_t subTables = data_.Sizes().SubTables;
    TRecordBuffer buffer(cursor.RecordBufferSize());
    TTextValue text;
    const uint16_t saved = kStatsSavedStatus;
    const uint16_t notSelected = 0;
    for (int32_t unit = 1; unit <= data_.Sizes().Units; ++unit) {
      const TStatsUnit fields = StatsUnitFields(unit);
      const uint16_t number = static_cast<uint16_t>(unit);
      cursor.InitRecord(buffer.data());
      cursor.SetFieldData(kStatsUnitNumberField, buffer.data(), false, false, Bytes(&number));
      text.Set(fields.Name);
      cursor.SetFieldData(kStatsUnitNameField, buffer.data(), false, false, Bytes(text.Data()));
      text.Set(fields.Reporter);
      cursor.SetFieldData(StatsReporterField(subTables), buffer.data(), false, false, Bytes(text.Data()));
      text.Set(fields.Phone);
      cursor.SetFieldData(StatsPhoneField(subTables), buffer.data(), false, false, Bytes(text.Data()));
      cursor.SetFieldData(StatsSelectedField(subTables), buffer.data(), false, false, Bytes(&notSelected));
      cursor.AppendRecord(buffer.data(), true);
      for (int32_t n = 1; n <= subTables; ++n) {
        cursor.GetCurrentRecord(buffer.data(), true);
        WriteBlob(cursor, StatsTextField(n), buffer, data_.CellText(unit, n));
        cursor.SetFieldData(StatsStatusField(n), buffer.data(), false, false, Bytes(&saved));
        cursor.ModifyRecord(buffer.data(), true, false);
      }
    }
    return static_cast<uint64_t>(data_.Sizes().Units);
  }

  uint64_t StatsRead(TDataCursor& cursor) {
    const int32_t subTables = data_.Sizes().SubTables;
    cursor.SetToBegin();
    TRecordBuffer buffer(cursor.RecordBufferSize());
    std::string text;
    char plain[256];
    uint64_t check = 0;
    while (cursor.GetNextRecord(buffer.data()) == 0) {
      check = MixCheck(check, ReadWord(cursor, kStatsUnitNumberField, buffer));
      check = MixCheck(check, TextHash(ReadText(cursor, kStatsUnitNameField, buffer, plain)));
      for (int32_t n = 1; n <= subTables; ++n) {
        ReadBlob(cursor, StatsTextField(n), buffer, text);
        check = MixCheck(check, TextHash(text));
        check = MixCheck(check, ReadWord(cursor, StatsStatusField(n), buffer));
      }
      check = MixCheck(check, TextHash(ReadText(cursor, StatsReporterField(subTables), buffer, plain)));
      check = MixCheck(check, TextHash(ReadText(cursor, StatsPhoneField(subTables), buffer, plain)));
    }
    return check;
  }

  const TBenchData& data_;
  TSideReport& report_;
  std::unique_ptr<TDataCursor> open_;
  korvel::TDataSession* session_ = nullptr;
  korvel::TDataDirectory* directory_ = nullptr;
};

}  // namespace

void RunEngineSide(const TBenchData& data, const std::string& folder, TRunPart part, TSideReport& report) {
  TEngineBench bench(data, folder, report);
  RunPart(bench, part);
}

}  // namespace bench
