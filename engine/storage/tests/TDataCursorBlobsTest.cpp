// Blobs through a cursor: open, reopen, get, put, truncate and free, posting with the
// record, and the blob identifier counter.

#include <filesystem>
#include <map>

#include "engine/base/EngineRelease.h"
#include "engine/storage/tests/RecordsFixture.h"

using namespace korvel;
using namespace korvel::test;

namespace {

// Field numbers count from 1 in the order SetUp lists the fields, and the index there names Id by
// the same number. Reordering the definition means changing these too.
constexpr int kId = 1, kMemo = 2, kPicture = 3;

// Fixture for the blob tests: one table, Notes, with a unique index on Id and two blob fields. A
// test fills a RecordBuffer with Put, posts it, frees its blobs, then finds the note again with
// FindNote and compares what Read returns.
class BlobsTest : public RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    Create("Notes", Definition({Field("Id", edtInteger), Field("Memo", edtBlob, 0, edsMemo),
                                Field("Picture", edtBlob, 0, edsBinary)},
                               Index("", {1}, true)));
  }

  // Replaces the whole value of a blob field and leaves the blob open, so the caller still has to
  // post the record and free its blobs, or free the blob to drop the change. A failed ASSERT
  // returns from this helper only, not from the test that called it.
  static void Put(TDataCursor& cursor, RecordBuffer& record, int field, const std::string& value) {
    ASSERT_EQ(cursor.OpenBlob(field, record.data(), false, nullptr, false, false, 2), 0);
    // PutBlob overwrites from an offset and does not shorten the blob. Without this truncation,
    // "hi" put over "hello" would leave "hillo". It also makes the field null, and an empty value
    // keeps it so.
    ASSERT_EQ(cursor.TruncateBlob(field, record.data(), false, 0), 0);
    ASSERT_EQ(cursor.PutBlob(field, record.data(), false, static_cast<int32_t>(value.size()),
                             reinterpret_cast<const uint8_t*>(value.data()), 0),
              0);
  }

  // The value of a blob field of the buffer, opened and freed again; "<null>" when null.
  static std::string Read(TDataCursor& cursor, RecordBuffer& record, int field) {
    // The null flag is checked first, so a null field is not opened. A blob that was put as an
    // empty string comes back as "<null>", not as "".
    bool isNull = false;
    cursor.GetFieldData(field, record.data(), isNull, nullptr);
    if (isNull) return "<null>";
    // The size comes from the open, and asking for exactly that many bytes makes GetBlob return 0;
    // asking for more would give KORVEL_ENDOFBLOB. The blob should not already be open here: under
    // release 3.12 a reopen leaves size alone, and it would stay 0.
    int32_t size = 0;
    EXPECT_EQ(cursor.OpenBlob(field, record.data(), false, &size, true, false, 1), 0);
    std::string value(static_cast<size_t>(size), '\0');
    int32_t read = 0;
    EXPECT_EQ(cursor.GetBlob(field, record.data(), false, read, size, reinterpret_cast<uint8_t*>(value.data()), 0), 0);
    EXPECT_EQ(cursor.FreeBlob(field, record.data(), 0, false), 0);
    return value;
  }

  // The order matters: both blobs are put while the record is unposted, AppendRecord stores them
  // with it, and only then are they freed. Freeing them before the post would discard the values.
  void AppendNote(TDataCursor& cursor, int32_t id, const std::string& memo, const std::string& picture) {
    RecordBuffer record(cursor);
    record.SetInt(kId, id);
    Put(cursor, record, kMemo, memo);
    Put(cursor, record, kPicture, picture);
    cursor.AppendRecord(record.data(), false);
    cursor.FreeRecordBlobs(record.data());
  }

  // Scans from the start, since the cursor may stand anywhere. On success the cursor rests on the
  // note, which is the record that GetCurrentRecord, ModifyRecord and DeleteRecord then work on.
  // On failure the buffer's contents mean nothing to the caller.
  bool FindNote(TDataCursor& cursor, RecordBuffer& record, int32_t id) {
    cursor.SetToBegin();
    while (cursor.GetNextRecord(record.data()) == 0) {
      if (record.Int(kId) == id) return true;
    }
    return false;
  }
};

