// Cursors through a directory transaction: what a cursor reads after a rollback of
// its own changes, and what a failed commit leaves for later writes of its tables.

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/EngineErrors.h"
#include "engine/base/FileFaultSeam.h"
#include "engine/storage/tests/RaisedCode.h"
#include "engine/storage/tests/RecordsFixture.h"

using namespace korvel;
using namespace korvel::test;
using korvel::testing::RaisedCode;

namespace {

class CursorTransactionsTest : public RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    for (const char* name : {"People", "Staff"}) {
      Create(name, Definition({Field("Id", edtInteger), Field("Name", edtString, 10)}, Index("", {1}, true),
                              {Index("ByName", {2}, false)}));
    }
  }
  void TearDown() override {
    DisarmFileFaults();
    RecordsTest::TearDown();
  }

  static void AppendIds(TDataCursor& cursor, int32_t first, int32_t last) {
    for (int32_t id = first; id <= last; ++id) {
      RecordBuffer record(cursor);
      record.SetInt(1, id);
      record.SetText(2, "n" + std::to_string(id));
      cursor.AppendRecord(record.data(), false);
    }
  }

  // The ids in the order of index `number`, read from the start.
  static std::vector<int32_t> Ids(TDataCursor& cursor, int number) {
    cursor.SetIndexNumber(number);
    cursor.SetToBegin();
    std::vector<int32_t> ids;
    RecordBuffer record(cursor);
    while (cursor.GetNextRecord(record.data()) == 0) ids.push_back(record.Int(1));
    return ids;
  }

  // The ids of the table as its files hold them, read by a fresh cursor.
  std::vector<int32_t> StoredIds(const std::string& table) {
    CloseCursors();
    return Ids(Open(table), 0);
  }

  // People holds ids 1 to 3 and nothing else; no cursor is open.
  void StartWithIds1To3() {
    TDataCursor& setup = Open("People", true);
    setup.EmptyTable();
    AppendIds(setup, 1, 3);
    CloseCursors();
  }

  void CloseCursors() {
    for (auto& cursor : cursors) cursor->Close();
    cursors.clear();
  }

  static std::vector<int32_t> Range(int32_t first, int32_t last) {
    std::vector<int32_t> ids;
    for (int32_t id = first; id <= last; ++id) ids.push_back(id);
    return ids;
  }
};

// Enough appends to split index pages, rolled back: the cursor that made them reads the
// table as it was, by either index, whether it shares the table or not.
TEST_F(CursorTransactionsTest, ACursorReadsTheTableAsItWasAfterARollbackOfItsOwnAppends) {
  for (const bool exclusive : {false, true}) {
    SCOPED_TRACE(exclusive ? "exclusive" : "shared");
    StartWithIds1To3();
    TDataCursor& cursor = Open("People", exclusive);
    EXPECT_EQ(Ids(cursor, 0), Range(1, 3));
    cursor.SetIndexNumber(1);
    directory->StartTransaction(false);
    AppendIds(cursor, 4, 400);
    EXPECT_EQ(cursor.GetTableRecordCount(), 400);
    RecordBuffer record(cursor);
    cursor.SetToBegin();
    for (int n = 0; n < 200; ++n) ASSERT_EQ(cursor.GetNextRecord(record.data()), 0);
    directory->Rollback(false);

    // The record it stood on is gone: the next read goes on from the table's end.
    EXPECT_EQ(RaisedCode([&] { cursor.GetNextRecord(record.data()); }), 0);
    EXPECT_EQ(RaisedCode([&] { cursor.GetPriorRecord(record.data()); }), 0);
    EXPECT_EQ(record.Int(1), 3);
    EXPECT_EQ(cursor.GetTableRecordCount(), 3);
    EXPECT_EQ(Ids(cursor, 0), Range(1, 3));
    EXPECT_EQ(Ids(cursor, 1), Range(1, 3));
    AppendIds(cursor, 10, 11);  // the cursor writes on from the table as it is
    EXPECT_EQ(Ids(cursor, 0), (std::vector<int32_t>{1, 2, 3, 10, 11}));
    EXPECT_EQ(StoredIds("People"), (std::vector<int32_t>{1, 2, 3, 10, 11}));
    EXPECT_EQ(Consistency("People"), "");
    CloseCursors();
  }
}

