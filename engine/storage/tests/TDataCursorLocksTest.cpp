// The cursor's lock wrappers and its resynchronisation after changes made by another
// cursor of the process and by another process.

#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "engine/base/EngineRelease.h"
#include "engine/base/TFileList.h"
#include "engine/storage/tests/AnotherProgram.h"
#include "engine/storage/tests/CursorFixture.h"

using namespace korvel;
using namespace korvel::test;

namespace {

class CursorLocksTest : public CursorTest {
 protected:
  void SetUp() override {
    CursorTest::SetUp();
    definition = PeopleDefinition();
    MakeTable("People", definition);
    TDataCursor& loader = OpenCursor("People");
    for (int32_t number : {10, 20, 30, 40}) AppendNumbered(loader, number);
    loader.Close();
  }


  static void GoTo(TDataCursor& cursor, int32_t number) {
    std::vector<uint8_t> buffer(cursor.RecordBufferSize(), 0);
    std::memcpy(buffer.data() + 9 + kNameSize + 2, "\1", 1);
    std::memcpy(buffer.data() + 9 + kNameSize + 3, &number, 4);
    if (cursor.IsRecordOrder()) {
      cursor.SetToBegin();
      while (cursor.GetNextRecord(nullptr) == 0 && NumberOf(cursor) != number) {
      }
    } else {
      ASSERT_TRUE(cursor.Find(false, buffer.data(), nullptr, 0, false, 0));
    }
    ASSERT_EQ(NumberOf(cursor), number);
  }
  // The slot of the record with this number, searched through a record-order walk.
  static int32_t SlotOf(TDataCursor& cursor, int32_t number) {
    const uint8_t index = cursor.GetIndexNumber();
    cursor.SetIndexNumber(kRecordOrderIndex);
    GoTo(cursor, number);
    const int32_t slot = cursor.GetPhysicalRecordNo();
    cursor.SetIndexNumber(index);
    return slot;
  }
  // Runs the change on the table in a child process that opens it as a program of its
  // own would, and waits for it.
  void ChangeInAnotherProcess(const std::function<void(TDataCursor& writer)>& change) {
    ASSERT_TRUE(RunAnotherProgram(folder.Win(""), [&](TDataDirectory& dir) {
      TDataCursor writer(dir);
      writer.SetTableName("People");
      writer.Open();
      change(writer);
      writer.Close();
    }));
  }
  TTableDefinition definition;
};

TEST_F(CursorLocksTest, ExclusiveAndReadOnlyCursorsTakeNoLocks) {
  const auto check = [&](TDataCursor& cursor) {
    TDataTable& table = *cursor.Table();
    cursor.SetToRecNo(2);
    EXPECT_FALSE(cursor.BeginRead());
    EXPECT_FALSE(table.StatementReadLocked());
    cursor.EndRead();
    EXPECT_FALSE(cursor.LockForRead());
    EXPECT_FALSE(table.ReadLocked());
    cursor.UnlockRead();
    cursor.LockRecord(0);
    EXPECT_EQ(cursor.LockedRecord(), 0);
    EXPECT_EQ(table.LockedRecords().CountRecords(), 0);
    cursor.UnlockRecord(0);
  };
  TDataCursor& exclusive = OpenCursor("People", true);
  check(exclusive);
  exclusive.Close();
  for (const char* file : {"People.DAT", "People.IDX"}) ASSERT_EQ(::chmod(folder.Linux(file).c_str(), 0444), 0);
  TDataCursor& readOnly = OpenCursor("People");
  EXPECT_TRUE(readOnly.ReadOnlyAttribute());
  EXPECT_TRUE(readOnly.ReadOnly());
  check(readOnly);
}

TEST_F(CursorLocksTest, RecordLocksOfTwoCursors) {
  TDataCursor& first = OpenCursor("People");
  TDataCursor& second = OpenCursor("People");
  first.SetToRecNo(2);
  second.SetToRecNo(2);
  first.LockRecord(0);
  EXPECT_EQ(first.LockedRecord(), first.GetPhysicalRecordNo());
  EXPECT_TRUE(first.Table()->LockedRecords().HasRecord(first.LockedRecord()));
  EXPECT_EQ(RaisedCode([&] { second.LockRecord(0); }), KORVEL_RECLOCKFAILED);
  first.UnlockRecord(0);
  EXPECT_EQ(first.LockedRecord(), 0);
  second.LockRecord(0);
  second.UnlockRecord(0);
}

// Closing a cursor gives back its record lock while other cursors keep the table
// open, and only its own.
TEST_F(CursorLocksTest, CloseReleasesTheCursorsOwnRecordLock) {
  TDataCursor& first = OpenCursor("People");
  TDataCursor& second = OpenCursor("People");
  TDataCursor& third = OpenCursor("People");
  first.SetToRecNo(1);
  ASSERT_EQ(first.GetCurrentRecord(nullptr, true), 0);
  second.SetToRecNo(2);
  ASSERT_EQ(second.GetCurrentRecord(nullptr, true), 0);
  const int32_t kept = second.LockedRecord();
  first.Close();
  EXPECT_EQ(first.LockedRecord(), 0);
  third.SetToRecNo(1);
  EXPECT_EQ(third.GetCurrentRecord(nullptr, true), 0);
  third.CancelRecord();
  third.SetToRecNo(2);
  EXPECT_EQ(RaisedCode([&] { third.GetCurrentRecord(nullptr, true); }), KORVEL_RECLOCKFAILED);
  EXPECT_EQ(second.LockedRecord(), kept);
  EXPECT_TRUE(second.Table()->LockedRecords().HasRecord(kept));
  second.CancelRecord();
  EXPECT_EQ(second.Table()->LockedRecords().CountRecords(), 0);
}

TEST_F(CursorLocksTest, AnotherCursorsWritesAreSeenOnTheNextRead) {
  for (uint8_t index : {uint8_t{0}, kRecordOrderIndex}) {
    TDataCursor& reader = OpenCursor("People");
    TDataCursor& writer = OpenCursor("People");
    reader.SetIndexNumber(index);
    GoTo(reader, 30);
    const int32_t added = index == 0 ? 35 : 50;
    AppendNumbered(writer, added);
    DeleteRecord(writer, SlotOf(writer, 10));
    ASSERT_EQ(reader.GetNextRecord(nullptr), 0);
    EXPECT_EQ(NumberOf(reader), index == 0 ? 35 : 40) << int(index);
    EXPECT_EQ(reader.GetRecordCount(), 4);
    if (index == 0) {
      reader.SetToBegin();
      ASSERT_EQ(reader.GetNextRecord(nullptr), 0);
      EXPECT_EQ(NumberOf(reader), 20);
    }
    // Put the table back for the next order.
    DeleteRecord(writer, SlotOf(writer, added));
    AppendNumbered(writer, 10);
    reader.Close();
    writer.Close();
  }
}

TEST_F(CursorLocksTest, SetToCursorBetweenOrders) {
  TDataCursor& byKey = OpenCursor("People");
  TDataCursor& bySlot = OpenCursor("People");
  bySlot.SetIndexNumber(kRecordOrderIndex);
  GoTo(bySlot, 30);
  EXPECT_EQ(byKey.SetToCursor(bySlot), 0);
  EXPECT_EQ(NumberOf(byKey), 30);
  GoTo(byKey, 40);
  EXPECT_EQ(bySlot.SetToCursor(byKey), 0);
  EXPECT_EQ(NumberOf(bySlot), 40);
}

TEST_F(CursorLocksTest, AnotherProcessesChangesAreSeenAndThePositionKept) {
  session->SetStrictChangeDetection(true);
  // Release 3.24 remembers the counters as soon as the lock found a change; 3.12 only
  // at the next read: both come back to the same record.
  for (EngineRelease release : {EngineRelease::R312, EngineRelease::R324}) {
    for (uint8_t index : {uint8_t{0}, kRecordOrderIndex}) {
      SetEngineRelease(release);
      TDataCursor& reader = OpenCursor("People");
      reader.SetIndexNumber(index);
      GoTo(reader, 30);
      ChangeInAnotherProcess([](TDataCursor& writer) {
        AppendNumbered(writer, 35);
        AppendNumbered(writer, 25);
        DeleteRecord(writer, SlotOf(writer, 20));
      });
      // Index order: 10 25 30 35 40. In record order 40 still follows 30 in its slot.
      ASSERT_EQ(reader.GetNextRecord(nullptr), 0);
      EXPECT_EQ(NumberOf(reader), index == 0 ? 35 : 40) << int(index);
      EXPECT_EQ(reader.GetRecordCount(), 5);
      ASSERT_EQ(reader.GetPriorRecord(nullptr), 0);
      EXPECT_EQ(NumberOf(reader), 30) << int(index);
      if (index == 0) {
        ASSERT_EQ(reader.GetPriorRecord(nullptr), 0);
        EXPECT_EQ(NumberOf(reader), 25);
      }
      // Back to the four records for the next order.
      reader.Close();
      TDataCursor& fixer = OpenCursor("People");
      DeleteRecord(fixer, SlotOf(fixer, 35));
      DeleteRecord(fixer, SlotOf(fixer, 25));
      AppendNumbered(fixer, 20);
      fixer.Close();
    }
  }
  SetEngineRelease(EngineRelease::R312);
}

}  // namespace

