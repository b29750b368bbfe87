// A record that a shared cursor reads from the file, not from the table's cache, is read
// under the table's reader locks after a check of the headers for another program's
// changes; where the system takes batches of reads the headers and the record come in
// one request. Either way the cursor must see what the other program changed and read
// the same records.

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/base/OSCalls.h"
#include "engine/base/ReadPieces.h"
#include "engine/storage/tests/AnotherProgram.h"
#include "engine/storage/tests/RecordsFixture.h"

using namespace korvel;
using namespace korvel::test;

namespace {

class CheckedReadsTest : public RecordsTest {
 protected:
  static constexpr int kId = 1, kName = 2, kMemo = 3;

  void TearDown() override {
    UseReadBatches(true);
    RecordsTest::TearDown();
  }

  // Notes 1 to 6 (name "n<id>", memo "m<id>"), closed again: the next cursor opens the
  // table with nothing cached. No two notes of neighbouring ids lie in neighbouring
  // slots, so that a read of one note reads no other along.
  void MakeNotes(const std::string& table) {
    Create(table, Definition({Field("Id", edtInteger), Field("Name", edtString, 10), Field("Memo", edtBlob, 0, edsMemo)},
                             Index("", {1}, true)));
    TDataCursor& writer = Open(table);
    for (int32_t id : {1, 4, 2, 5, 3, 6}) {
      RecordBuffer record(writer);
      record.SetInt(kId, id);
      record.SetText(kName, "n" + std::to_string(id));
      PutMemo(writer, record, "m" + std::to_string(id));
      writer.AppendRecord(record.data(), false);
      writer.FreeRecordBlobs(record.data());
    }
    writer.Close();
  }

  static void PutMemo(TDataCursor& cursor, RecordBuffer& record, const std::string& memo) {
    const bool put = cursor.OpenBlob(kMemo, record.data(), false, nullptr, false, false, 2) == 0 &&
                     cursor.TruncateBlob(kMemo, record.data(), false, 0) == 0 &&
                     cursor.PutBlob(kMemo, record.data(), false, static_cast<int32_t>(memo.size()),
                                    reinterpret_cast<const uint8_t*>(memo.data()), 0) == 0;
    if (!put) throw std::runtime_error("memo not written");
  }

  static std::string MemoOf(TDataCursor& cursor, RecordBuffer& record) {
    int32_t size = 0;
    if (cursor.OpenBlob(kMemo, record.data(), false, &size, true, false, 1) != 0) return "<unreadable>";
    std::string value(static_cast<size_t>(size), '\0');
    int32_t read = 0;
    cursor.GetBlob(kMemo, record.data(), false, read, size, reinterpret_cast<uint8_t*>(value.data()), 0);
    cursor.FreeBlob(kMemo, record.data(), 0, false);
    return value;
  }

  // What the cursor shows with a filter on one id switched on, as a program narrows a
  // table to one record: its name, and its memo when `withMemo`; "" when none shows.
  static std::string Shown(TDataCursor& cursor, int32_t id, bool withMemo) {
    TFilterOptions options;
    options.UseEstimates = true;
    options.CountKeys = true;
    TFilter* filter = cursor.AddFilter("Id=" + std::to_string(id), options);
    cursor.ActivateFilter(filter);
    cursor.SetToBegin();
    RecordBuffer record(cursor);
    std::string shown;
    if (cursor.GetNextRecord(record.data()) == 0) {
      shown = record.Text(kName);
      if (withMemo) shown += "/" + MemoOf(cursor, record);
    }
    cursor.DropFilter(filter);
    return shown;
  }

