// Reading the records of given slots from a table of many reads' worth: a long run of
// following slots the cache lacks is read in one read and copied out without entering
// the cache, a short run comes through the cache as before, and both give the records
// as the file holds them, deleted ones told apart, plain and enciphered; a record the
// cache holds is copied from the cache.

#include <set>
#include <span>
#include <string>
#include <vector>

#include "engine/storage/tests/RecordsFixture.h"

using namespace korvel;
using namespace korvel::test;

namespace {

constexpr int32_t kRunTableRecords = 1500;

class PassingRunsTest : public RecordsTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    TTableCreateParams params = Definition({Field("Id", edtInteger), Field("Name", edtString, 20)},
                                           Index("", {1}, true));
    params.RecordOrderPrimary = false;
    EncipherIf(GetParam(), params, "Secret");
    Create("Runs", params);
    TDataCursor& writer = Open("Runs");
    for (int32_t id = 1; id <= kRunTableRecords; ++id) {
      RecordBuffer record(writer);
      record.SetInt(1, id);
      record.SetText(2, "n" + std::to_string(id));
      writer.AppendRecord(record.data(), false);
    }
    // Deleted slots inside the runs read below (record n lies in slot n).
    for (int32_t slot : kDeleted) DeleteRecord(writer, slot);
    writer.Close();
  }

  // A cursor on the table whose record cache starts empty.
  TDataCursor& ColdCursor() {
    TDataCursor& cursor = Open("Runs");
    cursor.ResetBuffers(false, false);
    return cursor;
  }

  // Reads the first `count` slots (all when 0) of a walk over `slots` and checks every
  // record against what was appended there.
  void ReadAndCheck(TDataCursor& cursor, std::span<const int32_t> slots, size_t count = 0) {
    if (count == 0) count = slots.size();
    const size_t size = cursor.RecordBufferSize();
    std::vector<uint8_t> buffers(count * size);
    std::vector<uint8_t> live(count, 9);
    cursor.ReadRecordsAtSlots(slots, count, buffers.data(), live.data());
    for (size_t i = 0; i < count; ++i) {
      const int32_t slot = slots[i];
      const bool deleted = kDeleted.count(slot) != 0;
      ASSERT_EQ(live[i], deleted ? 0 : 1) << "slot " << slot;
      if (deleted) continue;
      RecordBuffer record(cursor);
      std::memcpy(record.data(), &buffers[i * size], size);
      EXPECT_EQ(record.Int(1), slot) << "slot " << slot;
      EXPECT_EQ(record.Text(2), "n" + std::to_string(slot)) << "slot " << slot;
    }
  }

  static std::vector<int32_t> Following(int32_t first, int32_t count) {
    std::vector<int32_t> slots;
    for (int32_t slot = first; slot < first + count; ++slot) slots.push_back(slot);
    return slots;
  }

  const std::set<int32_t> kDeleted = {120, 121, 700, 1499};
};

TEST_P(PassingRunsTest, LongRunsPassTheCacheButShortRunsComeThroughIt) {
  TDataCursor& probe = ColdCursor();
  const TDataFile& file = DataFileOf(probe);
  const int32_t perRead = file.RecordsPerRead();
  const int32_t least = file.LeastPassingRun();
  ASSERT_GT(kRunTableRecords, 4 * perRead) << "the table must span several reads";
  ASSERT_LT(least, perRead);
  probe.Close();

  struct Case {
    std::string name;
    std::vector<int32_t> slots;
    bool cached;  // whether the asked slots are cached afterwards
  };
  std::vector<int32_t> apart;
  for (int32_t slot = 3; slot <= kRunTableRecords; slot += 97) apart.push_back(slot);
  const std::vector<Case> cases = {
      {"a run longer than two reads, deleted slots inside", Following(100, 2 * perRead + least), false},
      {"a run of the least length", Following(650, least), false},
      {"a run up to the last slot", Following(kRunTableRecords - least - 3, least + 4), false},
      {"a run one short of the least length", Following(650, least - 1), true},
      {"slots apart", apart, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TDataCursor& cursor = ColdCursor();
    ReadAndCheck(cursor, c.slots);
    size_t cached = 0;
    for (int32_t slot : c.slots) cached += DataFileOf(cursor).CachedRecord(slot) != nullptr ? 1 : 0;
    EXPECT_EQ(cached, c.cached ? c.slots.size() : 0u);
    // Read again, from the cache or the file, the records are the same.
    ReadAndCheck(cursor, c.slots);
    cursor.Close();
  }
}

// Slots cached before, inside a long run, are copied from the cache and stay there;
// the rest of the run passes the cache.
TEST_P(PassingRunsTest, CachedSlotsInsideALongRunReadTheSame) {
  TDataCursor& cursor = ColdCursor();
  ReadAndCheck(cursor, std::vector<int32_t>{300, 310});
  TDataFile& file = DataFileOf(cursor);
  ASSERT_NE(file.CachedRecord(300), nullptr);
  ASSERT_NE(file.CachedRecord(310), nullptr);
  const std::vector<int32_t> run = Following(290, file.RecordsPerRead());
  ReadAndCheck(cursor, run);
  EXPECT_NE(file.CachedRecord(300), nullptr);
  EXPECT_NE(file.CachedRecord(310), nullptr);
  EXPECT_EQ(file.CachedRecord(290), nullptr);
  EXPECT_EQ(file.CachedRecord(290 + file.RecordsPerRead() - 1), nullptr);
}

// A walk that reads its slots a batch at a time: the batches after the first go on
// with the run it passed, and pass the cache too, down to the last short one.
TEST_P(PassingRunsTest, AWalkReadInBatchesPassesTheCacheToItsEnd) {
  TDataCursor& cursor = ColdCursor();
  TDataFile& file = DataFileOf(cursor);
  const int32_t least = file.LeastPassingRun();
  const std::vector<int32_t> walk = Following(400, least + 12);
  const std::span<const int32_t> slots(walk);
  ReadAndCheck(cursor, slots, 10);
  ReadAndCheck(cursor, slots.subspan(10), static_cast<size_t>(least));
  ReadAndCheck(cursor, slots.subspan(10 + static_cast<size_t>(least)));
  for (int32_t slot : walk) EXPECT_EQ(file.CachedRecord(slot), nullptr) << "slot " << slot;
}

INSTANTIATE_TEST_SUITE_P(PlainAndEnciphered, PassingRunsTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Enciphered" : "Plain"; });

}  // namespace
