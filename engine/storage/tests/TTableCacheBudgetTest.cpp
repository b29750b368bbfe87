// The caches of one table (records, index pages, blob blocks) share one memory budget:
// walks over a table several times the budget keep them within it, and every record
// and memo read again after its object went equals what was written; the pages of an
// index no longer walked make room for the records read next, and what earlier work
// left makes room for the pages of an index read by look-ups, and for those of every
// index that deletes change; a walk with room for a few records passes them all in
// gathered reads; a transaction
// whose changes pass the budget keeps them (or spills them), so that its commit writes
// every change and its rollback none. The bytes the budget counts as the caches change
// stay what the caches hold, through walks, transactions, closes and reopens.

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "engine/storage/TTransactionSpill.h"
#include "engine/storage/tests/SweepTable.h"

using namespace korvel;
using namespace korvel::test;

namespace {

constexpr int32_t kRows = 4000;
constexpr int32_t kRecordBudget = 192 * 1024;
constexpr int32_t kBlobBudget = 64 * 1024;
constexpr int32_t kChangedRows = 600;
// What may stand above the budget in a walk: objects held pinned while nothing else
// is clean (the current record, an index path, a memo's blocks).
constexpr size_t kPinnedSlack = 32 * 1024;

std::string Memo(int32_t id, size_t length) {
  std::string memo;
  while (memo.size() < length) memo += "memo " + std::to_string(id) + ";";
  memo.resize(length);
  return memo;
}

class TableCacheBudgetTest : public RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    Create("Budget", SweepDefinition());
    // The byte budgets bind, not the counts.
    session->RecordBufferBytes = kRecordBudget;
    session->RecordBufferCount = 1 << 20;
    session->BlobBufferBytes = kBlobBudget;
    session->BlobBufferCount = 1 << 20;
    SweepWriter writer(Open("Budget", true));
    for (int32_t id = 1; id <= kRows; ++id) {
      const SweepOp op{SweepKind::Append, id, {"n" + std::to_string(kRows - id), Memo(id, 20 + 37 * size_t(id) % 700)}};
      writer.Do(op);
      ApplySweepOp(rows_, op);
    }
    cursors.clear();
  }

  static TTableCacheBudget& BudgetOf(TDataCursor& cursor) { return cursor.Table()->CacheBudget(); }
  TDataCursor& ScatteredWithRoomFor(size_t room);
  static size_t ExpectRangeWalk(TDataCursor& cursor, int32_t first, int32_t last);

  // The table held exclusively (no read asks the file whether another process changed
  // it) after a walk by name, which leaves the caches full of that index's pages and
  // the records; set to the primary index.
  TDataCursor& OpenWalkedByName() {
    TDataCursor& cursor = Open("Budget", true);
    cursor.SetIndexName("ByName");
    EXPECT_TRUE(ReadSweepRows(cursor) == rows_);
    cursor.SetIndexName("");
    return cursor;
  }
  // Every id, in an order drawn from `seed`.
  static std::vector<int32_t> ShuffledKeys(uint32_t seed) {
    std::vector<int32_t> keys(kRows);
    for (int32_t i = 0; i < kRows; ++i) keys[static_cast<size_t>(i)] = i + 1;
    std::shuffle(keys.begin(), keys.end(), std::mt19937(seed));
    return keys;
  }

  SweepRows rows_;
};

TEST_F(TableCacheBudgetTest, WalksKeepTheCachesWithinTheBudgetAndReadWhatWasWritten) {
  TDataCursor& cursor = Open("Budget");
  const TTableCacheBudget& budget = BudgetOf(cursor);
  EXPECT_EQ(budget.Limit(), size_t{kRecordBudget + kBlobBudget});
  for (const char* index : {"", "ByName", ""}) {
    SCOPED_TRACE(index);
    cursor.SetIndexName(index);
    EXPECT_TRUE(ReadSweepRows(cursor) == rows_);
    EXPECT_LE(budget.Used(), budget.Limit() + kPinnedSlack);
    // The records alone would have filled it several times over.
    EXPECT_GT(size_t{kRows} * DataFileOf(cursor).RecordMemoryBytes(), 2 * budget.Limit());
  }
}