// The commit's first write fails: the caller hears of it, and no table's changes of
// that transaction reach the files, not even through a later write outside it (an
// exclusive table looks for no change before it writes its caches).
TEST_F(CursorTransactionsTest, NoChangeOfAFailedCommitReachesTheFilesLater) {
  TDataCursor& people = Open("People", true);
  TDataCursor& staff = Open("Staff", true);
  AppendIds(people, 1, 2);
  AppendIds(staff, 1, 2);
  directory->StartTransaction(false);
  AppendIds(people, 3, 400);
  AppendIds(staff, 3, 400);
  for (TDataCursor* cursor : {&people, &staff}) {  // each cursor stands inside the changes
    cursor->SetToBegin();
    for (int n = 0; n < 200; ++n) ASSERT_EQ(cursor->GetNextRecord(RecordBuffer(*cursor).data()), 0);
  }
  ArmFileFaults({.Step = 1, .Kinds = static_cast<uint8_t>(TFileStep::Write)});
  EXPECT_EQ(RaisedCode([&] { directory->Commit(true, true, false); }), KORVEL_WRITEERR);
  DisarmFileFaults();
  EXPECT_FALSE(directory->InTransaction());
  for (TDataCursor* cursor : {&people, &staff}) {
    EXPECT_EQ(RaisedCode([&] { cursor->GetNextRecord(RecordBuffer(*cursor).data()); }), 0);
    EXPECT_EQ(Ids(*cursor, 0), (std::vector<int32_t>{1, 2}));
  }

  AppendIds(people, 20, 20);
  AppendIds(staff, 20, 20);
  EXPECT_EQ(StoredIds("People"), (std::vector<int32_t>{1, 2, 20}));
  EXPECT_EQ(StoredIds("Staff"), (std::vector<int32_t>{1, 2, 20}));
  EXPECT_EQ(Consistency("People"), "");
  EXPECT_EQ(Consistency("Staff"), "");
}

// Inside a transaction a record's lock stays until the transaction ends, kept for the
// transaction alone once its cursor lets go: the cursors of the process may take the
// record again, to change it or delete it, while a record one cursor is editing stays
// refused to the others.
TEST_F(CursorTransactionsTest, ARecordOfTheTransactionCanBeTakenAgainByTheProcessesCursors) {
  for (const bool exclusive : {false, true}) {
    SCOPED_TRACE(exclusive ? "exclusive" : "shared");
    StartWithIds1To3();
    TDataCursor& cursor = Open("People", exclusive);
    directory->StartTransaction(false);
    AppendIds(cursor, 4, 6);
    RecordBuffer record(cursor);
    const auto moveTo = [&](TDataCursor& on, int32_t id) {
      on.SetIndexNumber(0);
      on.SetToBegin();
      while (on.GetNextRecord(record.data()) == 0 && record.Int(1) != id) {
      }
      ASSERT_EQ(record.Int(1), id);
    };
    moveTo(cursor, 5);
    EXPECT_EQ(RaisedCode([&] { cursor.DeleteRecord(record.data(), false); }), 0);
    moveTo(cursor, 2);
    ASSERT_EQ(RaisedCode([&] { cursor.GetCurrentRecord(record.data(), true); }), 0);
    record.SetText(2, "changed");
    EXPECT_EQ(RaisedCode([&] { cursor.ModifyRecord(record.data(), true, false); }), 0);
    moveTo(cursor, 2);
    EXPECT_EQ(RaisedCode([&] { cursor.GetCurrentRecord(record.data(), true); }), 0) << "taken again";
    if (!exclusive) {
      // Another cursor of the process on the record being edited.
      TDataCursor& other = Open("People", false);
      moveTo(other, 2);
      EXPECT_EQ(RaisedCode([&] { other.GetCurrentRecord(record.data(), true); }), KORVEL_RECLOCKFAILED);
      EXPECT_EQ(RaisedCode([&] { other.DeleteRecord(record.data(), false); }), KORVEL_RECLOCKFAILED);
    }
    cursor.CancelRecord();
    directory->Commit(true, false, false);
    EXPECT_EQ(StoredIds("People"), (std::vector<int32_t>{1, 2, 3, 4, 6}));
    EXPECT_EQ(Consistency("People"), "");
    CloseCursors();
  }
}