TEST_F(BlobsTest, OpenTwiceIsOneBufferFreedTwice) {
  TDataCursor& cursor = Open("Notes");
  RecordBuffer record(cursor);
  int32_t size = -1;
  ASSERT_EQ(cursor.OpenBlob(kMemo, record.data(), false, &size, false, false, 2), 0);
  EXPECT_EQ(size, 0);
  ASSERT_EQ(cursor.OpenBlob(kMemo, record.data(), false, &size, false, false, 2), 0);
  // The count is of open buffers, not of opens: two opens of one field in one record give 1, and
  // it takes two frees to bring it to 0.
  EXPECT_EQ(cursor.OpenBlobCount(), 1u);
  EXPECT_EQ(cursor.FreeBlob(kMemo, record.data(), 0, false), 0);
  EXPECT_EQ(cursor.GetBlobSize(kMemo, record.data(), false, size), 0);  // still open
  EXPECT_EQ(cursor.FreeBlob(kMemo, record.data(), 0, false), 0);
  EXPECT_EQ(cursor.OpenBlobCount(), 0u);
  EXPECT_EQ(cursor.GetBlobSize(kMemo, record.data(), false, size), KORVEL_INVALIDBLOBHANDLE);
}

// Reopening an open blob: release 3.24 reports its size and takes the new
// free-after-post flag only from an open for writing; release 3.12 leaves the size
// alone and always takes the flag.
TEST_F(BlobsTest, ReopenDiffersByRelease) {
  TDataCursor& cursor = Open("Notes");
  const EngineRelease previous = CurrentRelease();
  for (const EngineRelease release : {EngineRelease::R312, EngineRelease::R324}) {
    SCOPED_TRACE(release == EngineRelease::R324 ? "3.24" : "3.12");
    SetEngineRelease(release);
    RecordBuffer record(cursor);
    ASSERT_EQ(cursor.OpenBlob(kMemo, record.data(), false, nullptr, false, false, 2), 0);
    const uint8_t five[5] = {1, 2, 3, 4, 5};
    ASSERT_EQ(cursor.PutBlob(kMemo, record.data(), false, 5, five, 0), 0);
    // The value -1 is a marker: it survives only if the reopen does not report a size. This second
    // open is for reading and asks for free-after-post, while the first was for writing and did
    // not.
    int32_t size = -1;
    ASSERT_EQ(cursor.OpenBlob(kMemo, record.data(), false, &size, true, false, 1), 0);
    // With false, this closes the blob only if its free-after-post flag is set, so the count
    // afterwards shows whether the reopen changed the flag. Release 3.24 keeps the flag from the
    // first open and the blob stays; release 3.12 takes the new one and the blob goes.
    cursor.FreeAllBlobs(false);
    if (release == EngineRelease::R324) {
      EXPECT_EQ(size, 5);
      EXPECT_EQ(cursor.OpenBlobCount(), 1u);
    } else {
      EXPECT_EQ(size, -1);
      EXPECT_EQ(cursor.OpenBlobCount(), 0u);
    }
    cursor.FreeAllBlobs(true);
  }
  SetEngineRelease(previous);
}

TEST_F(BlobsTest, FieldAndHandleChecks) {
  TDataCursor& cursor = Open("Notes");
  RecordBuffer record(cursor);
  int32_t size = 0;
  EXPECT_EQ(cursor.OpenBlob(kId, record.data(), false, &size, false, false, 2), KORVEL_NOTABLOB);
  EXPECT_EQ(cursor.GetBlobSize(kId, record.data(), false, size), KORVEL_NOTABLOB);
  EXPECT_EQ(cursor.GetBlobSize(kMemo, record.data(), false, size), KORVEL_INVALIDBLOBHANDLE);
  // Skips the field's one-byte null flag and overwrites the four bytes after it, which refer to
  // the blob. An open has to refuse a reference that leads to no blob.
  PutI32(record.data() + cursor.GetFieldDesc(kMemo).Offset + 1, -77);
  EXPECT_EQ(cursor.OpenBlob(kMemo, record.data(), false, &size, false, false, 2), KORVEL_INVALIDBLOBOFFSET);
}

