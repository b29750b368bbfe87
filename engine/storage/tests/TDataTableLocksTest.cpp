/*
 * Checks how a table takes, keeps and gives back its read, write and record locks, judged by the
 * byte ranges held on its .DAT, .IDX and .BLB files. The write lock is one byte of the .DAT plus a
 * range of the .IDX and .BLB that spans every reader byte; a record lock is one byte of the .DAT.
 * Competing holders run in a child process that opens the same table and leaves its lock held
 * until the ChildProcess object is gone, so tests check Ready() before trying the contested lock.
 * The fixture's `waits` collects the pauses between attempts.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "engine/base/EngineErrors.h"
#include "engine/base/EngineRelease.h"
#include "engine/storage/TableLockPositions.h"
#include "engine/storage/tests/TableTestFixture.h"
#include "platform/tests/ChildProcess.h"

using namespace korvel;
using namespace korvel::test;

namespace {

// The byte of the .DAT that stands for the write lock. A transaction holds it too, from its start
// to its end.
constexpr uint64_t kWriteByte = 0xFFFFFFFFu;
// Both ends are inclusive. The range covers the reader bytes 0xFFFF0000 to 0xFFFFFFFE and one byte
// below them, so a writer collides with a reader whichever byte that reader took.
constexpr HeldRange kWriterRange{0xFFFEFFFFu, 0xFFFFFFFEu};

// A read lock is a single byte somewhere in the reader area. The tests rely on the area, not on
// which byte was picked.
bool IsReaderByte(const HeldRange& range) {
  return range.start == range.end && range.start >= 0xFFFF0000u && range.start <= 0xFFFFFFFEu;
}

class TableLocksTest : public TableTest {
 protected:
  // Runs `body` in a child process with an engine of its own (the parent's open files
  // are closed there), on its own session and directory of the same folder.
  platform::ChildProcess Child(const std::function<bool(TDataDirectory&)>& body) {
    const std::string win = folder.Win("");
    return platform::ChildProcess([&, win] {
      try {
        FinalizeEngine();
        InitializeEngine();
        // Neither the session nor its tables are closed when the body returns, so a lock taken by
        // the body outlives it.
        TDataSession* own = CreateSession();
        return body(*own->OpenDirectory("Child", win, false));
      } catch (...) {
        // An engine error in the child becomes a false result, so no exception leaves the function
        // handed to ChildProcess.
        return false;
      }
    });
  }
  std::vector<HeldRange> Locks(const std::string& name) { return LocksOn(folder.Linux(name)); }
  // Another process holding the lock of record 1 of the table People.
  platform::ChildProcess HoldRecordOneOfPeople() {
    return Child([](TDataDirectory& dir) {
      TDataTable* table = nullptr;
      dir.OpenTable("People", false, false, false, false, false, false, table);
      table->LockRecord(1);
      // LockRecord took the read lock as well. Giving it back leaves the child with the record's
      // byte alone, so nothing but the record lock stands in the parent's way.
      table->EndRead();
      return true;
    });
  }
};

TEST_F(TableLocksTest, LocksLieAtTheirPositionsBeyondTheEndOfFile) {
  MakeTable("Notes", 1);
  TDataTable* table = OpenTable("Notes");

  table->BeginWrite();
  EXPECT_EQ(Locks("Notes.DAT"), (std::vector<HeldRange>{{kWriteByte, kWriteByte}}));
  EXPECT_EQ(Locks("Notes.IDX"), std::vector<HeldRange>{kWriterRange});
  EXPECT_EQ(Locks("Notes.BLB"), std::vector<HeldRange>{kWriterRange});
  table->EndWrite();
  EXPECT_TRUE(Locks("Notes.DAT").empty());
  EXPECT_TRUE(Locks("Notes.IDX").empty());
  EXPECT_TRUE(Locks("Notes.BLB").empty());

  table->LockRecord(1);  // takes the read lock first
  table->LockRecord(1000);
  // Record n lies at 0xFFFFFFFE - n: record 1 at 0xFFFFFFFD, record 1000 (0x3E8) at 0xFFFFFC16.
  // Higher record numbers lie lower, which is why record 1000 comes first in the list.
  EXPECT_EQ(Locks("Notes.DAT"),
            (std::vector<HeldRange>{{0xFFFFFC16u, 0xFFFFFC16u}, {0xFFFFFFFDu, 0xFFFFFFFDu}}));
  // The second LockRecord finds the read lock already held and adds no further reader byte.
  ASSERT_EQ(Locks("Notes.IDX").size(), 1u);
  EXPECT_TRUE(IsReaderByte(Locks("Notes.IDX")[0]));
  ASSERT_EQ(Locks("Notes.BLB").size(), 1u);
  EXPECT_TRUE(IsReaderByte(Locks("Notes.BLB")[0]));
  table->EndRead();
  table->UnlockRecord(1);
  table->UnlockRecord(1000);
  EXPECT_TRUE(Locks("Notes.DAT").empty());
  EXPECT_TRUE(Locks("Notes.IDX").empty());
}

TEST_F(TableLocksTest, ExclusiveTablesTakeNoLocks) {
  MakeTable("People");
  TDataTable* table = OpenTable("People", nullptr, true);
  // Without a lock to take, these calls still succeed: they raise nothing, return false and leave
  // WriteLocked() false.
  EXPECT_FALSE(table->BeginWrite());
  EXPECT_FALSE(table->LockRecord(1));
  EXPECT_FALSE(table->WriteLocked());
  EXPECT_TRUE(Locks("People.DAT").empty());
}

TEST_F(TableLocksTest, ReadOnlyFilesTakeNoLocksNorTransactions) {
  MakeTable("People");
  for (const char* name : {"People.DAT", "People.IDX"}) ::chmod(folder.Linux(name).c_str(), 0444);
  TDataTable* table = OpenTable("People");
  EXPECT_TRUE(table->ReadOnlyAttribute());
  EXPECT_TRUE(table->ReadOnly());
  EXPECT_FALSE(table->BeginRead());
  EXPECT_FALSE(table->LockRecord(1));
  // The start does not fail because of the read-only table, which merely stays out of the
  // transaction. The Rollback below ends it for the directory.
  directory->StartTransaction(false);
  EXPECT_FALSE(table->InTransaction());
  EXPECT_TRUE(Locks("People.DAT").empty());
  EXPECT_TRUE(Locks("People.IDX").empty());
  directory->Rollback(false);
}

TEST_F(TableLocksTest, UnlockingWhatWasNotLockedFails) {
  MakeTable("People");
  TDataTable* table = OpenTable("People");
  // An unlock must match a lock that is held: record 5 was never locked, nor were 0 and 1048576 (1
  // << 20). Locking record 0 is refused as well, but with the code of a failed lock.
  EXPECT_EQ(RaisedCode([&] { table->UnlockRecord(5); }), KORVEL_UNLOCKFAILED);
  EXPECT_EQ(RaisedCode([&] { table->UnlockRecord(0); }), KORVEL_UNLOCKFAILED);
  EXPECT_EQ(RaisedCode([&] { table->UnlockRecord(1 << 20); }), KORVEL_UNLOCKFAILED);
  EXPECT_EQ(RaisedCode([&] { table->LockRecord(0); }), KORVEL_RECLOCKFAILED);
}

TEST_F(TableLocksTest, WriterRangeExcludesReadersOfOtherProcesses) {
  MakeTable("Notes", 1);
  {
    // The read lock lasts as long as `reader`, so the closing brace decides when it ends; after it
    // the same BeginWrite succeeds.
    auto reader = Child([](TDataDirectory& dir) {
      TDataTable* table = nullptr;
      dir.OpenTable("Notes", false, false, false, false, false, false, table);
      table->BeginRead();
      return true;
    });
    ASSERT_TRUE(reader.Ready());
    TDataTable* table = OpenTable("Notes");
    EXPECT_EQ(RaisedCode([&] { table->BeginWrite(); }), KORVEL_LOCKTIMEOUT);
    // Waits fall between attempts and none follows the last one, so n attempts make n - 1 waits.
    EXPECT_EQ(waits.size(), size_t{kTestLockAttempts - 1});
    EXPECT_FALSE(table->WriteLocked());
    // What the failed write lock took before the ".IDX" range is released again.
    EXPECT_TRUE(Locks("Notes.DAT").empty());
    // A second reader is no trouble.
    EXPECT_NO_THROW(table->BeginRead());
    table->EndRead();
  }
  TDataTable* table = OpenTable("Notes");
  EXPECT_NO_THROW(table->BeginWrite());
  EXPECT_TRUE(table->WriteLocked());
  table->EndWrite();
}

TEST_F(TableLocksTest, ReadersWaitForAWriterOfAnotherProcess) {
  MakeTable("People");
  auto writer = Child([](TDataDirectory& dir) {
    TDataTable* table = nullptr;
    dir.OpenTable("People", false, false, false, false, false, false, table);
    table->BeginWrite();
    return true;
  });
  ASSERT_TRUE(writer.Ready());
  TDataTable* table = OpenTable("People");
  EXPECT_EQ(RaisedCode([&] { table->BeginRead(); }), KORVEL_LOCKTIMEOUT);
  EXPECT_EQ(RaisedCode([&] { table->BeginWrite(); }), KORVEL_LOCKTIMEOUT);
  // A transaction start needs a lock the writer blocks. When it fails, neither the directory nor
  // the table may be left marked as in a transaction.
  EXPECT_EQ(RaisedCode([&] { directory->StartTransaction(false); }), KORVEL_LOCKTIMEOUT);
  EXPECT_FALSE(directory->InTransaction());
  EXPECT_FALSE(table->InTransaction());
}

TEST_F(TableLocksTest, RecordLockAttemptsFollowTheSessionsRetryCount) {
  MakeTable("People");
  auto holder = HoldRecordOneOfPeople();
  ASSERT_TRUE(holder.Ready());
  TDataTable* table = OpenTable("People");
  // The retry count leaves out the first attempt: 3 retries mean three waits of 100 before the
  // lock fails, and 0 means one attempt without a wait.
  struct {
    uint8_t retries;
    size_t waits;
  } cases[] = {{15, 15}, {0, 0}, {3, 3}};
  for (const auto& c : cases) {
    waits.clear();
    session->SetLockRetryCount(c.retries);
    EXPECT_EQ(RaisedCode([&] { table->LockRecord(1); }), KORVEL_RECLOCKFAILED);
    EXPECT_EQ(waits, std::vector<uint32_t>(c.waits, 100)) << int{c.retries};
    EXPECT_FALSE(table->LockedRecords().HasRecord(1));
    table->EndRead();
  }
  // Another record is free.
  waits.clear();
  EXPECT_NO_THROW(table->LockRecord(2));
  EXPECT_TRUE(waits.empty());
}

// A lock that fails after it took the read lock gives that back: otherwise every writer
// of the table would wait for it in vain.
TEST_F(TableLocksTest, FailedLocksLeaveNoReadLockBehind) {
  MakeTable("People");
  auto holder = HoldRecordOneOfPeople();
  ASSERT_TRUE(holder.Ready());
  TDataTable* table = OpenTable("People");
  session->SetLockRetryCount(0);
  EXPECT_EQ(RaisedCode([&] { table->LockRecord(1); }), KORVEL_RECLOCKFAILED);
  EXPECT_FALSE(table->ReadLocked());
  EXPECT_TRUE(Locks("People.IDX").empty());

  // A read lock the caller held before stays held.
  table->BeginRead();
  EXPECT_EQ(RaisedCode([&] { table->LockRecord(1); }), KORVEL_RECLOCKFAILED);
  EXPECT_TRUE(table->ReadLocked());
  table->EndRead();
}

TEST_F(TableLocksTest, Release324LetsGoOfTheReadLockWhileItWaits) {
  MakeTable("People");
  auto holder = HoldRecordOneOfPeople();
  ASSERT_TRUE(holder.Ready());
  TDataTable* table = OpenTable("People");
  session->SetLockRetryCount(2);
  for (EngineRelease release : {EngineRelease::R312, EngineRelease::R324}) {
    SetEngineRelease(release);
    std::vector<size_t> readerBytesDuringWaits;
    // The two releases differ just while the lock is pending, so the reader bytes are counted from
    // inside each wait. With 2 retries, R312 gives {1, 1} and R324 gives {0, 0}.
    onWait = [&] { readerBytesDuringWaits.push_back(Locks("People.IDX").size()); };
    EXPECT_EQ(RaisedCode([&] { table->LockRecord(1); }), KORVEL_RECLOCKFAILED);
    const size_t held = release == EngineRelease::R324 ? 0 : 1;
    EXPECT_EQ(readerBytesDuringWaits, std::vector<size_t>(2, held));
    table->EndRead();
  }
  // The release is set for the whole engine, not for this table, so it is put back for the tests
  // that run afterwards.
  SetEngineRelease(EngineRelease::R312);
}

TEST_F(TableLocksTest, StrictChangeDetectionTakesNoReadLockForARecordLock) {
  MakeTable("People");
  TDataTable* table = OpenTable("People");
  session->SetStrictChangeDetection(true);
  table->LockRecord(1);
  // Without strict change detection the same LockRecord would leave a reader byte in the .IDX.
  EXPECT_FALSE(table->ReadLocked());
  EXPECT_TRUE(Locks("People.IDX").empty());
  table->UnlockRecord(1);
}

TEST_F(TableLocksTest, AnotherProcesssChangeIsSeenAtTheNextLock) {
  MakeTable("Notes", 1);
  TDataTable* table = OpenTable("Notes");
  table->BeginWrite();
  Data(*table).Put(1, 5);
  Blob(*table).Put(1, 50);
  // The flush writes the values but keeps them cached, which lets the test tell a cached value
  // from one read again.
  table->FlushBuffers({});
  table->EndWrite();
  ASSERT_EQ(Data(*table).Get(1), 5);

  // The other process changes the index and blob files only.
  auto writer = Child([](TDataDirectory& dir) {
    TDataTable* other = nullptr;
    dir.OpenTable("Notes", false, false, false, false, false, false, other);
    other->BeginWrite();
    Index(*other).Put(1, 9);
    Blob(*other).Put(1, 51);
    other->FlushBuffers({});
    other->EndWrite();
    return true;
  });
  ASSERT_TRUE(writer.Ready());

  // Served from the caches until a lock compares the counters.
  EXPECT_EQ(Blob(*table).Get(1), 50);
  // True means that the change counters in the files differ from those this table last saw. The
  // second BeginRead below returns false because nothing has changed since.
  EXPECT_TRUE(table->BeginRead());
  EXPECT_EQ(Index(*table).Get(1), 9);
  // The blob header is compared even though the index change was found first.
  EXPECT_EQ(Blob(*table).Get(1), 51);
  // The data records were dropped with the index pages and read again.
  const int reads = Data(*table).fileReads;
  EXPECT_EQ(Data(*table).Get(1), 5);
  EXPECT_EQ(Data(*table).fileReads, reads + 1);
  table->EndRead();
  EXPECT_FALSE(table->BeginRead());
  table->EndRead();
}

TEST_F(TableLocksTest, RecordUnlocksInsideATransactionWaitForItsEnd) {
  MakeTable("People");
  TDataTable* table = OpenTable("People");
  directory->StartTransaction(false);
  EXPECT_EQ(Locks("People.DAT"), (std::vector<HeldRange>{{kWriteByte, kWriteByte}}));
  table->LockRecord(4);
  table->UnlockRecord(4);
  // The unlock is put off, since the record's changes are not final before the transaction ends.
  // Commit then releases the record together with the other locks.
  EXPECT_TRUE(table->LockedRecords().HasRecord(4));
  EXPECT_FALSE(table->LockRecord(4));  // already held for the transaction
  directory->Commit(true, false, false);
  EXPECT_FALSE(table->LockedRecords().HasRecord(4));
  EXPECT_TRUE(Locks("People.DAT").empty());
  EXPECT_TRUE(Locks("People.IDX").empty());
}

}  // namespace
