#include "bench/SqliteSide.h"

#include <memory>
#include <string>
#include <vector>

#include "bench/BenchWorkloads.h"
#include "bench/SqliteConnection.h"
#include "bench/StatsTable.h"

namespace bench {

namespace {

// The main table of workloads 1 to 6 and 9: the primary key is the row id, as a
// unique integer primary key is in SQLite.
std::string RecordTableSql(const std::string& table) {
  return "CREATE TABLE " + table + "(id INTEGER PRIMARY KEY, name TEXT, amount REAL, day INTEGER);" +
         "CREATE INDEX " + table + "_name ON " + table + "(name)";
}

// The statistics data table: the unit number as primary key, then per sub-table its
// cell text and its status, then the unit's reporter, telephone and selection flag.
std::string StatsTableSql(int32_t subTables) {
  std::string sql = "CREATE TABLE data(id INTEGER PRIMARY KEY, unit TEXT";
  for (int32_t n = 1; n <= subTables; ++n) {
    sql += ", t" + std::to_string(n) + " BLOB, f" + std::to_string(n) + " INTEGER";
  }
  return sql + ", reporter TEXT, phone TEXT, selected INTEGER)";
}

class TSqliteBench {
 public:
  TSqliteBench(const TBenchData& data, const std::string& folder, TSideReport& report)
      : data_(data), db_(folder + "/bench.db", data.Sizes().CacheBytes), report_(report) {
    // The connection keeps its lock on the file, as the engine's exclusive table does.
    db_.Execute("PRAGMA locking_mode=EXCLUSIVE");
  }

  // The writes with each statement a transaction of its own, every read workload in
  // one transaction, and the shared table; the storage lines' peak memory is taken
  // before the restructure, the text index and the dataset lines.
  void RunOneByOne() {
    using namespace workload;
    // Workload 14 copies what workload 6 left of the record table.
    if (report_.WantsAny(kAppend, kLookup, kIndexWalk, kRanges, kModify, kDelete, kRestructure)) {
      db_.Execute(RecordTableSql("bench"));
      report_.Measure(kAppend, [&] { return Append("bench"); }, true);
      report_.Measure(kLookup, [&] { return InTransaction([&] { return Lookups("bench"); }); });
      report_.Measure(kIndexWalk, [&] { return InTransaction([&] { return IndexWalk(); }); });
      report_.Measure(kRanges, [&] { return InTransaction([&] { return Ranges(); }); });
      report_.Measure(kModify, [&] { return Modify(); });
      report_.Measure(kDelete, [&] { return Delete(); }, report_.Wants(kRestructure));
      // What the modifications and deletes left: every remaining record (not timed).
      report_.SetCheck(kDelete, [&] { return TableHash("bench"); });
    }

    if (report_.WantsAny(kMemoWrite, kMemoRead)) {
      db_.Execute("CREATE TABLE memo(id INTEGER PRIMARY KEY, body BLOB)");
      report_.Measure(kMemoWrite, [&] { return MemoWrite(); }, true);
      report_.Measure(kMemoRead, [&] { return InTransaction([&] { return MemoRead(); }); });
    }

    if (report_.WantsAny(kStatsWrite, kStatsRead)) {
      db_.Execute(StatsTableSql(data_.Sizes().SubTables));
      report_.Measure(kStatsWrite, [&] { return StatsWrite(); }, true);
      report_.Measure(kStatsRead, [&] { return InTransaction([&] { return StatsRead(); }); });
    }

    // Shared: the lock on the file goes (at the next access), and no enclosing
    // transaction, so that every statement takes the file locks and checks the
    // file's change counter on its own.
    if (report_.WantsAny(kSharedAppend, kSharedLookup)) {
      db_.Execute("PRAGMA locking_mode=NORMAL");
      db_.Execute("SELECT count(*) FROM sqlite_master");
      db_.Execute(RecordTableSql("shared"));
      report_.Measure(kSharedAppend, [&] { return Append("shared"); }, true);
      report_.Measure(kSharedLookup, [&] { return Lookups("shared"); });
      db_.Execute("PRAGMA locking_mode=EXCLUSIVE");
    }
    report_.MarkStoragePeak();

    report_.Measure(kRestructure, [&] { return InTransaction([&] { return Restructure(); }); });

    if (report_.WantsAny(kTextWrite, kTextSearch)) {
      db_.Execute("CREATE VIRTUAL TABLE text USING fts5(body)");
      report_.Measure(kTextWrite, [&] { return InTransaction([&] { return TextWrite(); }); }, true);
      report_.Measure(kTextSearch, [&] { return InTransaction([&] { return TextSearches(); }); });
    }

    // The dataset workloads: the same statements for the engine's dataset line and for
    // its bare-cursor line, run once for each.
    if (report_.WantsAny(kDataSetWalk, kDataSetFilter, kDataSetFindKey)) {
      db_.Execute("CREATE TABLE dset(id INTEGER PRIMARY KEY, name TEXT, amount REAL, body BLOB)");
      InTransaction([&] { return FillDataSetTable(); });
      for (std::string_view line : {kDataSetWalk, kCursorWalk}) {
        report_.Measure(line, [&] { return InTransaction([&] { return DataSetWalk(); }); });
      }
      for (std::string_view line : {kDataSetFilter, kCursorFilter}) {
        report_.Measure(line, [&] { return InTransaction([&] { return DataSetKeys(data_.FilterKeys()); }); });
      }
      for (std::string_view line : {kDataSetFindKey, kCursorFindKey}) {
        report_.Measure(line, [&] { return InTransaction([&] { return DataSetKeys(data_.FindKeys()); }); });
      }
    }
  }

