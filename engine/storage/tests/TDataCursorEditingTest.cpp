// Appending, modifying and deleting records keeps every index in step with the data
// file, also when an edit fails half-way; the two lock protocols; edits of two
// processes on one table.

#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "engine/storage/tests/RecordsFixture.h"

using namespace korvel;
using namespace korvel::test;

namespace {

class EditingTest : public RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    Create("People", Definition({Field("Id", edtInteger), Field("Name", edtString, 10), Field("Memo", edtBlob, 0, edsMemo)},
                                Index("", {1}, true), {Index("ByName", {2}, false), Index("UniqueName", {2}, true)}));
  }

  void Append(TDataCursor& cursor, int32_t id, const std::string& name) {
    RecordBuffer record(cursor);
    record.SetInt(1, id);
    record.SetText(2, name);
    cursor.AppendRecord(record.data(), false);
  }

  // Records 1 to `count`, named "n<id>".
  void AppendIds(TDataCursor& cursor, int32_t count) {
    for (int32_t id = 1; id <= count; ++id) Append(cursor, id, "n" + std::to_string(id));
  }

  // The n-th record of the view into the buffer.
  static void ReadNth(TDataCursor& cursor, RecordBuffer& record, int n) {
    cursor.SetToBegin();
    for (int i = 0; i < n; ++i) ASSERT_EQ(cursor.GetNextRecord(record.data()), 0);
  }

  // Both cursors read the first record; `first` takes it for editing.
  static void BothOnFirst(TDataCursor& first, RecordBuffer& mine, TDataCursor& second, RecordBuffer& theirs) {
    first.SetToBegin();
    ASSERT_EQ(first.GetNextRecord(mine.data()), 0);
    ASSERT_EQ(first.GetCurrentRecord(mine.data(), true), 0);
    second.SetToBegin();
    ASSERT_EQ(second.GetNextRecord(theirs.data()), 0);
  }

  // A record with a memo; the memo's blob is freed again.
  void AppendWithMemo(TDataCursor& cursor, int32_t id, const std::string& name, const std::string& memo) {
    RecordBuffer record(cursor);
    record.SetInt(1, id);
    record.SetText(2, name);
    PutMemo(cursor, record, memo);
    cursor.AppendRecord(record.data(), false);
    cursor.FreeRecordBlobs(record.data());
  }

  static void PutMemo(TDataCursor&, RecordBuffer& record, const std::string& memo) { record.PutMemo(3, memo); }

  // The memo of a buffer, opened and freed again.
  static std::string Memo(TDataCursor& cursor, RecordBuffer& record) {
    int32_t size = 0;
    EXPECT_EQ(cursor.OpenBlob(3, record.data(), false, &size, true, false, 1), 0);
    std::string memo(static_cast<size_t>(size), '\0');
    int32_t read = 0;
    EXPECT_EQ(cursor.GetBlob(3, record.data(), false, read, size, reinterpret_cast<uint8_t*>(memo.data()), 0), 0);
    EXPECT_EQ(cursor.FreeBlob(3, record.data(), 0, false), 0);
    return memo;
  }

  // Takes the record's key out of index `number` or puts it back, as a damaged index
  // would have lost it.
  static void ChangeIndexKey(TDataCursor& cursor, uint8_t number, const uint8_t* record, bool insert) {
    TDataTable& table = *cursor.Table();
    table.BeginWrite();
    TIndexHandle& index = IndexHandleOf(cursor, number);
    TUnchangedTable unchanged;
    std::vector<uint8_t> key(kKeyBufferSize, 0);
    index.Order().BuildKey(record, key.data());
    if (insert) {
      index.InsertKey(unchanged, key.data(), GetI32(record + 1));
    } else {
      index.DeleteExistingKey(unchanged, key.data());
    }
    cursor.FlushBuffers({.IndexChanged = true});
    table.EndWrite();
  }

  // Ids of the records in the primary index's order.
  static std::vector<int32_t> Ids(TDataCursor& cursor) {
    std::vector<int32_t> ids;
    RecordBuffer record(cursor);
    cursor.SetToBegin();
    while (cursor.GetNextRecord(record.data()) == 0) ids.push_back(record.Int(1));
    return ids;
  }
};

