// A table held alone (an exclusive cursor) reads its records, index pages and memo
// blocks from read-only views of its files; a shared table reads them by positioned
// reads. Both give the same records, plain and enciphered, and a data file cut below
// what its header claims gives the same damage error in both, never a signal.

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "engine/storage/tests/RecordsFixture.h"

using namespace korvel;
using namespace korvel::test;

namespace {

struct TReadRecord {
  int32_t Id;
  std::string Name;
  std::string Memo;
  bool operator==(const TReadRecord&) const = default;
};

class MappedReadsTest : public RecordsTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    // A small record cache, so that reads go to the files again and again.
    session->RecordBufferBytes = 2048;
    session->BlobBufferBytes = 4096;
  }

  TTableCreateParams People() {
    TTableCreateParams params =
        Definition({Field("Id", edtInteger), Field("Name", edtString, 20), Field("Memo", edtBlob, 0, edsMemo)},
                   Index("", {1}, true), {Index("ByName", {2}, false)});
    params.RecordOrderPrimary = false;
    EncipherIf(GetParam(), params, "Secret");
    return params;
  }

  // Random appends, changes and deletes through a cursor of the given mode.
  void Change(bool exclusive, std::mt19937& random, int32_t& nextId, int operations) {
    TDataCursor cursor(*directory);
    cursor.SetTableName("People");
    cursor.SetExclusive(exclusive);
    cursor.Open();
    for (int i = 0; i < operations; ++i) {
      RecordBuffer record(cursor);
      const int choice = static_cast<int>(random() % 4);
      if (choice != 0 && cursor.GetRecordCount() > 0) {
        cursor.SetToBegin();
        const int skip = static_cast<int>(random() % static_cast<uint32_t>(cursor.GetRecordCount()));
        for (int s = 0; s <= skip; ++s) ASSERT_EQ(cursor.GetNextRecord(record.data()), 0);
        if (choice == 1) {
          cursor.DeleteRecord(record.data(), false);
          continue;
        }
        cursor.GetCurrentRecord(record.data(), true);
        record.SetText(2, "m" + std::to_string(random() % 1000));
        cursor.ModifyRecord(record.data(), true, false);
        continue;
      }
      record.SetInt(1, nextId);
      record.SetText(2, "n" + std::to_string(random() % 1000));
      record.PutMemo(3, std::string(50 + random() % 3000, static_cast<char>('a' + nextId % 26)));
      cursor.AppendRecord(record.data(), false);
      cursor.FreeRecordBlobs(record.data());
      ++nextId;
    }
  }

  // Every record in the order of the name index, with its memo.
  std::vector<TReadRecord> ReadAll(bool exclusive) {
    TDataCursor cursor(*directory);
    cursor.SetTableName("People");
    cursor.SetExclusive(exclusive);
    cursor.Open();
    cursor.SetIndexNumber(1);
    std::vector<TReadRecord> records;
    RecordBuffer record(cursor);
    cursor.SetToBegin();
    while (cursor.GetNextRecord(record.data()) == 0) {
      int32_t size = 0;
      EXPECT_EQ(cursor.OpenBlob(3, record.data(), false, &size, true, false, 1), 0);
      std::string memo(static_cast<size_t>(size), '\0');
      int32_t read = 0;
      if (size > 0) {
        EXPECT_EQ(cursor.GetBlob(3, record.data(), false, read, size, reinterpret_cast<uint8_t*>(memo.data()), 0), 0);
      }
      cursor.FreeBlob(3, record.data(), 0, false);
      records.push_back({record.Int(1), record.Text(2), memo});
    }
    return records;
  }
};

}  // namespace

// Rounds of changes, alternately through an exclusive and a shared cursor; after each
// the table read alone (from the views) and shared (by positioned reads) is the same.
TEST_P(MappedReadsTest, HeldAloneAndSharedReadTheSameRecords) {
  Create("People", People());
  std::mt19937 random(GetParam() ? 7 : 3);
  int32_t nextId = 1;
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    Change(round % 2 == 0, random, nextId, 60);
    const std::vector<TReadRecord> alone = ReadAll(true);
    const std::vector<TReadRecord> shared = ReadAll(false);
    EXPECT_FALSE(alone.empty());
    EXPECT_EQ(alone, shared);
  }
  EXPECT_EQ(Consistency("People"), "");
}

// The data file cut in the middle of its records: opening the table held alone gives
// the damaged-header error, as it does shared; nothing reads beyond the file.
TEST_P(MappedReadsTest, ADataFileCutShortGivesTheDamageErrorHeldAlone) {
  Create("People", People());
  std::mt19937 random(11);
  int32_t nextId = 1;
  Change(true, random, nextId, 80);
  const std::string data = folder.Linux("People.DAT");
  std::filesystem::resize_file(data, std::filesystem::file_size(data) - 200);
  for (bool exclusive : {true, false}) {
    SCOPED_TRACE(exclusive ? "held alone" : "shared");
    EXPECT_EQ(RaisedCode([&] { ReadAll(exclusive); }), KORVEL_HEADERCORRUPT);
  }
}

INSTANTIATE_TEST_SUITE_P(PlainAndEnciphered, MappedReadsTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Enciphered" : "Plain"; });