  // The same writes, each workload one transaction. The tables are read back untimed
  // after the last write, so that their check values tell what the commits kept.
  void RunBulk() {
    using namespace workload;
    if (report_.WantsAny(kAppendBulk, kModifyBulk, kDeleteBulk)) {
      db_.Execute(RecordTableSql("bench"));
      report_.Measure(kAppendBulk, [&] { return InTransaction([&] { return Append("bench"); }); }, true);
      report_.Measure(kModifyBulk, [&] { return InTransaction([&] { return Modify(); }); });
      report_.Measure(kDeleteBulk, [&] { return InTransaction([&] { return Delete(); }); });
      report_.SetCheck(kDeleteBulk, [&] { return TableHash("bench"); });
    }

    if (report_.Wants(kMemoWriteBulk)) {
      db_.Execute("CREATE TABLE memo(id INTEGER PRIMARY KEY, body BLOB)");
      report_.Measure(kMemoWriteBulk, [&] { return InTransaction([&] { return MemoWrite(); }); });
      report_.SetCheck(kMemoWriteBulk, [&] { return MemoRead(); });
    }

    if (report_.Wants(kStatsWriteBulk)) {
      db_.Execute(StatsTableSql(data_.Sizes().SubTables));
      report_.Measure(kStatsWriteBulk, [&] { return InTransaction([&] { return StatsWrite(); }); });
      report_.SetCheck(kStatsWriteBulk, [&] { return StatsRead(); });
    }
  }

 private:
  template <typename Work>
  uint64_t InTransaction(Work work) {
    db_.Execute("BEGIN");
    const uint64_t check = work();
    db_.Execute("COMMIT");
    return check;
  }

  uint64_t Append(const std::string& table) {
    TSqliteStatement insert(db_.Handle(), "INSERT INTO " + table + "(id, name, amount, day) VALUES (?, ?, ?, ?)");
    for (int32_t key : data_.AppendKeys()) {
      insert.BindInt(1, key);
      insert.BindText(2, data_.Name(key));
      insert.BindDouble(3, data_.Amount(key));
      insert.BindInt(4, data_.Day(key));
      insert.Run();
    }
    return data_.AppendKeys().size();
  }

  static uint64_t RowHash(const TSqliteStatement& row) {
    return RecordHash(row.Int(0), row.Text(1), row.Double(2), row.Int(3));
  }

  uint64_t Lookups(const std::string& table) {
    TSqliteStatement select(db_.Handle(), "SELECT id, name, amount, day FROM " + table + " WHERE id = ?");
    uint64_t check = 0;
    for (int32_t key : data_.LookupKeys()) {
      select.BindInt(1, key);
      if (select.Step()) {
        check = MixCheck(check, RowHash(select));
      }
      select.Reset();
    }
    return check;
  }