TEST_F(EditingTest, AppendModifyDeleteKeepEveryIndex) {
  TDataCursor& cursor = Open("People");
  for (int32_t id : {5, 3, 9, 1}) Append(cursor, id, "n" + std::to_string(id));
  EXPECT_EQ(Consistency("People"), "");
  EXPECT_EQ(Ids(cursor), (std::vector<int32_t>{1, 3, 5, 9}));

  RecordBuffer record(cursor);
  cursor.SetToBegin();
  ASSERT_EQ(cursor.GetNextRecord(record.data()), 0);
  ASSERT_EQ(cursor.GetCurrentRecord(record.data(), true), 0);
  record.SetInt(1, 7);
  record.SetText(2, "seven");
  cursor.ModifyRecord(record.data(), true, true);
  EXPECT_EQ(cursor.LockedRecord(), 0);
  EXPECT_EQ(Consistency("People"), "");
  EXPECT_EQ(Ids(cursor), (std::vector<int32_t>{3, 5, 7, 9}));

  cursor.SetToBegin();
  ASSERT_EQ(cursor.GetNextRecord(record.data()), 0);
  cursor.DeleteRecord(record.data(), true);
  EXPECT_EQ(Consistency("People"), "");
  EXPECT_EQ(Ids(cursor), (std::vector<int32_t>{5, 7, 9}));
  EXPECT_EQ(cursor.GetTableRecordCount(), 3);
}