TEST_F(TableCacheBudgetTest, AnIndexWalkedOnceGivesItsPagesUpToTheRecordsReadAfterIt) {
  TDataCursor& cursor = Open("Budget");
  cursor.SetIndexName("ByName");
  EXPECT_TRUE(ReadSweepRows(cursor) == rows_);
  const TIndexPageCache& byName = IndexFileOf(cursor).PageCache(1);
  const int walked = byName.Count();
  ASSERT_GT(walked, 8);
  cursor.SetIndexName("");
  EXPECT_TRUE(ReadSweepRows(cursor) == rows_);
  // Every page of the quiet index is older than the records: they went first.
  EXPECT_LE(byName.Count(), 2) << "of " << walked;
  EXPECT_LE(BudgetOf(cursor).Used(), BudgetOf(cursor).Limit() + kPinnedSlack);
}

// Look-ups by the primary key after a walk by name, each reading its record: the pages
// of the index walked and the records and memo blocks the walk left are older than
// the primary index's pages, and make room for them, so that the index is soon cached
// whole and a second round of look-ups reads no page of it (its own pages alone would
// have taken one another's place round after round).
TEST_F(TableCacheBudgetTest, LookUpsTakeTheRoomOfWhatEarlierWorkLeftForTheIndexTheyRead) {
  TDataCursor& cursor = OpenWalkedByName();
  std::vector<int32_t> keys = ShuffledKeys(7);
  RecordBuffer search(cursor), record(cursor);
  const auto lookUp = [&] {
    for (const int32_t key : keys) {
      search.SetInt(1, key);
      ASSERT_TRUE(cursor.Find(false, search.data(), nullptr, 0, false, 1)) << key;
      cursor.GetCurrentRecord(record.data(), false);
      ASSERT_EQ(record.Text(2), rows_.at(key).name);
    }
  };
  lookUp();
  TIndexFile& indexes = IndexFileOf(cursor);
  const uint64_t readsBefore = indexes.File->TransferCounts().Reads;
  lookUp();
  EXPECT_EQ(indexes.File->TransferCounts().Reads, readsBefore) << indexes.PageCache(0).Count() << " pages cached";
  EXPECT_LE(indexes.PageCache(1).Count(), 2);
  EXPECT_LE(BudgetOf(cursor).Used(), BudgetOf(cursor).Limit() + kPinnedSlack);
}

// Deletes one by one after a walk by name, each finding its record by the primary
// key: every index a delete changes (the primary, the name and the deleted-slot index)
// takes the room of older pages of the others and of older records for the pages it
// reads in. The walk left the deleted-slot index almost no room; it kept that share
// (six pages), reading its leaves and the pages above them again and again, when only
// a descent of the primary index made room.
TEST_F(TableCacheBudgetTest, DeletesTakeTheRoomOfOlderPagesForEveryIndexTheyChange) {
  TDataCursor& cursor = OpenWalkedByName();
  std::vector<int32_t> keys = ShuffledKeys(11);
  keys.resize(kRows / 2);
  RecordBuffer search(cursor), record(cursor);
  for (const int32_t key : keys) {
    search.SetInt(1, key);
    ASSERT_TRUE(cursor.Find(false, search.data(), nullptr, 0, false, 1)) << key;
    cursor.GetCurrentRecord(record.data(), false);
    cursor.DeleteRecord(record.data(), false);
    rows_.erase(key);
  }
  const TIndexFile& indexes = IndexFileOf(cursor);
  EXPECT_GE(indexes.PageCache(kDeletedIndex).Count(), 10)
      << "primary " << indexes.PageCache(0).Count() << ", by name " << indexes.PageCache(1).Count();
  EXPECT_LE(BudgetOf(cursor).Used(), BudgetOf(cursor).Limit() + kPinnedSlack);
  cursors.clear();
  EXPECT_TRUE(ReadSweepRows(Open("Budget")) == rows_);
  EXPECT_EQ(Consistency("Budget"), "");
}