  uint64_t IndexWalk() {
    TSqliteStatement select(db_.Handle(), "SELECT id, name, amount, day FROM bench INDEXED BY bench_name ORDER BY name");
    uint64_t check = 0;
    while (select.Step()) {
      check += RowHash(select);
    }
    return check;
  }

  uint64_t Ranges() {
    TSqliteStatement select(db_.Handle(),
                            "SELECT id, name, amount, day FROM bench WHERE id BETWEEN ? AND ? ORDER BY id");
    uint64_t check = 0;
    for (int32_t start : data_.RangeStarts()) {
      select.BindInt(1, start);
      select.BindInt(2, start + data_.Sizes().RangeLength - 1);
      while (select.Step()) {
        check = MixCheck(check, RowHash(select));
      }
      select.Reset();
    }
    return check;
  }

  uint64_t Modify() {
    TSqliteStatement update(db_.Handle(), "UPDATE bench SET name = ? WHERE id = ?");
    const std::vector<int32_t>& keys = data_.ModifyKeys();
    for (size_t i = 0; i < keys.size(); ++i) {
      update.BindText(1, data_.NewName(i));
      update.BindInt(2, keys[i]);
      update.Run();
    }
    return keys.size();
  }

  uint64_t Delete() {
    TSqliteStatement remove(db_.Handle(), "DELETE FROM bench WHERE id = ?");
    for (int32_t key : data_.DeleteKeys()) {
      remove.BindInt(1, key);
      remove.Run();
    }
    return data_.DeleteKeys().size();
  }

  uint64_t TableHash(const std::string& table) {
    TSqliteStatement select(db_.Handle(), "SELECT id, name, amount, day FROM " + table);
    uint64_t check = 0;
    while (select.Step()) {
      check += RowHash(select);
    }
    return check;
  }

  // A column's type changes only by copying every row into a new table.
  uint64_t Restructure() {
    db_.Execute("CREATE TABLE bench_new(id INTEGER PRIMARY KEY, name TEXT, amount REAL, day INTEGER)");
    db_.Execute("INSERT INTO bench_new SELECT id, name, amount, day FROM bench");
    db_.Execute("DROP TABLE bench");
    db_.Execute("ALTER TABLE bench_new RENAME TO bench");
    db_.Execute("CREATE INDEX bench_name ON bench(name)");
    TSqliteStatement count(db_.Handle(), "SELECT count(*) FROM bench");
    count.Step();
    return static_cast<uint64_t>(count.Int(0));
  }

  uint64_t TextWrite() {
    TSqliteStatement insert(db_.Handle(), "INSERT INTO text(rowid, body) VALUES (?, ?)");
    std::string text;
    for (int32_t i = 1; i <= data_.Sizes().TextMemos; ++i) {
      data_.MemoText(i, text);
      insert.BindInt(1, i);
      insert.BindText(2, text);
      insert.Run();
    }
    return static_cast<uint64_t>(data_.Sizes().TextMemos);
  }

  uint64_t TextSearches() {
    TSqliteStatement search(db_.Handle(), "SELECT count(*) FROM text WHERE text MATCH ?");
    uint64_t found = 0;
    for (const std::string& word : data_.SearchWords()) {
      // Bound without a copy: the text must live until the step.
      const std::string phrase = "\"" + word + "\"";
      search.BindText(1, phrase);
      search.Step();
      found += static_cast<uint64_t>(search.Int(0));
      search.Reset();
    }
    return found;
  }

  uint64_t MemoWrite() {
    TSqliteStatement insert(db_.Handle(), "INSERT INTO memo(id, body) VALUES (?, ?)");
    std::string text;
    for (int32_t i = 1; i <= data_.Sizes().Memos; ++i) {
      data_.MemoText(i, text);
      insert.BindInt(1, i);
      insert.BindBlob(2, text);
      insert.Run();
    }
    return static_cast<uint64_t>(data_.Sizes().Memos);
  }

  uint64_t MemoRead() {
    TSqliteStatement select(db_.Handle(), "SELECT id, body FROM memo ORDER BY id");
    uint64_t check = 0;
    while (select.Step()) {
      check = MixCheck(check, static_cast<uint64_t>(select.Int(0)));
      check = MixCheck(check, TextHash(select.Blob(1)));
    }
    return check;
  }