namespace {

// Deletes of the records with the given ids through the cursor, each found by a walk of
// the cursor's index from the start, as an application deletes what it looks up.
void DeleteIds(TDataCursor& cursor, const std::vector<int32_t>& ids) {
  RecordBuffer record(cursor);
  for (const int32_t id : ids) {
    cursor.SetToBegin();
    while (cursor.GetNextRecord(record.data()) == 0 && record.Int(1) != id) {
    }
    ASSERT_EQ(record.Int(1), id);
    cursor.DeleteRecord(record.data(), false);
  }
}

// Every entry of an index as the cursor walks it: the key's bytes and the record slot.
std::vector<std::pair<std::vector<uint8_t>, int32_t>> Entries(TDataCursor& cursor, int number) {
  cursor.SetIndexNumber(static_cast<uint8_t>(number));
  cursor.SetToBegin();
  std::vector<std::pair<std::vector<uint8_t>, int32_t>> entries;
  while (cursor.GetNextRecord(nullptr) == 0) entries.emplace_back(cursor.GetCurrentKey(), cursor.GetPhysicalRecordNo());
  return entries;
}

}  // namespace

// Deletes inside a transaction take the keys of the indexes the cursor does not read by
// out later, together: every read inside the transaction, through any index and by any
// cursor, sees the records gone, and the commit leaves every index, the deleted-slot
// index too, entry for entry as the same deletes made one by one outside a transaction
// leave them; a rollback leaves the table as it was. The deleting cursor reads by the
// primary index, then by the secondary one.
TEST_F(CursorTransactionsTest, DeletesInsideATransactionLeaveTheIndexesAsDeletesOutsideIt) {
  std::vector<int32_t> deleted;
  for (int32_t id = 1; id <= 600; ++id) {
    if (id % 3 != 0 && id % 7 != 1) deleted.push_back(id * 37 % 601);
  }
  std::vector<int32_t> kept;
  for (int32_t id = 1; id <= 600; ++id) {
    if (std::find(deleted.begin(), deleted.end(), id) == deleted.end()) kept.push_back(id);
  }
  for (const int readBy : {0, 1}) {
    SCOPED_TRACE(readBy);
    for (const char* table : {"People", "Staff"}) {
      TDataCursor& setup = Open(table, true);
      setup.EmptyTable();
      AppendIds(setup, 1, 600);
    }
    CloseCursors();
    TDataCursor& plain = Open("Staff", false);
    plain.SetIndexNumber(readBy);
    DeleteIds(plain, deleted);

    TDataCursor& inside = Open("People", false);
    TDataCursor& other = Open("People", false);
    inside.SetIndexNumber(readBy);
    directory->StartTransaction(false);
    DeleteIds(inside, std::vector<int32_t>(deleted.begin(), deleted.begin() + 200));
    EXPECT_EQ(other.GetTableRecordCount(), 400);
    std::vector<int32_t> left = Ids(other, 1);
    std::sort(left.begin(), left.end());
    std::vector<int32_t> expected = kept;
    expected.insert(expected.end(), deleted.begin() + 200, deleted.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected);
    inside.SetIndexNumber(readBy);
    DeleteIds(inside, std::vector<int32_t>(deleted.begin() + 200, deleted.end()));
    EXPECT_EQ(Ids(other, 0), kept);
    directory->Commit(true, false, false);

    for (const int index : {0, 1, static_cast<int>(kDeletedIndex)}) {
      EXPECT_EQ(Entries(inside, index), Entries(plain, index)) << "index " << index;
    }
    CloseCursors();
    EXPECT_EQ(StoredIds("People"), kept);
    EXPECT_EQ(Consistency("People"), "");
    CloseCursors();

    TDataCursor& rolledBack = Open("People", true);
    rolledBack.SetIndexNumber(readBy);
    directory->StartTransaction(false);
    DeleteIds(rolledBack, std::vector<int32_t>(kept.begin(), kept.begin() + 50));
    directory->Rollback(false);
    CloseCursors();
    EXPECT_EQ(StoredIds("People"), kept);
    EXPECT_EQ(Consistency("People"), "");
    CloseCursors();
  }
}

}  // namespace