namespace {

// Under strict change detection the step after SetToBegin (SetToEnd) sees another
// process's record beyond that edge, though the cursor still holds a copy of the edge
// leaf as its own process's cache had it.
TEST_F(CursorLocksTest, AStepOffAnEdgeSeesAnotherProcessesRecordBeyondIt) {
  session->SetStrictChangeDetection(true);
  TDataCursor& reader = OpenCursor("People");
  for (const bool forward : {true, false}) {
    const int32_t beyond = forward ? 5 : 50;
    if (forward) {
      reader.SetToBegin();
    } else {
      reader.SetToEnd();
    }
    ChangeInAnotherProcess([beyond](TDataCursor& writer) { AppendNumbered(writer, beyond); });
    ASSERT_EQ(forward ? reader.GetNextRecord(nullptr) : reader.GetPriorRecord(nullptr), 0);
    EXPECT_EQ(NumberOf(reader), beyond) << (forward ? "forward" : "backward");
  }
}

// A cursor before its first record (or after its last) stays there when the table
// changes under it: the next read gives the new first (last) record.
TEST_F(CursorLocksTest, ACursorAtAnEndStaysThereAcrossAChange) {
  for (uint8_t index : {uint8_t{0}, kRecordOrderIndex}) {
    TDataCursor& reader = OpenCursor("People");
    TDataCursor& writer = OpenCursor("People");
    reader.SetIndexNumber(index);
    reader.SetToBegin();
    const int32_t slot = AppendNumbered(writer, 5);
    ASSERT_EQ(reader.GetNextRecord(nullptr), 0);
    EXPECT_EQ(NumberOf(reader), index == 0 ? 5 : 10) << int(index);
    reader.SetToEnd();
    const int32_t later = AppendNumbered(writer, 50);
    ASSERT_EQ(reader.GetPriorRecord(nullptr), 0);
    // In record order the last record is the one in the highest slot (slots are reused).
    EXPECT_EQ(NumberOf(reader), index == 0 || later > slot ? 50 : 5) << int(index);
    DeleteRecord(writer, slot);
    DeleteRecord(writer, later);
    reader.Close();
    writer.Close();
  }
}

}  // namespace

namespace {

// A read that finds another writer's change comes back to its record and still holds
// its read lock for the rest of its work; the caller's UnlockRead ends it.
TEST_F(CursorLocksTest, AResynchronisingReadKeepsItsReadLock) {
  session->SetStrictChangeDetection(true);
  TDataCursor& reader = OpenCursor("People");
  GoTo(reader, 30);
  TDataSession* other = CreateSession();
  {
    TDataCursor writer(*other->OpenDirectory("Other", folder.Win(""), false));
    writer.SetTableName("People");
    writer.Open();
    AppendNumbered(writer, 35);
  }
  FreeSession(other);
  EXPECT_TRUE(reader.LockForRead());
  EXPECT_TRUE(reader.Table()->ReadLocked());
  EXPECT_EQ(NumberOf(reader), 30);
  reader.UnlockRead();
  EXPECT_FALSE(reader.Table()->ReadLocked());
}

}  // namespace
