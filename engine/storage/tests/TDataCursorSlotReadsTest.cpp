// Reading the records of given slots without moving the cursor: the records of the
// asked-for slots reach their buffers, deleted ones are told apart, cached ones are
// copied as they are, and a read of the file takes the records after a slot along only
// when the walk goes on to them.

#include <set>

#include "engine/storage/tests/CursorFixture.h"

using namespace korvel;
using namespace korvel::test;

namespace {

constexpr int32_t kRecords = 40;

class CursorSlotReadsTest : public CursorTest {
 protected:
  void SetUp() override {
    CursorTest::SetUp();
    MakeTable("P", PeopleDefinition());
    TDataCursor& writer = OpenCursor("P");
    for (int32_t n = 1; n <= kRecords; ++n) AppendNumbered(writer, n * 10);
    DeleteRecord(writer, 12);
    writer.Close();
  }

  // A cursor on the table whose record cache starts empty.
  TDataCursor& ColdCursor() {
    TDataCursor& cursor = OpenCursor("P");
    cursor.ResetBuffers(false, false);
    return cursor;
  }

  static int32_t NumberIn(const uint8_t* record) {
    int32_t number = 0;
    std::memcpy(&number, record + 9 + kNameSize + 3, 4);
    return number;
  }

  static std::set<int32_t> CachedSlots(TDataCursor& cursor) {
    std::set<int32_t> slots;
    for (int32_t slot = 1; slot <= kRecords; ++slot) {
      if (DataFileOf(cursor).CachedRecord(slot) != nullptr) slots.insert(slot);
    }
    return slots;
  }
};

// The table is short enough for one read to reach its end: a read for a slot whose
// next slot in the walk follows on from it takes every later record along.
TEST_F(CursorSlotReadsTest, ReadsTheAskedSlotsAndTakesAlongTheRecordsAfterThemWhenTheWalkGoesOn) {
  struct Case {
    std::string name;
    std::vector<int32_t> slots;
    size_t count;
    std::set<int32_t> cached;  // after the read, from a cold cache
  };
  auto from = [](int32_t first) {
    std::set<int32_t> slots;
    for (int32_t slot = first; slot <= kRecords; ++slot) slots.insert(slot);
    return slots;
  };
  const std::vector<Case> cases = {
      {"a run of slots", {1, 2, 3, 10, 11}, 5, from(1)},
      {"slots apart", {4, 20, 33}, 3, {4, 20, 33}},
      {"the walk's next slot, not asked for, follows on", {5, 6}, 1, from(5)},
      {"the walk's next slot apart", {5, 9}, 1, {5}},
      {"up to the last slot", {38, 39, 40}, 3, {38, 39, 40}},
      {"a deleted slot within the run", {11, 12, 13}, 3, from(11)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TDataCursor& cursor = ColdCursor();
    ASSERT_TRUE(CachedSlots(cursor).empty());
    std::vector<uint8_t> buffers(c.count * cursor.RecordBufferSize());
    std::vector<uint8_t> live(c.count, 9);
    cursor.ReadRecordsAtSlots(c.slots, c.count, buffers.data(), live.data());
    for (size_t i = 0; i < c.count; ++i) {
      const int32_t slot = c.slots[i];
      EXPECT_EQ(live[i], slot == 12 ? 0 : 1) << "slot " << slot;
      if (slot != 12) {
        EXPECT_EQ(NumberIn(&buffers[i * cursor.RecordBufferSize()]), slot * 10) << "slot " << slot;
      }
    }
    EXPECT_EQ(CachedSlots(cursor), c.cached);
    cursor.Close();
  }
}

// A read over slots of which some are cached already gives what a cold read gives.
TEST_F(CursorSlotReadsTest, CachedSlotsAmongUncachedOnesReadTheSame) {
  TDataCursor& cursor = ColdCursor();
  const std::vector<int32_t> first = {6, 7};
  std::vector<uint8_t> buffers(8 * cursor.RecordBufferSize());
  std::vector<uint8_t> live(8);
  cursor.ReadRecordsAtSlots(first, first.size(), buffers.data(), live.data());
  const std::vector<int32_t> slots = {4, 5, 6, 7, 8, 9, 30, 31};
  cursor.ReadRecordsAtSlots(slots, slots.size(), buffers.data(), live.data());
  for (size_t i = 0; i < slots.size(); ++i) {
    EXPECT_EQ(live[i], 1);
    EXPECT_EQ(NumberIn(&buffers[i * cursor.RecordBufferSize()]), slots[i] * 10) << "slot " << slots[i];
  }
}

TEST_F(CursorSlotReadsTest, ASlotPastTheEndIsIndexDamage) {
  TDataCursor& cursor = ColdCursor();
  const std::vector<int32_t> slots = {kRecords, kRecords + 1};
  std::vector<uint8_t> buffers(2 * cursor.RecordBufferSize());
  std::vector<uint8_t> live(2);
  EXPECT_EQ(RaisedCode([&] { cursor.ReadRecordsAtSlots(slots, 2, buffers.data(), live.data()); }),
            KORVEL_INDEXCORRUPT);
}

}  // namespace