// A table whose keys 1..kRows lie in scattered slots, walked once by its key, with
// the caches then left room for `room` records only (room another cache just gave up).
TDataCursor& TableCacheBudgetTest::ScatteredWithRoomFor(size_t room) {
  TTableCreateParams params =
      Definition({Field("Id", edtInteger), Field("Name", edtString, 16)}, Index("", {1}, true));
  params.RecordOrderPrimary = false;
  Create("Scattered", params);
  std::vector<int32_t> keys(kRows);
  for (int32_t i = 0; i < kRows; ++i) keys[static_cast<size_t>(i)] = i + 1;
  std::shuffle(keys.begin(), keys.end(), std::mt19937(11));
  {
    TDataCursor& writer = Open("Scattered", true);
    RecordBuffer record(writer);
    for (const int32_t key : keys) {
      record.SetInt(1, key);
      record.SetText(2, "s" + std::to_string(key));
      writer.AppendRecord(record.data(), false);
    }
    cursors.clear();
  }
  TDataCursor& cursor = Open("Scattered", true);
  cursor.SetIndexNumber(0);
  RecordBuffer record(cursor);
  cursor.SetToBegin();
  while (cursor.GetNextRecord(record.data()) == 0) {
  }
  const TTableCacheBudget& budget = BudgetOf(cursor);
  TDataFile& data = DataFileOf(cursor);
  while (budget.Used() + room * data.RecordMemoryBytes() > budget.Limit() && data.EvictRecord()) {
  }
  EXPECT_LE(budget.Used() + room * data.RecordMemoryBytes(), budget.Limit());
  return cursor;
}

// Walks the cursor's range from its start, expecting the keys first..last and their
// names; the records of the walk that the cache held when the walk stood on them.
size_t TableCacheBudgetTest::ExpectRangeWalk(TDataCursor& cursor, int32_t first, int32_t last) {
  TDataFile& data = DataFileOf(cursor);
  RecordBuffer record(cursor);
  cursor.SetToBegin();
  int32_t expected = first;
  size_t cached = 0;
  while (cursor.GetNextRecord(record.data()) == 0) {
    EXPECT_EQ(record.Int(1), expected);
    EXPECT_EQ(record.Text(2), "s" + std::to_string(expected));
    if (data.ImageForCopy(cursor.GetPhysicalRecordNo()) != nullptr) ++cached;
    ++expected;
  }
  EXPECT_EQ(expected, last + 1);
  return cached;
}

// A walk inside a range over records in scattered slots, while the caches have room
// for a few records only: the walk's records come in gathered reads that pass the
// cache, not the first few one read each into the cache; and it reads what was written.
TEST_F(TableCacheBudgetTest, AWalkWithRoomForAFewRecordsGathersItsReadsAll) {
  // Room for a dozen records, far fewer than the range holds.
  TDataCursor& cursor = ScatteredWithRoomFor(12);
  TDataFile& data = DataFileOf(cursor);
  RecordBuffer low(cursor), high(cursor);
  // Keys the walk passed when the caches were spent: none of their records is cached.
  constexpr int32_t kFirst = kRows - 99, kLast = kRows - 36;
  low.SetInt(1, kFirst);
  high.SetInt(1, kLast);
  cursor.SetRange(false, low.data(), 1, high.data(), 1);
  const size_t cachedBefore = data.CachedCount();
  ExpectRangeWalk(cursor, kFirst, kLast);
  // The range's last record, where the range's search lands from the walk's end, may stay.
  EXPECT_LE(data.CachedCount(), cachedBefore + 1) << "the records read one call each into the cache";
}