  // Changes the note with this id in a child process that opens the folder as a
  // program of its own would, and waits for it.
  void ChangeInAnotherProgram(const std::string& table, int32_t id, const std::function<void(TDataCursor&, RecordBuffer&)>& edit) {
    ASSERT_TRUE(RunAnotherProgram(folder.Win(""), [&](TDataDirectory& dir) {
      TDataCursor writer(dir);
      writer.SetTableName(table);
      writer.Open();
      RecordBuffer record(writer);
      writer.SetToBegin();
      while (writer.GetNextRecord(record.data()) == 0 && record.Int(kId) != id) {
      }
      if (record.Int(kId) != id || writer.GetCurrentRecord(record.data(), true) != 0) throw std::runtime_error("no note");
      edit(writer, record);
      writer.ModifyRecord(record.data(), true, false);
      writer.FreeRecordBlobs(record.data());
      writer.Close();
    }));
  }
};

// Another program changes a note the cursor has cached; the cursor's next read of a
// note it has not cached finds the change (whichever of the files it touched) and drops
// what it cached, so the changed note shows as changed. With and without the system's
// batches of reads.
TEST_F(CheckedReadsTest, AReadOfAnUncachedRecordSeesAnotherProgramsChange) {
  struct Case {
    const char* name;
    int32_t cached;
    std::function<void(TDataCursor&, RecordBuffer&)> edit;
    int32_t shownId;  // the id the changed note has afterwards
    const char* after;
  };
  const std::vector<Case> cases = {
      {"a name (the data file)", 1, [](TDataCursor&, RecordBuffer& r) { r.SetText(kName, "x1"); }, 1, "x1/m1"},
      {"a key (the index and the data file)", 3, [](TDataCursor&, RecordBuffer& r) { r.SetInt(kId, 30); }, 30,
       "n3/m3"},
      {"a memo (the blob and the data file)", 5, [](TDataCursor& c, RecordBuffer& r) { PutMemo(c, r, "y5"); }, 5,
       "n5/y5"},
  };
  for (bool batches : {true, false}) {
    SCOPED_TRACE(batches ? "batches" : "piece by piece");
    UseReadBatches(batches);
    const std::string table = batches ? "Batched" : "Plain";
    MakeNotes(table);
    TDataCursor& reader = Open(table);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      const std::string number = std::to_string(c.cached);
      EXPECT_EQ(Shown(reader, c.cached, true), "n" + number + "/m" + number);
      ChangeInAnotherProgram(table, c.cached, c.edit);
      // The note after the cached one has not been read yet.
      EXPECT_EQ(Shown(reader, c.cached + 1, false), "n" + std::to_string(c.cached + 1));
      if (c.shownId != c.cached) {
        EXPECT_EQ(Shown(reader, c.cached, true), "");
      }
      EXPECT_EQ(Shown(reader, c.shownId, true), c.after);
    }
    reader.Close();
  }
}

// Where the system takes batches, a read of an uncached record under the reader locks
// reads the headers and the record in one request; with the batches refused it reads
// them one by one and shows the same record.
TEST_F(CheckedReadsTest, AnUncachedRecordsHeadersAndBytesComeInOneRequest) {
  MakeNotes("Notes");
  TDataCursor& reader = Open("Notes");
  EXPECT_EQ(Shown(reader, 1, false), "n1");
  const auto callsOf = [&](int32_t id, bool batches) {
    UseReadBatches(batches);
    const uint64_t before = FileSystemCallsMade();
    EXPECT_EQ(Shown(reader, id, false), "n" + std::to_string(id));
    return FileSystemCallsMade() - before;
  };
  const uint64_t plain = callsOf(2, false);
  const uint64_t batched = callsOf(3, true);
  // Whether the system takes batches here: two pieces of one file in one call.
  std::vector<uint8_t> probe(20);
  TReadPiece two[] = {{0, probe.data(), 10, -1}, {100, probe.data() + 10, 10, -1}};
  const uint64_t before = FileSystemCallsMade();
  DataFileOf(reader).ReadPieces(two);
  if (FileSystemCallsMade() - before != 1) GTEST_SKIP() << "the system reads no batches here";
  // Three header reads and the record's, one request.
  EXPECT_EQ(batched + 3, plain);
  reader.Close();
}

}  // namespace