TEST_F(BlobsTest, PutPastTheEndAndGetAtTheEnd) {
  TDataCursor& cursor = Open("Notes");
  RecordBuffer record(cursor);
  ASSERT_EQ(cursor.OpenBlob(kMemo, record.data(), false, nullptr, false, false, 2), 0);
  const uint8_t ten[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  // Writing 10 bytes at offset 100 of an empty blob extends it to 110, with the values 1 to 10 in
  // bytes 100 to 109. The put also clears the field's null flag.
  ASSERT_EQ(cursor.PutBlob(kMemo, record.data(), false, 10, ten, 100), 0);
  int32_t size = 0;
  ASSERT_EQ(cursor.GetBlobSize(kMemo, record.data(), false, size), 0);
  EXPECT_EQ(size, 110);
  bool isNull = true;
  cursor.GetFieldData(kMemo, record.data(), isNull, nullptr);
  EXPECT_FALSE(isNull);

  struct Case {
    int32_t offset;
    int32_t expectedRead;
    uint8_t firstByte;
  };
  // Each read asks for 10 bytes but fewer remain, so each returns KORVEL_ENDOFBLOB and still
  // delivers what there is. With size 110, offset 106 gives four bytes starting with 7, offset 109
  // gives the single byte 10, and offset 110 gives none and leaves the output zero.
  for (const Case& c : {Case{size - 4, 4, 7}, Case{size - 1, 1, 10}, Case{size, 0, 0}}) {
    SCOPED_TRACE(c.offset);
    uint8_t out[10] = {};
    int32_t read = -1;
    EXPECT_EQ(cursor.GetBlob(kMemo, record.data(), false, read, 10, out, c.offset), KORVEL_ENDOFBLOB);
    EXPECT_EQ(read, c.expectedRead);
    EXPECT_EQ(out[0], c.firstByte);
  }
  // An end past the largest blob size is refused, not wrapped around.
  EXPECT_EQ(cursor.PutBlob(kMemo, record.data(), false, 10, ten, 2147483640), KORVEL_INVALIDBLOBOFFSET);
  // That put would have ended at 2147483650, three past the largest 32-bit signed value. A refused
  // put must also leave the blob as it was, so the size is still 110.
  ASSERT_EQ(cursor.GetBlobSize(kMemo, record.data(), false, size), 0);
  EXPECT_EQ(size, 110);
  // Truncating to zero length makes the field null again, so an empty blob and a null one are the
  // same thing to a reader.
  ASSERT_EQ(cursor.TruncateBlob(kMemo, record.data(), false, 0), 0);
  cursor.GetFieldData(kMemo, record.data(), isNull, nullptr);
  EXPECT_TRUE(isNull);
}

TEST_F(BlobsTest, FreeBeforePostRestoresTheStoredChain) {
  TDataCursor& cursor = Open("Notes");
  AppendNote(cursor, 1, "hello", "");
  RecordBuffer record(cursor);
  ASSERT_TRUE(FindNote(cursor, record, 1));
  // The whole buffer is kept because Put changes the field's reference to its blob as well as the
  // blob. Freeing without a post must bring every byte back, after which the stored "hello" can be
  // opened through the same buffer.
  const std::vector<uint8_t> before = record.bytes;
  Put(cursor, record, kMemo, "changed");
  EXPECT_EQ(cursor.FreeBlob(kMemo, record.data(), 0, false), 0);
  EXPECT_EQ(record.bytes, before);
  EXPECT_EQ(Read(cursor, record, kMemo), "hello");
}

TEST_F(BlobsTest, PostedBufferOpensItsBlobAgain) {
  TDataCursor& cursor = Open("Notes");
  RecordBuffer record(cursor);
  record.SetInt(kId, 1);
  Put(cursor, record, kMemo, "first");
  cursor.AppendRecord(record.data(), false);
  cursor.FreeRecordBlobs(record.data());
  // The buffer is not fetched again after the append. Posting and freeing must leave in it a
  // reference to the stored blob, not to the closed buffer.
  EXPECT_EQ(Read(cursor, record, kMemo), "first");
}

TEST_F(BlobsTest, AtMost128OpenBlobs) {
  TDataCursor& cursor = Open("Notes");
  // Each open blob needs a record buffer of its own, since a second open on the same buffer would
  // only reuse the first. The pointers keep every buffer at its address while the vector grows.
  std::vector<std::unique_ptr<RecordBuffer>> records;
  for (int i = 0; i < 128; ++i) {
    records.push_back(std::make_unique<RecordBuffer>(cursor));
    ASSERT_EQ(cursor.OpenBlob(kMemo, records.back()->data(), false, nullptr, false, false, 2), 0);
  }
  RecordBuffer extra(cursor);
  EXPECT_EQ(cursor.OpenBlob(kMemo, extra.data(), false, nullptr, false, false, 2), KORVEL_OPENBLOBLIMIT);
  // Freeing any one of the 128 makes room, and the open that was just refused then succeeds.
  EXPECT_EQ(cursor.FreeBlob(kMemo, records.front()->data(), 0, false), 0);
  EXPECT_EQ(cursor.OpenBlob(kMemo, extra.data(), false, nullptr, false, false, 2), 0);
}

TEST_F(BlobsTest, ValuesSurviveAppendModifyDeleteAndReopen) {
  const std::string longMemo(3000, 'm');
  std::string picture(700, '\0');
  // Since 7 and 256 share no factor, the first 256 bytes already take every byte value, zero
  // included. A read that stopped at a zero byte or altered binary data would show.
  for (size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<char>(i * 7);
  {
    TDataCursor& cursor = Open("Notes");
    AppendNote(cursor, 1, "short", picture);
    AppendNote(cursor, 2, longMemo, "");
    AppendNote(cursor, 3, "third", "pic3");
    RecordBuffer record(cursor);
    ASSERT_TRUE(FindNote(cursor, record, 1));
    ASSERT_EQ(cursor.GetCurrentRecord(record.data(), true), 0);
    Put(cursor, record, kMemo, longMemo + "!");
    cursor.ModifyRecord(record.data(), true, false);
    cursor.FreeRecordBlobs(record.data());
    ASSERT_TRUE(FindNote(cursor, record, 3));
    cursor.DeleteRecord(record.data(), false);
    // Every blob opened for the appends and the change has been released by now, and the delete
    // leaves none open either.
    EXPECT_EQ(cursor.OpenBlobCount(), 0u);
  }
  // Destroys the cursors so that what follows reads the table through a fresh open. The first
  // cursor is a reference into this collection, hence the inner block that ends its use before
  // this line.
  cursors.clear();
  EXPECT_EQ(Consistency("Notes"), "");
  TDataCursor& cursor = Open("Notes");
  RecordBuffer record(cursor);
  ASSERT_TRUE(FindNote(cursor, record, 1));
  EXPECT_EQ(Read(cursor, record, kMemo), longMemo + "!");
  EXPECT_EQ(Read(cursor, record, kPicture), picture);
  ASSERT_TRUE(FindNote(cursor, record, 2));
  EXPECT_EQ(Read(cursor, record, kMemo), longMemo);
  EXPECT_EQ(Read(cursor, record, kPicture), "<null>");
  EXPECT_FALSE(FindNote(cursor, record, 3));
  // The deleted record's chains went back to the free list and are used again.
  auto& blobs = dynamic_cast<TOpenTableBlobFile&>(cursor.Table()->BlobFile()).File();
  EXPECT_NE(blobs.FreeBlockHead(), 0);
}

// A record deleted while the cursor has its memo open and changed (an edit under the
// optimistic protocol) takes that blob with it: nothing refers to the freed blocks, so
// a later post cannot write into the blob that takes them next.
TEST_F(BlobsTest, DeleteFreesTheRecordsOpenBlobs) {
  session->SetLockProtocol(1);
  TDataCursor& cursor = Open("Notes");
  AppendNote(cursor, 1, "first", "");
  AppendNote(cursor, 2, "second", "");
  RecordBuffer edit(cursor);
  ASSERT_TRUE(FindNote(cursor, edit, 1));
  // Put changes the memo field inside edit, so the delete below is given a copy of the record as
  // it was read.
  const std::vector<uint8_t> asRead = edit.bytes;
  Put(cursor, edit, kMemo, "changed");
  cursor.DeleteRecord(asRead.data(), false);
  EXPECT_EQ(cursor.OpenBlobCount(), 0u);
  const uint8_t more[4] = {'m', 'o', 'r', 'e'};
  // The buffer still carries the reference it had while the blob was open, but the delete has
  // closed that blob, so a put through it is refused.
  EXPECT_EQ(cursor.PutBlob(kMemo, edit.data(), false, 4, more, 0), KORVEL_INVALIDBLOBHANDLE);

  // Note 3 is free to take the blocks that note 1 gave up. The change to note 2 that follows is
  // then a later post on the same cursor: had the deleted note's memo stayed open, this is where
  // it could damage note 3.
  AppendNote(cursor, 3, "third", "");
  RecordBuffer other(cursor);
  ASSERT_TRUE(FindNote(cursor, other, 2));
  ASSERT_EQ(cursor.GetCurrentRecord(other.data(), true), 0);
  other.SetInt(kId, 4);
  cursor.ModifyRecord(other.data(), true, false);
  RecordBuffer third(cursor);
  ASSERT_TRUE(FindNote(cursor, third, 3));
  EXPECT_EQ(Read(cursor, third, kMemo), "third");
  ASSERT_TRUE(FindNote(cursor, other, 4));
  EXPECT_EQ(Read(cursor, other, kMemo), "second");
  EXPECT_EQ(Consistency("Notes"), "");
}

TEST_F(BlobsTest, BlobIdentifiersAdvanceApartFromRecordIdentifiers) {
  TDataCursor& cursor = Open("Notes");
  // Three records without blobs move the record counter to 3 and leave the blob counter at 0. The
  // fourth note therefore gets record identifier 4 but blob identifiers 1 and 2, which a shared
  // counter could not produce.
  for (int32_t id = 1; id <= 3; ++id) {
    RecordBuffer record(cursor);
    record.SetInt(kId, id);
    cursor.AppendRecord(record.data(), false);
  }
  AppendNote(cursor, 4, "memo", "picture");
  RecordBuffer record(cursor);
  ASSERT_TRUE(FindNote(cursor, record, 4));
  // The record identifier is the 32-bit value at offset 5 of the record buffer.
  EXPECT_EQ(GetU32(record.data() + 5), 4u);
  const uint32_t memoId = cursor.StoredBlobIdentifier(cursor.GetFieldDesc(kMemo), record.data());
  const uint32_t pictureId = cursor.StoredBlobIdentifier(cursor.GetFieldDesc(kPicture), record.data());
  EXPECT_EQ(memoId, 1u);
  EXPECT_EQ(pictureId, 2u);
  EXPECT_EQ(DataFileOf(cursor).Header().LastBlobId, 2u);
  EXPECT_EQ(DataFileOf(cursor).LastAutoInc(), 4u);
}

TEST_F(BlobsTest, CloneGivesIndependentBlobs) {
  TDataCursor& cursor = Open("Notes");
  AppendNote(cursor, 1, "original", "");
  // Moves the cursor onto the table's only note without copying it out, because CloneCurrentRecord
  // works on the current record.
  ASSERT_EQ(cursor.GetNextRecord(nullptr), 0);
  RecordBuffer copy(cursor);
  ASSERT_EQ(cursor.CloneCurrentRecord(copy.data()), 0);
  // The index on Id is unique, so the copy needs another id before it can be appended.
  copy.SetInt(kId, 2);
  cursor.AppendRecord(copy.data(), false);
  cursor.FreeRecordBlobs(copy.data());
  RecordBuffer record(cursor);
  ASSERT_TRUE(FindNote(cursor, record, 2));
  EXPECT_EQ(Read(cursor, record, kMemo), "original");
  RecordBuffer first(cursor);
  ASSERT_TRUE(FindNote(cursor, first, 1));
  // Equal text is not enough: the two records must refer to different stored chains. If they
  // shared one, changing or deleting either note would affect the other's memo.
  EXPECT_NE(GetI32(first.data() + cursor.GetFieldDesc(kMemo).Offset + 1),
            GetI32(record.data() + cursor.GetFieldDesc(kMemo).Offset + 1));
}

// An exclusive cursor inside the directory's transaction: records, keys and memo
// blocks stay in the caches until the transaction ends, so a rollback leaves the
// files exactly as they were and a commit writes everything at once.
class ExclusiveTransactionTest : public BlobsTest {
 protected:
  static constexpr int32_t kAppended = 5;

  // Every file of the folder by name, with its bytes.
  std::map<std::string, std::string> Files() const {
    // Keyed by name, so two snapshots compare equal whatever order the directory lists its files
    // in, and a file that appeared or vanished counts as a difference too.
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
      const std::string name = entry.path().filename().string();
      files[name] = folder.ReadText(name);
    }
    return files;
  }

  // Both length and letter depend on the id, so memos that were swapped, cut short or mixed show
  // up: note 1 has 937 times 'b', note 7 has 1159 times 'h'.
  static std::string MemoOf(int32_t id) { return std::string(900 + 37 * id, static_cast<char>('a' + id)); }

  // Notes 1 and 2, written before the transaction.
  void WriteStartingNotes() {
    TDataCursor& cursor = Open("Notes", true);
    AppendNote(cursor, 1, MemoOf(1), "one");
    AppendNote(cursor, 2, MemoOf(2), "two");
    // Closes the exclusive cursor, so the notes are on file and the table can be opened again for
    // the transaction.
    cursors.clear();
  }

  // Appends notes 3 to 7, changes the memo of note 1 and deletes note 2.
  void EditInsideTheTransaction(TDataCursor& cursor) {
    // The ids run from 3 to 7. The searches below then have to work through the transaction's own
    // unwritten records.
    for (int32_t id = 3; id < 3 + kAppended; ++id) AppendNote(cursor, id, MemoOf(id), "new");
    RecordBuffer record(cursor);
    ASSERT_TRUE(FindNote(cursor, record, 1));
    ASSERT_EQ(cursor.GetCurrentRecord(record.data(), true), 0);
    Put(cursor, record, kMemo, MemoOf(1) + "+changed");
    cursor.ModifyRecord(record.data(), true, false);
    cursor.FreeRecordBlobs(record.data());
    ASSERT_TRUE(FindNote(cursor, record, 2));
    cursor.DeleteRecord(record.data(), false);
  }

  // Notes 1 and 2 on file, then the edits through an exclusive cursor inside a
  // transaction, which must not reach the files; the files as they were before it.
  std::map<std::string, std::string> EditNotesInATransaction() {
    WriteStartingNotes();
    TDataCursor& cursor = Open("Notes", true);
    // Taken after the open and before the transaction starts, so anything the open itself does to
    // the files is not mistaken for an early write.
    std::map<std::string, std::string> before = Files();
    directory->StartTransaction(false);
    EditInsideTheTransaction(cursor);
    EXPECT_TRUE(Files() == before) << "written before the transaction ended";
    // Returns with the transaction still running and the cursor open; the caller has to end it
    // with Rollback or Commit.
    return before;
  }

  // The memo of each note id the reopened table holds.
  std::map<int32_t, std::string> NotesOnFile() {
    // Closing the cursor that made the edits comes first, so the notes are read through a new open
    // and not from what that cursor held. Call this only after the transaction has ended.
    cursors.clear();
    std::map<int32_t, std::string> notes;
    TDataCursor& cursor = Open("Notes", true);
    RecordBuffer record(cursor);
    cursor.SetToBegin();
    while (cursor.GetNextRecord(record.data()) == 0) notes[record.Int(kId)] = Read(cursor, record, kMemo);
    cursors.clear();
    return notes;
  }
};

TEST_F(ExclusiveTransactionTest, RollbackLeavesTheFilesAsTheyWere) {
  const std::map<std::string, std::string> before = EditNotesInATransaction();
  directory->Rollback(false);
  // Checked while the editing cursor is still open, so it is the rollback itself that must leave
  // the files alone, before any closing or reopening.
  EXPECT_TRUE(Files() == before) << "the rollback left changes in the files";

  const std::map<int32_t, std::string> expected = {{1, MemoOf(1)}, {2, MemoOf(2)}};
  EXPECT_EQ(NotesOnFile(), expected);
  EXPECT_EQ(Consistency("Notes"), "");
}

TEST_F(ExclusiveTransactionTest, CommitWritesEverythingAFreshOpenReads) {
  const std::map<std::string, std::string> before = EditNotesInATransaction();
  directory->Commit(true, false, false);
  // The cursor has not been closed yet, so the difference must come from the commit, not from
  // writes made on closing.
  EXPECT_FALSE(Files() == before);

  // Note 2 is absent because the transaction deleted it. Note 1 carries its changed memo, and
  // notes 3 to 7 are the appended ones.
  std::map<int32_t, std::string> expected = {{1, MemoOf(1) + "+changed"}};
  for (int32_t id = 3; id < 3 + kAppended; ++id) expected[id] = MemoOf(id);
  EXPECT_EQ(NotesOnFile(), expected);
  EXPECT_EQ(Consistency("Notes"), "");
}

}  // namespace