TEST_F(TableCacheBudgetTest, ATransactionPastTheBudgetKeepsEveryChangeUntilItEnds) {
  int round = 0;
  // Kept in memory (the transaction's bound above all it changes), then spilled.
  for (size_t bound : {size_t{64} << 20, size_t{96} << 10}) {
    for (bool commit : {false, true}) {
      SCOPED_TRACE(std::to_string(bound) + (commit ? " commit" : " rollback"));
      ++round;
      std::vector<SweepOp> changes;
      // The first records (each change finds its record by walking from the start), with
      // memos of a few blocks: together several times the budget.
      for (int32_t id = 1; id <= kChangedRows; ++id) {
        changes.push_back({SweepKind::Modify, id, {"m" + std::to_string(round), Memo(-id * round, 900)}});
      }
      SweepRows after = rows_;
      for (const SweepOp& op : changes) ApplySweepOp(after, op);
      SetTransactionCacheBytes(bound);
      const std::string dataBefore = folder.ReadText("Budget.DAT");
      TDataCursor& cursor = Open("Budget");
      SweepWriter writer(cursor);
      directory->StartTransaction(false);
      for (const SweepOp& op : changes) writer.Do(op);
      EXPECT_EQ(folder.ReadText("Budget.DAT"), dataBefore) << "a change reached the file before the commit";
      if (bound > (size_t{1} << 20)) {
        EXPECT_GT(BudgetOf(cursor).Used(), BudgetOf(cursor).Limit()) << "the dirty objects stay";
      }
      EXPECT_TRUE(ReadSweepRows(cursor) == after);
      if (commit) {
        directory->Commit(true, false, false);
      } else {
        directory->Rollback(false);
      }
      cursors.clear();
      SetTransactionCacheBytes(0);
      if (commit) rows_ = after;
      EXPECT_TRUE(ReadSweepRows(Open("Budget")) == rows_);
      EXPECT_EQ(Consistency("Budget"), "");
      cursors.clear();
    }
  }
}

// Each step changes what the caches hold in its own way: objects read in and given up,
// a transaction's objects dropped by its rollback or written by its commit (spilled past
// its bound), every cursor closed and the table opened again, the table emptied.
TEST_F(TableCacheBudgetTest, TheCountedBytesStayWhatTheCachesHoldAfterEveryStep) {
  const auto expectCounted = [](TDataCursor& cursor, const std::string& step) {
    const TTableCacheBudget& budget = BudgetOf(cursor);
    EXPECT_EQ(budget.Used(), budget.ReckonedUse()) << step;
  };
  for (size_t bound : {size_t{64} << 20, size_t{96} << 10}) {
    SetTransactionCacheBytes(bound);
    for (bool commit : {false, true}) {
      const std::string round = std::to_string(bound) + (commit ? " commit" : " rollback");
      TDataCursor& cursor = Open("Budget");
      expectCounted(cursor, round + ": opened");
      for (const char* index : {"ByName", ""}) {
        cursor.SetIndexName(index);
        EXPECT_TRUE(ReadSweepRows(cursor) == rows_);
        expectCounted(cursor, round + ": walked by '" + index + "'");
      }
      directory->StartTransaction(false);
      SweepRows after = rows_;
      {
        SweepWriter writer(cursor);
        for (int32_t id = 1; id <= kChangedRows; ++id) {
          const SweepOp op{SweepKind::Modify, id, {"c" + round, Memo(-id, 900)}};
          writer.Do(op);
          ApplySweepOp(after, op);
        }
      }
      expectCounted(cursor, round + ": changed");
      if (commit) {
        directory->Commit(true, false, false);
        rows_ = after;
      } else {
        directory->Rollback(false);
      }
      expectCounted(cursor, round + ": ended");
      cursors.clear();
      TDataCursor& again = Open("Budget");
      expectCounted(again, round + ": opened again");
      EXPECT_EQ(Consistency("Budget"), "");
      expectCounted(again, round + ": checked");
      cursors.clear();
    }
  }
  SetTransactionCacheBytes(0);
  TDataCursor& cursor = Open("Budget", true);
  EXPECT_TRUE(ReadSweepRows(cursor) == rows_);
  cursor.EmptyTable();
  expectCounted(cursor, "emptied");
}

}  // namespace