  uint64_t FillDataSetTable() {
    TSqliteStatement insert(db_.Handle(), "INSERT INTO dset(id, name, amount, body) VALUES (?, ?, ?, ?)");
    std::string memo;
    for (int32_t key = 1; key <= data_.Sizes().DataSetRecords; ++key) {
      data_.MemoText(key, memo);
      insert.BindInt(1, key);
      insert.BindText(2, data_.Name(key));
      insert.BindDouble(3, data_.Amount(key));
      insert.BindBlob(4, memo);
      insert.Run();
    }
    return 0;
  }

  uint64_t DataSetWalk() {
    TSqliteStatement select(db_.Handle(), "SELECT id, name, amount, body FROM dset ORDER BY id");
    uint64_t check = 0;
    while (select.Step()) {
      check += DataSetRecordHash(select.Int(0), select.Text(1), select.Double(2), select.Blob(3));
    }
    return check;
  }

  // The three fields of the record of each key, as a filter on the key or a key search
  // gives it.
  uint64_t DataSetKeys(const std::vector<int32_t>& keys) {
    TSqliteStatement select(db_.Handle(), "SELECT id, name, amount FROM dset WHERE id = ?");
    uint64_t check = 0;
    for (int32_t key : keys) {
      select.BindInt(1, key);
      if (select.Step()) {
        check = MixCheck(check, RecordHash(select.Int(0), select.Text(1), select.Double(2), 0));
      }
      select.Reset();
    }
    return check;
  }

  // Unit by unit as the statistics program keeps the table: the unit's record is
  // added, then each sub-table is saved into it with its status, one post each.
  uint64_t StatsWrite() {
    const int32_t subTables = data_.Sizes().SubTables;
    TSqliteStatement insert(db_.Handle(),
                            "INSERT INTO data(id, unit, reporter, phone, selected) VALUES (?, ?, ?, ?, 0)");
    std::vector<std::unique_ptr<TSqliteStatement>> saves;
    for (int32_t n = 1; n <= subTables; ++n) {
      const std::string column = std::to_string(n);
      saves.push_back(std::make_unique<TSqliteStatement>(
          db_.Handle(), "UPDATE data SET t" + column + " = ?, f" + column + " = ? WHERE id = ?"));
    }
    for (int32_t unit = 1; unit <= data_.Sizes().Units; ++unit) {
      const TStatsUnit fields = StatsUnitFields(unit);
      insert.BindInt(1, unit);
      insert.BindText(2, fields.Name);
      insert.BindText(3, fields.Reporter);
      insert.BindText(4, fields.Phone);
      insert.Run();
      for (int32_t n = 1; n <= subTables; ++n) {
        TSqliteStatement& save = *saves[static_cast<size_t>(n - 1)];
        save.BindBlob(1, data_.CellText(unit, n));
        save.BindInt(2, kStatsSavedStatus);
        save.BindInt(3, unit);
        save.Run();
      }
    }
    return static_cast<uint64_t>(data_.Sizes().Units);
  }

  uint64_t StatsRead() {
    const int32_t subTables = data_.Sizes().SubTables;
    TSqliteStatement select(db_.Handle(), "SELECT * FROM data ORDER BY id");
    uint64_t check = 0;
    while (select.Step()) {
      check = MixCheck(check, static_cast<uint64_t>(select.Int(0)));
      check = MixCheck(check, TextHash(select.Text(1)));
      for (int32_t n = 1; n <= subTables; ++n) {
        check = MixCheck(check, TextHash(select.Blob(2 * n)));
        check = MixCheck(check, static_cast<uint64_t>(select.Int(2 * n + 1)));
      }
      check = MixCheck(check, TextHash(select.Text(2 * subTables + 2)));
      check = MixCheck(check, TextHash(select.Text(2 * subTables + 3)));
    }
    return check;
  }

  const TBenchData& data_;
  TSqliteConnection db_;
  TSideReport& report_;
};

}  // namespace

void RunSqliteSide(const TBenchData& data, const std::string& folder, TRunPart part, TSideReport& report) {
  TSqliteBench bench(data, folder, report);
  RunPart(bench, part);
}

}  // namespace bench
