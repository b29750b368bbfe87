/*
 * Checks that a directory's transaction reaches the files in full at Commit and not at all after
 * Rollback. Fill changes items in the caches under the write lock, and OnDisk reads the same items
 * through another session to see what the files really hold. In between, changes stay in memory
 * even when they outgrow the caches. The tests also follow which tables take part, including those
 * opened or closed along the way, and check that no lock is left once the transaction has ended.
 */
#include <gtest/gtest.h>

#include "engine/base/EngineErrors.h"
#include "engine/storage/tests/TableTestFixture.h"

using namespace korvel;
using namespace korvel::test;

namespace {

class TableTransactionsTest : public TableTest {
 protected:
  // Items 1..count of each file of the table set to base + n, written to the files.
  void Fill(TDataTable& table, int32_t count, int64_t base) {
    // Inside a transaction the same calls change the caches only: the flush marks the files as
    // written but leaves their contents alone until the commit.
    table.BeginWrite();
    for (int32_t n = 1; n <= count; ++n) {
      Data(table).Put(n, base + n);
      Index(table).Put(n, base + n);
      if (table.HasBlobFields()) Blob(table).Put(n, base + n);
    }
    table.FlushBuffers({.DataHeader = true, .IndexHeader = true, .BlobHeader = true});
    table.EndWrite();
  }
  // The items as the files hold them, read through a table object of another session.
  std::vector<int64_t> OnDisk(const std::string& name, int32_t count) {
    // A session of its own has empty caches, so its values come from the files and not from the
    // table under test. It takes no read lock and can therefore look while a transaction is open.
    TDataSession other;
    TDataDirectory* dir = other.OpenDirectory("Other", folder.Win(""), false);
    TDataTable* table = OpenTable(name, dir);
    std::vector<int64_t> values;
    for (int32_t n = 1; n <= count; ++n) {
      // Values come item by item, data first, then index, then blob. A table without blob fields
      // gives two values per item, one with them gives three.
      values.push_back(Data(*table).Get(n));
      values.push_back(Index(*table).Get(n));
      if (table->HasBlobFields()) values.push_back(Blob(*table).Get(n));
    }
    return values;
  }
  std::vector<HeldRange> Locks(const std::string& name) { return LocksOn(folder.Linux(name)); }
};

TEST_F(TableTransactionsTest, RollbackForgetsEveryChangeEvenWithTinyCaches) {
  // Two cached items against the five that Fill changes in each file force the caches past their
  // limit. Making room by writing dirty items would put uncommitted values into the files.
  g_fakeCacheCapacity = 2;
  MakeTable("Notes", 1);
  TDataTable* table = OpenTable("Notes");
  Fill(*table, 5, 10);
  const std::vector<int64_t> before = OnDisk("Notes", 5);
  const int32_t counters[] = {Data(*table).ChangeCounter(), Index(*table).ChangeCounter(),
                              Blob(*table).ChangeCounter()};

  directory->StartTransaction(false);
  EXPECT_TRUE(Index(*table).inTransaction());
  EXPECT_TRUE(Blob(*table).inTransaction());
  Fill(*table, 5, 100);  // more dirty items than the caches hold
  EXPECT_EQ(OnDisk("Notes", 5), before);

  directory->Rollback(false);
  EXPECT_FALSE(table->InTransaction());
  EXPECT_FALSE(Index(*table).inTransaction());
  // 13 is base 10 plus item 3, the value from before the transaction; the 103 put during it is
  // gone.
  EXPECT_EQ(Data(*table).Get(3), 13);
  EXPECT_EQ(Index(*table).Get(3), 13);
  EXPECT_EQ(Blob(*table).Get(3), 13);
  // The counters must go back too, or other sessions' caches would be compared with a change that
  // never reached the files.
  EXPECT_EQ(Data(*table).ChangeCounter(), counters[0]);
  EXPECT_EQ(Index(*table).ChangeCounter(), counters[1]);
  EXPECT_EQ(Blob(*table).ChangeCounter(), counters[2]);
  EXPECT_TRUE(Locks("Notes.DAT").empty());
}

TEST_F(TableTransactionsTest, CommitWritesTheChanges) {
  g_fakeCacheCapacity = 2;
  MakeTable("Notes", 1);
  TDataTable* table = OpenTable("Notes");
  directory->StartTransaction(false);
  Fill(*table, 4, 100);
  directory->Commit(true, true, false);
  EXPECT_FALSE(directory->InTransaction());
  EXPECT_EQ(OnDisk("Notes", 4), (std::vector<int64_t>{101, 101, 101, 102, 102, 102, 103, 103, 103, 104, 104, 104}));
  EXPECT_FALSE(table->WriteLocked());
  EXPECT_TRUE(Locks("Notes.DAT").empty());
  EXPECT_TRUE(Locks("Notes.IDX").empty());
  EXPECT_TRUE(Locks("Notes.BLB").empty());
}

TEST_F(TableTransactionsTest, ATableOpenedDuringTheTransactionJoinsIt) {
  MakeTable("People");
  MakeTable("Staff");
  OpenTable("People");
  directory->StartTransaction(false);
  TDataTable* staff = OpenTable("Staff");
  EXPECT_TRUE(staff->InTransaction());
  EXPECT_TRUE(staff->LockedForTransaction());
  // The table takes its transaction lock as it is opened, so it is guarded just like the tables
  // that were open at the start.
  EXPECT_EQ(Locks("Staff.DAT"), (std::vector<HeldRange>{{0xFFFFFFFFu, 0xFFFFFFFFu}}));
  Fill(*staff, 3, 100);
  directory->Rollback(false);
  // Three items in two files make six values, and an item that was never written reads as 0.
  EXPECT_EQ(OnDisk("Staff", 3), std::vector<int64_t>(6, 0));
  EXPECT_TRUE(Locks("Staff.DAT").empty());
}

TEST_F(TableTransactionsTest, TablesClosedDuringTheTransactionGoAtItsEnd) {
  MakeTable("People");
  MakeTable("Staff");
  TDataTable* people = OpenTable("People");
  TDataTable* staff = OpenTable("Staff");
  directory->StartTransaction(false);
  Fill(*staff, 1, 5);
  // CloseTable reports success although the table stays in the directory, so `staff` remains a
  // valid pointer until the commit removes it.
  ASSERT_EQ(directory->CloseTable(staff, false, false, false), 0);
  EXPECT_EQ(directory->TableCount(), 2u);  // its files stay open for the commit
  EXPECT_TRUE(staff->Opened());
  directory->Commit(true, false, false);
  EXPECT_EQ(directory->TableCount(), 1u);
  EXPECT_EQ(directory->Table(0), people);
  EXPECT_EQ(OnDisk("Staff", 1), (std::vector<int64_t>{6, 6}));
}

TEST_F(TableTransactionsTest, AFailedCommitAndRollbackLeaveNoLock) {
  MakeTable("People");
  MakeTable("Staff", 1);
  TDataTable* people = OpenTable("People");
  TDataTable* staff = OpenTable("Staff");
  directory->StartTransaction(false);
  Fill(*staff, 2, 100);
  Fill(*people, 2, 100);
  // A reader of another session keeps the commit from taking the write lock of People.
  TDataSession other;
  TDataTable* reader = OpenTable("People", other.OpenDirectory("Other", folder.Win(""), false));
  // The reader gets its lock while the transaction is open: it is the commit that needs readers
  // gone, as it must take the write lock of each changed table before writing.
  reader->BeginRead();
  EXPECT_EQ(RaisedCode([&] { directory->Commit(true, false, false); }), KORVEL_LOCKTIMEOUT);
  EXPECT_TRUE(directory->InTransaction());
  EXPECT_TRUE(staff->WriteLocked());  // taken before People failed
  // A failed commit leaves the transaction open, and the caller has to end it. Rollback also
  // releases the write lock that the commit had already taken on Staff.
  directory->Rollback(false);
  reader->EndRead();

  for (const char* name : {"People.DAT", "People.IDX", "Staff.DAT", "Staff.IDX", "Staff.BLB"}) {
    EXPECT_TRUE(Locks(name).empty()) << name;
  }
  EXPECT_FALSE(staff->WriteLocked());
  // A lock left behind, or a table still believing that it holds one, would show up when the locks
  // are taken afresh.
  for (TDataTable* table : {people, staff}) {
    EXPECT_NO_THROW(table->BeginWrite());
    EXPECT_NO_THROW(table->EndWrite());
  }
  EXPECT_EQ(OnDisk("Staff", 2), std::vector<int64_t>(6, 0));
}

TEST_F(TableTransactionsTest, ExclusiveTablesWriteTheirBuffersFirstAndTakeNoLock) {
  MakeTable("People");
  TDataTable* table = OpenTable("People", nullptr, true);
  Data(*table).Put(1, 7);
  directory->StartTransaction(false);
  // The 7 was put before the transaction and must survive a rollback. It is written at the start
  // because Rollback drops the caches and reads the file again.
  EXPECT_EQ(Data(*table).DirtyCount(), 0u);
  // The table counts as locked for the transaction although no byte is held, since exclusive use
  // already keeps others out.
  EXPECT_TRUE(table->LockedForTransaction());
  EXPECT_TRUE(Locks("People.DAT").empty());
  Data(*table).Put(1, 8);
  directory->Rollback(false);
  EXPECT_EQ(Data(*table).Get(1), 7);
}

TEST_F(TableTransactionsTest, SecondStartIsIgnoredAndStrayEndsAreHarmless) {
  MakeTable("People");
  OpenTable("People");
  directory->Rollback(false);
  directory->StartTransaction(false);
  // Transactions do not nest: the second start adds no level, so the single Commit below ends the
  // transaction and the Rollback after it finds nothing to undo.
  directory->StartTransaction(false);
  EXPECT_TRUE(directory->InTransaction());
  directory->Commit(true, false, false);
  EXPECT_NO_THROW(directory->Rollback(false));
  EXPECT_TRUE(Locks("People.DAT").empty());
}

}  // namespace