TEST_F(EditingTest, DuplicateOnUniqueIndexLeavesTableUnchanged) {
  TDataCursor& cursor = Open("People");
  Append(cursor, 1, "ann");
  Append(cursor, 2, "bob");
  const uint32_t lastId = DataFileOf(cursor).LastAutoInc();
  // The primary key is new, so it goes in before the unique name is found taken.
  RecordBuffer duplicate(cursor);
  duplicate.SetInt(1, 3);
  duplicate.SetText(2, "bob");
  EXPECT_EQ(RaisedCode([&] { cursor.AppendRecord(duplicate.data(), false); }), KORVEL_KEYVIOL);
  EXPECT_EQ(Consistency("People"), "");
  EXPECT_EQ(Ids(cursor), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(DataFileOf(cursor).LastAutoInc(), lastId);
  EXPECT_EQ(cursor.GetTableRecordCount(), 2);

  // A modify onto a taken key fails alike and leaves the record as it was.
  RecordBuffer record(cursor);
  cursor.SetToBegin();
  ASSERT_EQ(cursor.GetNextRecord(record.data()), 0);
  ASSERT_EQ(cursor.GetCurrentRecord(record.data(), true), 0);
  record.SetInt(1, 10);
  record.SetText(2, "bob");
  EXPECT_EQ(RaisedCode([&] { cursor.ModifyRecord(record.data(), true, false); }), KORVEL_KEYVIOL);
  cursor.CancelRecord();
  EXPECT_EQ(Consistency("People"), "");
  EXPECT_EQ(Ids(cursor), (std::vector<int32_t>{1, 2}));
}

// With one unique index, first in line, an append's check is made by the insertion of
// its key: a taken key, the lowest, one inside or the highest of a tree of several
// levels, is refused before any index changed, and the one after it still goes in.
TEST_F(EditingTest, AnAppendRefusedByItsOnlyUniqueIndexChangesNoIndex) {
  Create("Staff", Definition({Field("Id", edtInteger), Field("Name", edtString, 10)}, Index("", {1}, true),
                             {Index("ByName", {2}, false)}));
  TDataCursor& cursor = Open("Staff");
  constexpr int32_t kCount = 3000;
  AppendIds(cursor, kCount);
  for (const int32_t taken : {1, 1234, kCount}) {
    SCOPED_TRACE(taken);
    EXPECT_EQ(RaisedCode([&] { Append(cursor, taken, "other"); }), KORVEL_KEYVIOL);
    EXPECT_EQ(cursor.GetTableRecordCount(), kCount);
    EXPECT_EQ(Consistency("Staff"), "");
  }
  Append(cursor, kCount + 1, "last");
  Append(cursor, 0, "first");
  EXPECT_EQ(cursor.GetTableRecordCount(), kCount + 2);
  EXPECT_EQ(Consistency("Staff"), "");
  const std::vector<int32_t> ids = Ids(cursor);
  ASSERT_EQ(ids.size(), static_cast<size_t>(kCount + 2));
  EXPECT_EQ(ids.front(), 0);
  EXPECT_EQ(ids.back(), kCount + 1);
}

TEST_F(EditingTest, BlobWriteFailureDuringAppendTakesKeysBack) {
  TDataCursor& cursor = Open("People");
  Append(cursor, 1, "ann");
  RecordBuffer record(cursor);
  record.SetInt(1, 2);
  record.SetText(2, "bob");
  // A changed blob of another record's buffer: the post refuses to write blobs of two
  // records at once, after the new record's keys went in.
  RecordBuffer other(cursor);
  PutU32(other.data() + 1, 1);
  const uint8_t text[] = "memo";
  ASSERT_EQ(cursor.OpenBlob(3, record.data(), false, nullptr, false, false, 2), 0);
  ASSERT_EQ(cursor.PutBlob(3, record.data(), false, 4, text, 0), 0);
  ASSERT_EQ(cursor.OpenBlob(3, other.data(), false, nullptr, false, false, 2), 0);
  ASSERT_EQ(cursor.PutBlob(3, other.data(), false, 4, text, 0), 0);
  EXPECT_EQ(RaisedCode([&] { cursor.AppendRecord(record.data(), false); }), KORVEL_MEMOCORRUPT);
  EXPECT_EQ(Consistency("People"), "");
  EXPECT_EQ(cursor.GetTableRecordCount(), 1);
  EXPECT_EQ(DataFileOf(cursor).NextNewSlot(), 2);
  cursor.FreeAllBlobs(true);

  // The same failure in a modify puts the replaced keys back.
  RecordBuffer current(cursor);
  cursor.SetToBegin();
  ASSERT_EQ(cursor.GetNextRecord(current.data()), 0);
  ASSERT_EQ(cursor.GetCurrentRecord(current.data(), true), 0);
  current.SetInt(1, 5);
  current.SetText(2, "renamed");
  RecordBuffer stranger(cursor);
  PutU32(stranger.data() + 1, 9);
  ASSERT_EQ(cursor.OpenBlob(3, current.data(), false, nullptr, false, false, 2), 0);
  ASSERT_EQ(cursor.PutBlob(3, current.data(), false, 4, text, 0), 0);
  ASSERT_EQ(cursor.OpenBlob(3, stranger.data(), false, nullptr, false, false, 2), 0);
  ASSERT_EQ(cursor.PutBlob(3, stranger.data(), false, 4, text, 0), 0);
  EXPECT_EQ(RaisedCode([&] { cursor.ModifyRecord(current.data(), true, false); }), KORVEL_MEMOCORRUPT);
  cursor.CancelRecord();
  EXPECT_EQ(Consistency("People"), "");
  EXPECT_EQ(Ids(cursor), (std::vector<int32_t>{1}));
}

// The edits of a cursor one after another, each undo in the memory the last one left: a
// failed edit takes back its own keys only, never those of the edit before it, inside a
// transaction (where a delete keeps the removal of most keys for later) and outside.
TEST_F(EditingTest, AFailedEditTakesBackOnlyItsOwnKeys) {
  TDataCursor& cursor = Open("People");
  std::vector<int32_t> left;
  for (const int32_t base : {0, 10}) {
    const bool inTransaction = base != 0;
    SCOPED_TRACE(inTransaction);
    for (int32_t id = base + 1; id <= base + 4; ++id) Append(cursor, id, "n" + std::to_string(id));
    if (inTransaction) directory->StartTransaction(false);
    RecordBuffer record(cursor);
    ReadNth(cursor, record, static_cast<int>(left.size()) + 2);
    cursor.DeleteRecord(record.data(), false);
    // The unique name refuses the append and the modify after their other keys went in.
    RecordBuffer repeated(cursor);
    repeated.SetInt(1, base + 7);
    repeated.SetText(2, "n" + std::to_string(base + 3));
    EXPECT_EQ(RaisedCode([&] { cursor.AppendRecord(repeated.data(), false); }), KORVEL_KEYVIOL);
    ReadNth(cursor, record, static_cast<int>(left.size()) + 2);
    ASSERT_EQ(cursor.GetCurrentRecord(record.data(), true), 0);
    record.SetInt(1, base + 8);
    record.SetText(2, "n" + std::to_string(base + 1));
    EXPECT_EQ(RaisedCode([&] { cursor.ModifyRecord(record.data(), true, false); }), KORVEL_KEYVIOL);
    cursor.CancelRecord();
    if (inTransaction) directory->Commit(true, false, false);
    left.insert(left.end(), {base + 1, base + 3, base + 4});
    EXPECT_EQ(Ids(cursor), left);
    EXPECT_EQ(Consistency("People"), "");
  }
}

// A delete that fails part-way takes back what it did: every index keeps the record,
// the record its memo, the table its count, and the error reaches the caller.
TEST_F(EditingTest, FailedDeleteLeavesRecordAndIndexesAsTheyWere) {
  TDataCursor& cursor = Open("People");
  AppendIds(cursor, 2);
  AppendWithMemo(cursor, 3, "n3", "memo of 3");
  RecordBuffer record(cursor);
  const auto expectUntouched = [&] {
    EXPECT_EQ(Consistency("People"), "");
    EXPECT_EQ(Ids(cursor), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(cursor.GetTableRecordCount(), 3);
    EXPECT_EQ(DataFileOf(cursor).DeletedHead(), 0u);
    ReadNth(cursor, record, 3);
    EXPECT_EQ(Memo(cursor, record), "memo of 3");
  };

  {
    SCOPED_TRACE("the last index has lost the key");
    ReadNth(cursor, record, 3);
    ChangeIndexKey(cursor, 2, record.data(), false);
    ReadNth(cursor, record, 3);
    EXPECT_EQ(RaisedCode([&] { cursor.DeleteRecord(record.data(), false); }), KORVEL_INDEXCORRUPT);
    ChangeIndexKey(cursor, 2, record.data(), true);
    expectUntouched();
  }
  {
    SCOPED_TRACE("the memo's post refuses a changed blob of another record");
    RecordBuffer stranger(cursor);
    PutU32(stranger.data() + 1, 9);
    PutMemo(cursor, stranger, "stranger");
    ReadNth(cursor, record, 3);
    EXPECT_EQ(RaisedCode([&] { cursor.DeleteRecord(record.data(), false); }), KORVEL_MEMOCORRUPT);
    // The memo emptied for the delete is not left open for a later post to write.
    EXPECT_EQ(cursor.OpenBlobCount(), 1u);
    expectUntouched();
    cursor.FreeAllBlobs(true);
  }
  ReadNth(cursor, record, 3);
  cursor.DeleteRecord(record.data(), false);
  EXPECT_EQ(Ids(cursor), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(Consistency("People"), "");
}

// A record longer than the delete's copy of it on the stack: its keys come out of every
// index, or back in after a failure, from the whole record.
TEST_F(EditingTest, DeleteOfAWideRecordKeepsEveryIndex) {
  Create("Wide", Definition({Field("Id", edtInteger), Field("A", edtString, 250), Field("B", edtString, 250),
                             Field("C", edtString, 250)},
                            Index("", {1}, true), {Index("ByC", {4}, false)}));
  TDataCursor& cursor = Open("Wide");
  ASSERT_GT(cursor.GetRecordSize(), 700);
  const auto text = [](int32_t id, char fill) { return std::string(200, fill) + std::to_string(id); };
  for (int32_t id = 1; id <= 3; ++id) {
    RecordBuffer record(cursor);
    record.SetInt(1, id);
    record.SetText(2, text(id, 'a'));
    record.SetText(3, text(id, 'b'));
    record.SetText(4, text(4 - id, 'c'));
    cursor.AppendRecord(record.data(), false);
  }
  RecordBuffer record(cursor);
  ReadNth(cursor, record, 3);
  ChangeIndexKey(cursor, 1, record.data(), false);
  ReadNth(cursor, record, 3);
  EXPECT_EQ(RaisedCode([&] { cursor.DeleteRecord(record.data(), false); }), KORVEL_INDEXCORRUPT);
  ChangeIndexKey(cursor, 1, record.data(), true);
  EXPECT_EQ(Consistency("Wide"), "");
  EXPECT_EQ(Ids(cursor), (std::vector<int32_t>{1, 2, 3}));

  ReadNth(cursor, record, 2);
  cursor.DeleteRecord(record.data(), false);
  EXPECT_EQ(Consistency("Wide"), "");
  EXPECT_EQ(Ids(cursor), (std::vector<int32_t>{1, 3}));
  ReadNth(cursor, record, 2);
  EXPECT_EQ(record.Text(4), text(1, 'c'));
}

TEST_F(EditingTest, ReusedSlotMovesItsDeletedKey) {
  TDataCursor& cursor = Open("People");
  AppendIds(cursor, 3);
  RecordBuffer record(cursor);
  ReadNth(cursor, record, 2);
  const int32_t freed = cursor.GetPhysicalRecordNo();
  cursor.DeleteRecord(record.data(), false);
  EXPECT_EQ(Consistency("People"), "");
  Append(cursor, 4, "n4");
  EXPECT_EQ(DataFileOf(cursor).NextNewSlot(), 4);  // no new slot: the freed one came back
  EXPECT_EQ(DataFileOf(cursor).DeletedHead(), 0u);
  EXPECT_EQ(Consistency("People"), "");
  cursor.SetToBegin();
  while (cursor.GetNextRecord(record.data()) == 0 && record.Int(1) != 4) {
  }
  EXPECT_EQ(cursor.GetPhysicalRecordNo(), freed);
  EXPECT_EQ(GetU32(record.data() + 5), 4u);  // the fourth record identifier
}

TEST_F(EditingTest, OptimisticPostFailsAfterAnotherChangeUntilCancel) {
  session->SetLockProtocol(1);
  TDataCursor& first = Open("People");
  TDataCursor& second = Open("People");
  Append(first, 1, "ann");
  RecordBuffer mine(first), theirs(second);
  BothOnFirst(first, mine, second, theirs);
  ASSERT_EQ(second.GetCurrentRecord(theirs.data(), true), 0);
  theirs.SetText(2, "theirs");
  second.ModifyRecord(theirs.data(), true, false);

  mine.SetText(2, "mine");
  EXPECT_EQ(RaisedCode([&] { first.ModifyRecord(mine.data(), true, false); }), KORVEL_KEYORRECDELETED);
  EXPECT_TRUE(first.ModifyFailed());
  EXPECT_EQ(RaisedCode([&] { first.ModifyRecord(mine.data(), true, false); }), KORVEL_KEYORRECDELETED);
  first.CancelRecord();
  ASSERT_EQ(first.GetCurrentRecord(mine.data(), false), 0);
  EXPECT_EQ(mine.Text(2), "theirs");
  ASSERT_EQ(first.GetCurrentRecord(mine.data(), true), 0);
  mine.SetText(2, "mine");
  first.ModifyRecord(mine.data(), true, false);
  EXPECT_EQ(Consistency("People"), "");
}

TEST_F(EditingTest, PessimisticEditLockRefusesASecondCursor) {
  TDataCursor& first = Open("People");
  TDataCursor& second = Open("People");
  Append(first, 1, "ann");
  RecordBuffer mine(first), theirs(second);
  BothOnFirst(first, mine, second, theirs);
  EXPECT_EQ(RaisedCode([&] { second.GetCurrentRecord(theirs.data(), true); }), KORVEL_RECLOCKFAILED);
  EXPECT_EQ(RaisedCode([&] { second.DeleteRecord(theirs.data(), false); }), KORVEL_RECLOCKFAILED);
  first.CancelRecord();
  EXPECT_EQ(second.GetCurrentRecord(theirs.data(), true), 0);
  second.CancelRecord();

  // A change made meanwhile: the edit lock is refused with 8708 and not kept.
  ASSERT_EQ(first.GetCurrentRecord(mine.data(), true), 0);
  mine.SetText(2, "changed");
  first.ModifyRecord(mine.data(), true, false);
  EXPECT_EQ(RaisedCode([&] { second.GetCurrentRecord(theirs.data(), true); }), KORVEL_KEYORRECDELETED);
  EXPECT_EQ(second.LockedRecord(), 0);
  ASSERT_EQ(first.GetCurrentRecord(mine.data(), true), 0);
  first.CancelRecord();
}

// An append, a delete or a new edit lock while the cursor edits a record: the edit's
// lock stays the cursor's to give back, or is given back when a new edit takes over,
// so that no record lock outlives its edit.
TEST_F(EditingTest, WritesDuringAnEditKeepTrackOfItsLock) {
  TDataCursor& first = Open("People");
  TDataCursor& second = Open("People");
  AppendIds(first, 6);
  struct Case {
    const char* name;
    std::function<void()> write;
    bool editGoesOn;
  };
  int32_t nextId = 10;
  const std::vector<Case> cases = {
      {"append", [&] { Append(first, nextId, "new"); }, true},
      {"delete of another record",
       [&] {
         RecordBuffer other(first);
         ReadNth(first, other, 2);
         first.DeleteRecord(other.data(), false);
       },
       true},
      {"edit lock on another record",
       [&] {
         RecordBuffer other(first);
         ReadNth(first, other, 2);
         ASSERT_EQ(first.GetCurrentRecord(other.data(), true), 0);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ++nextId;
    RecordBuffer mine(first), theirs(second);
    ReadNth(first, mine, 1);
    ASSERT_EQ(first.GetCurrentRecord(mine.data(), true), 0);
    const int32_t edited = first.LockedRecord();
    c.write();
    ReadNth(second, theirs, 1);
    if (c.editGoesOn) {
      EXPECT_EQ(first.LockedRecord(), edited);
      EXPECT_EQ(RaisedCode([&] { second.GetCurrentRecord(theirs.data(), true); }), KORVEL_RECLOCKFAILED);
      first.CancelRecord();
    }
    EXPECT_EQ(second.GetCurrentRecord(theirs.data(), true), 0);
    second.CancelRecord();
    first.CancelRecord();
    EXPECT_EQ(first.Table()->LockedRecords().CountRecords(), 0);
  }
  EXPECT_EQ(Consistency("People"), "");
}

// Without a current record a read for editing answers as every read does and takes
// no lock, under either protocol.
TEST_F(EditingTest, EditReadWithoutACurrentRecordAnswersLikeAnyRead) {
  TDataCursor& cursor = Open("People");
  const auto check = [&](int32_t expected) {
    for (uint8_t protocol : {0, 1}) {
      SCOPED_TRACE(protocol == 0 ? "pessimistic" : "optimistic");
      session->SetLockProtocol(protocol);
      RecordBuffer record(cursor);
      record.SetInt(1, 77);
      int32_t result = -1;
      EXPECT_EQ(RaisedCode([&] { result = cursor.GetCurrentRecord(record.data(), true); }), 0);
      EXPECT_EQ(result, expected);
      EXPECT_EQ(record.bytes, std::vector<uint8_t>(record.bytes.size(), 0));
      EXPECT_EQ(cursor.LockedRecord(), 0);
      EXPECT_EQ(cursor.Table()->LockedRecords().CountRecords(), 0);
    }
  };
  cursor.SetToBegin();
  check(KORVEL_NOCURRREC);
  AppendIds(cursor, 2);
  cursor.SetToBegin();
  check(KORVEL_BOF);
  cursor.SetToEnd();
  check(KORVEL_EOF);
}

TEST_F(EditingTest, SuppressedAutoIncrementRefusesAUsedIdentifier) {
  Create("Counted", Definition({Field("Id", edtInteger, 0, edsAutoInc), Field("Name", edtString, 10)},
                               Index("", {2}, true)));
  TDataCursor& cursor = Open("Counted");
  RecordBuffer first(cursor);
  first.SetText(2, "a");
  cursor.AppendRecord(first.data(), false);
  cursor.SetSuppressAutoInc(true);
  RecordBuffer record(cursor);
  record.SetText(2, "b");
  record.SetInt(1, 1);
  EXPECT_EQ(RaisedCode([&] { cursor.AppendRecord(record.data(), false); }), KORVEL_KEYVIOL);
  record.SetInt(1, 40);
  cursor.AppendRecord(record.data(), false);
  EXPECT_EQ(DataFileOf(cursor).LastAutoInc(), 40u);
  EXPECT_EQ(Consistency("Counted"), "");

  // A modify refused for a taken name leaves the counter where it was.
  cursor.SetToBegin();
  ASSERT_EQ(cursor.GetNextRecord(record.data()), 0);
  ASSERT_EQ(cursor.GetCurrentRecord(record.data(), true), 0);
  record.SetInt(1, 90);
  record.SetText(2, "b");
  EXPECT_EQ(RaisedCode([&] { cursor.ModifyRecord(record.data(), true, false); }), KORVEL_KEYVIOL);
  cursor.CancelRecord();
  EXPECT_EQ(DataFileOf(cursor).LastAutoInc(), 40u);
  EXPECT_EQ(Consistency("Counted"), "");
}

// Record order navigates through the visible-record bitmap, which follows each edit.
// Deleting the view's last record with repositioning leaves no current record in every
// order: the next read answers 8709 and a further delete is refused the same way.
TEST_F(EditingTest, DeletingTheLastRecordLeavesNoCurrentRecord) {
  for (const char* index : {"", "ByName", "UniqueName"}) {
    SCOPED_TRACE(*index != 0 ? index : "primary");
    TDataCursor& cursor = Open("People");
    cursor.SetIndexName(index);
    Append(cursor, 1, "only");
    RecordBuffer record(cursor);
    ReadNth(cursor, record, 1);
    cursor.DeleteRecord(record.data(), true);
    EXPECT_EQ(cursor.GetRecordCount(), 0);
    EXPECT_EQ(cursor.GetCurrentRecord(record.data(), false), KORVEL_NOCURRREC);
    EXPECT_EQ(RaisedCode([&] { cursor.DeleteRecord(nullptr, true); }), KORVEL_NOCURRREC);
    EXPECT_EQ(cursor.GetNextRecord(record.data()), KORVEL_EOF);
  }
}

TEST_F(EditingTest, RecordOrderViewFollowsEdits) {
  Create("Loose", Definition({Field("Id", edtInteger), Field("Name", edtString, 10)}));
  TDataCursor& cursor = Open("Loose");
  for (int32_t id = 1; id <= 3; ++id) Append(cursor, id, "n" + std::to_string(id));
  EXPECT_EQ(Ids(cursor), (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(cursor.GetRecordCount(), 3);
  RecordBuffer record(cursor);
  ReadNth(cursor, record, 2);
  cursor.DeleteRecord(record.data(), true);
  EXPECT_EQ(Ids(cursor), (std::vector<int32_t>{1, 3}));
  Append(cursor, 4, "n4");  // record order never reuses the freed slot
  EXPECT_EQ(Ids(cursor), (std::vector<int32_t>{1, 3, 4}));
  EXPECT_EQ(DataFileOf(cursor).NextNewSlot(), 5);
  EXPECT_EQ(Consistency("Loose"), "");
}

TEST_F(EditingTest, ReadOnlyCursorRefusesEdits) {
  cursors.push_back(std::make_unique<TDataCursor>(*directory));
  TDataCursor& cursor = *cursors.back();
  cursor.SetTableName("People");
  cursor.SetReadOnly(true);
  cursor.Open();
  RecordBuffer record(cursor);
  record.SetInt(1, 1);
  EXPECT_EQ(RaisedCode([&] { cursor.AppendRecord(record.data(), false); }), KORVEL_OSEACCES);
}

TEST_F(EditingTest, ReadRecordBlockStopsAtTheEnd) {
  TDataCursor& cursor = Open("People");
  AppendIds(cursor, 3);
  std::vector<uint8_t> buffers(static_cast<size_t>(cursor.RecordBufferSize()) * 10);
  cursor.SetToBegin();
  int32_t count = 10;
  EXPECT_EQ(cursor.ReadRecordBlock(count, buffers.data()), KORVEL_EOF);
  EXPECT_EQ(count, 3);
  cursor.SetToBegin();
  count = 2;
  EXPECT_EQ(cursor.ReadRecordBlock(count, buffers.data()), 0);
  EXPECT_EQ(count, 2);
}

TEST_F(EditingTest, BookmarkOfADeletedRecordIsNotFound) {
  TDataCursor& cursor = Open("People");
  AppendIds(cursor, 3);
  RecordBuffer record(cursor);
  ReadNth(cursor, record, 2);
  const std::vector<uint8_t> bookmark = cursor.GetBookmark();
  cursor.DeleteRecord(record.data(), true);
  EXPECT_FALSE(cursor.SetToBookmark(bookmark, false, false));
  EXPECT_TRUE(cursor.SetToBookmark(bookmark, true, false));
}

TEST_F(EditingTest, TwoProcessesModifyDifferentRecords) {
  {
    TDataCursor& cursor = Open("People");
    for (int32_t id = 1; id <= 20; ++id) Append(cursor, id, "n" + std::to_string(id));
  }
  cursors.clear();
  // Each process renames its own half of the records, one record at a time.
  const auto work = [&](int parity) {
    TDataCursor& cursor = Open("People");
    RecordBuffer record(cursor);
    for (int32_t id = 1; id <= 20; ++id) {
      if (id % 2 != parity) continue;
      cursor.SetToBegin();
      while (cursor.GetNextRecord(record.data()) == 0 && record.Int(1) != id) {
      }
      ASSERT_EQ(cursor.GetCurrentRecord(record.data(), true), 0);
      record.SetText(2, "p" + std::to_string(parity) + "-" + std::to_string(id));
      cursor.ModifyRecord(record.data(), true, false);
    }
  };
  const pid_t child = fork();
  if (child == 0) {
    int status = 0;
    try {
      work(1);
    } catch (...) {
      status = 1;
    }
    _exit(status != 0 || ::testing::Test::HasFailure() ? 1 : 0);
  }
  work(0);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  cursors.clear();
  EXPECT_EQ(Consistency("People"), "");
  TDataCursor& cursor = Open("People");
  RecordBuffer record(cursor);
  cursor.SetToBegin();
  int renamed = 0;
  while (cursor.GetNextRecord(record.data()) == 0) {
    renamed += record.Text(2) == "p" + std::to_string(record.Int(1) % 2) + "-" + std::to_string(record.Int(1));
  }
  EXPECT_EQ(renamed, 20);
}

}  // namespace
