#include <gtest/gtest.h>

#include <cstring>

#include "engine/base/EKORVELEngineError.h"
#include "engine/base/EngineErrors.h"
#include "engine/storage/TDataFile.h"
#include "engine/storage/tests/DataFileFixture.h"
#include "engine/storage/tests/WriteRecorder.h"

using namespace korvel;
using namespace korvel::testing;

namespace {

// A table of one string field (record size 9 + 1 + 11 = 21) with `count` records whose
// text is "R<slot>", written and closed; tests reopen it with a cold cache.
class RecordCacheTest : public ::testing::Test {
 protected:
  static constexpr uint16_t kRecordSize = 21;

  void SetUp() override {
    TFieldDescriptor name;
    name.FieldNo = 1;
    name.Name = "NAME";
    name.FieldType = edtString;
    name.Size = 10;
    name.PhysicalSize = 11;
    name.Offset = 9;
    TDataFile file(&table);
    file.Path = path;
    file.CreateTable(0, 0, 0, 0, false, "", "", {name}, 0);
    file.WriteDescriptors();
    for (int i = 0; i < kCount; ++i) {
      TRecord* r = file.NewSlot(nullptr);
      SetText(r, "R" + std::to_string(r->Slot));
      file.ReleaseRecord(r);
    }
    file.FlushRecords();
    file.WriteHeader(false);
  }

  void OpenCold(TDataFile& file) {
    file.Path = path;
    file.Open();
  }
  static void SetText(TRecord* r, const std::string& text) {
    r->Data[9] = 1;
    std::memset(&r->Data[10], 0, 11);
    std::memcpy(&r->Data[10], text.data(), text.size());
    r->MarkDirty();
  }
  static std::string TextOf(const TRecord* r) { return reinterpret_cast<const char*>(&r->Data[10]); }
  std::string TextOnDisk(int32_t slot) {
    std::vector<uint8_t> bytes = FileBytes(path);
    return reinterpret_cast<const char*>(&bytes[127 + 768 + (slot - 1) * kRecordSize + 10]);
  }
  // Gives each slot the text "W<slot>", leaving it dirty in the cache.
  void ChangeSlots(TDataFile& file, std::initializer_list<int32_t> slots) {
    for (int32_t slot : slots) {
      TRecord* r = Fetch(file, slot);
      SetText(r, "W" + std::to_string(slot));
      file.ReleaseRecord(r);
    }
  }
  TRecord* Fetch(TDataFile& file, int32_t slot, bool readAhead = false) {
    TRecord* r = nullptr;
    EXPECT_TRUE(file.GetRecord(nullptr, slot, r, TReadDirection::Forward, false, readAhead));
    return r;
  }

  static constexpr int kCount = 20;
  TempTestFolder folder;
  std::string path = folder.Linux("C.DAT");
  FakeTable table;
};

}  // namespace

TEST_F(RecordCacheTest, DirtyRecordsAreWrittenInRunsOfConsecutiveSlots) {
  CountingDataFile file(&table);
  OpenCold(file);
  for (int32_t slot : {2, 3, 4, 7, 8, 12}) {
    TRecord* r = Fetch(file, slot);
    SetText(r, "W" + std::to_string(slot));
    file.ReleaseRecord(r);
  }
  TRecord* pinned = Fetch(file, 10);
  SetText(pinned, "pinned");
  EXPECT_TRUE(file.FlushRecords());
  // Runs 2-4, 7-8 and 12: one write each; the pinned record waits.
  EXPECT_EQ(file.writes, (std::vector<int32_t>{3 * kRecordSize, 2 * kRecordSize, kRecordSize}));
  EXPECT_EQ(TextOnDisk(3), "W3");
  EXPECT_EQ(TextOnDisk(8), "W8");
  EXPECT_EQ(TextOnDisk(10), "R10");
  EXPECT_TRUE(table.writtenTo);
  file.writes.clear();
  EXPECT_FALSE(file.FlushRecords());
  EXPECT_TRUE(file.writes.empty());
  file.ReleaseRecord(pinned);
  EXPECT_TRUE(file.FlushRecords());
  EXPECT_EQ(TextOnDisk(10), "pinned");
}

TEST_F(RecordCacheTest, ReadAheadKeepsDirtyAndPinnedRecords) {
  TDataFile file(&table);
  OpenCold(file);
  TRecord* dirty = Fetch(file, 3);
  SetText(dirty, "dirty");
  file.ReleaseRecord(dirty);
  TRecord* pinned = Fetch(file, 5);
  std::memcpy(&pinned->Data[10], "held", 5);  // a user's unsaved edit in a held buffer
  TRecord* first = Fetch(file, 1, true);
  EXPECT_EQ(file.CachedCount(), static_cast<size_t>(kCount));
  EXPECT_EQ(TextOf(file.CachedRecord(3)), "dirty");
  EXPECT_EQ(TextOf(file.CachedRecord(5)), "held");
  EXPECT_EQ(TextOf(file.CachedRecord(4)), "R4");
  EXPECT_EQ(TextOf(first), "R1");
  file.ReleaseRecord(first);
  file.ReleaseRecord(pinned);
}

TEST_F(RecordCacheTest, EvictionSparesDirtyAndPinnedRecords) {
  table.session.RecordBufferCount = 4;
  table.inTransaction = true;  // dirty records may not be written to make room
  CountingDataFile file(&table);
  OpenCold(file);
  ASSERT_EQ(file.CacheCapacity(), 4u);
  TRecord* pinned = Fetch(file, 1);
  TRecord* dirty = Fetch(file, 2);
  SetText(dirty, "dirty");
  file.ReleaseRecord(dirty);
  for (int32_t slot = 3; slot <= kCount; ++slot) file.ReleaseRecord(Fetch(file, slot));
  EXPECT_EQ(file.CachedRecord(1), pinned);
  ASSERT_NE(file.CachedRecord(2), nullptr);
  EXPECT_EQ(TextOf(file.CachedRecord(2)), "dirty");
  EXPECT_EQ(file.CachedCount(), 4u);
  EXPECT_TRUE(file.writes.empty());

  // Every record held or changed: the cache grows instead of writing.
  for (int32_t slot = 3; slot <= 5; ++slot) Fetch(file, slot);
  EXPECT_EQ(file.CacheCapacity(), 4u + 64u);
  EXPECT_TRUE(file.writes.empty());
  file.ReleaseRecord(pinned);
}

TEST_F(RecordCacheTest, OutsideATransactionAFullCacheWritesToMakeRoom) {
  table.session.RecordBufferCount = 2;
  CountingDataFile file(&table);
  OpenCold(file);
  ChangeSlots(file, {1, 2});
  file.ReleaseRecord(Fetch(file, 3));
  EXPECT_EQ(file.writes, (std::vector<int32_t>{2 * kRecordSize}));
  EXPECT_EQ(TextOnDisk(1), "W1");
  EXPECT_EQ(file.CachedCount(), 2u);
}

TEST_F(RecordCacheTest, ReadAheadLengthFollowsTheCursorWhenAsked) {
  TDataFile file(&table);
  OpenCold(file);
  FakeCursor cursor;
  cursor.estimate = 3;
  TRecord* r = nullptr;
  ASSERT_TRUE(file.GetRecord(&cursor, 10, r, TReadDirection::Backward, true, true));
  file.ReleaseRecord(r);
  EXPECT_EQ(file.CachedCount(), 3u);
  EXPECT_NE(file.CachedRecord(8), nullptr);
  EXPECT_EQ(file.CachedRecord(11), nullptr);
  EXPECT_EQ(cursor.checks, 1);
  // A hit asks the cursor nothing.
  ASSERT_TRUE(file.GetRecord(&cursor, 9, r, TReadDirection::Forward, true, true));
  file.ReleaseRecord(r);
  EXPECT_EQ(cursor.checks, 1);
}

TEST_F(RecordCacheTest, AChangedTableMakesTheFetchStartAgain) {
  TDataFile file(&table);
  OpenCold(file);
  FakeCursor cursor;
  cursor.changed = true;
  TRecord* r = nullptr;
  EXPECT_FALSE(file.GetRecord(&cursor, 4, r, TReadDirection::Forward, false, true));
  EXPECT_EQ(r, nullptr);
  EXPECT_EQ(file.CachedCount(), 0u);
  // Under strict change detection the cursor has checked already.
  table.session.SetStrictChangeDetection(true);
  EXPECT_TRUE(file.GetRecord(&cursor, 4, r, TReadDirection::Forward, false, false));
  file.ReleaseRecord(r);
}

TEST_F(RecordCacheTest, ARunPastTheEndOfFileIsShortUnlessThisProcessWroteIt) {
  // The header claims 25 slots; the file holds 20.
  {
    TDataFile file(&table);
    OpenCold(file);
    for (int i = 0; i < 5; ++i) file.ReleaseRecord(file.NewSlot(nullptr));
    file.WriteHeader(false);
    file.DropCache();
  }
  TDataFile file(&table);
  table.writtenTo = false;
  OpenCold(file);
  TRecord* r = nullptr;
  EXPECT_EQ(RaisedCode([&] { file.GetRecord(nullptr, 18, r, TReadDirection::Forward, false, true); }),
            KORVEL_READERR);
  table.exclusive = true;
  EXPECT_EQ(RaisedCode([&] { file.GetRecord(nullptr, 18, r, TReadDirection::Forward, false, true); }),
            KORVEL_READERR);
  table.writtenTo = true;
  ASSERT_TRUE(file.GetRecord(nullptr, 18, r, TReadDirection::Forward, false, true));
  EXPECT_EQ(TextOf(r), "R18");
  EXPECT_EQ(file.CachedRecord(21), nullptr);
  file.ReleaseRecord(r);
  // A slot that did not arrive at all is not there to be had.
  EXPECT_EQ(RaisedCode([&] { file.GetRecord(nullptr, 22, r, TReadDirection::Forward, false, false); }),
            KORVEL_FILECORRUPT);
}

TEST_F(RecordCacheTest, TrimAndDropReturnRecordsToThePool) {
  TDataFile file(&table);
  OpenCold(file);
  file.ReleaseRecord(Fetch(file, 1, true));
  ASSERT_EQ(file.CachedCount(), static_cast<size_t>(kCount));
  TRecord* dirty = Fetch(file, 20);
  SetText(dirty, "dirty");
  file.ReleaseRecord(dirty);
  table.session.RecordBufferCount = 5;
  file.TrimCache();
  EXPECT_EQ(file.CachedCount(), 5u);
  EXPECT_EQ(file.PoolCount(), 15u);
  EXPECT_EQ(TextOnDisk(20), "R20");  // recently used: kept, still unwritten
  table.session.RecordBufferCount = 0;
  file.TrimCache();
  EXPECT_EQ(file.CachedCount(), 0u);
  EXPECT_EQ(TextOnDisk(20), "dirty");  // written before it could leave
  EXPECT_EQ(file.PoolCount(), 20u);
  table.session.RecordBufferCount = 8192;
  file.TrimCache();
  // Pooled records come back clean for their new slot.
  TRecord* again = Fetch(file, 7);
  EXPECT_EQ(TextOf(again), "R7");
  EXPECT_FALSE(again->Dirty);
  file.ReleaseRecord(again);
}

// A record pinned across a drop of the cache stays its holder's: its bytes are those
// it held, also after the records the cache reads next took the dropped ones' places,
// and it goes back to the pool only with its last release.
TEST_F(RecordCacheTest, ARecordPinnedAcrossADropKeepsItsBytes) {
  TDataFile file(&table);
  OpenCold(file);
  file.ReleaseRecord(Fetch(file, 1, true));
  TRecord* held = Fetch(file, 3);
  TRecord* twice = Fetch(file, 3);
  ASSERT_EQ(held, twice);
  const std::vector<uint8_t> bytes(held->Data.begin(), held->Data.begin() + kRecordSize);
  file.DropCache();
  EXPECT_EQ(file.CachedCount(), 0u);
  EXPECT_EQ(file.PoolCount(), static_cast<size_t>(kCount - 1));
  // Every spare is taken again, the most recently given back first.
  for (int32_t slot = kCount; slot >= 1; --slot) file.ReleaseRecord(Fetch(file, slot));
  EXPECT_EQ(std::vector<uint8_t>(held->Data.begin(), held->Data.begin() + kRecordSize), bytes);
  EXPECT_EQ(TextOf(held), "R3");
  file.ReleaseRecord(held);
  EXPECT_EQ(TextOf(twice), "R3");
  file.DropCache();
  EXPECT_EQ(file.PoolCount(), static_cast<size_t>(kCount));
  file.ReleaseRecord(twice);
  EXPECT_EQ(file.PoolCount(), static_cast<size_t>(kCount + 1));
}

namespace {
class FailingWritesDataFile : public TDataFile {
 public:
  using TDataFile::TDataFile;
  void Write(int64_t position, const void* buffer, int32_t count) override {
    if (failing) RaiseTableError(KORVEL_WRITEERR, "C");
    TDataFile::Write(position, buffer, count);
  }
  bool failing = false;
};
}  // namespace

TEST_F(RecordCacheTest, RecordsAFailedWriteMissedStayDirty) {
  FailingWritesDataFile file(&table);
  OpenCold(file);
  TRecord* r = Fetch(file, 4);
  SetText(r, "W4");
  file.ReleaseRecord(r);
  file.failing = true;
  EXPECT_EQ(RaisedCode([&] { file.FlushRecords(); }), KORVEL_WRITEERR);
  EXPECT_TRUE(file.CachedRecord(4)->Dirty);
  file.failing = false;
  EXPECT_TRUE(file.FlushRecords());
  EXPECT_EQ(TextOnDisk(4), "W4");
}

// A run whose later records cannot be given room (the flush that would make it fails)
// raises, and leaves the record it was fetching unpinned, so that it can leave the cache.
TEST_F(RecordCacheTest, AFailedRunLeavesNoRecordPinned) {
  table.session.RecordBufferCount = 3;
  FailingWritesDataFile file(&table);
  OpenCold(file);
  ChangeSlots(file, {1, 2});
  file.failing = true;
  FakeCursor cursor;
  cursor.estimate = 3;
  TRecord* r = nullptr;
  EXPECT_EQ(RaisedCode([&] { file.GetRecord(&cursor, 5, r, TReadDirection::Forward, true, true); }),
            KORVEL_WRITEERR);
  ASSERT_NE(file.CachedRecord(5), nullptr);
  EXPECT_FALSE(file.CachedRecord(5)->Pinned());
  file.failing = false;
  EXPECT_TRUE(file.EvictRecord());
}

TEST_F(RecordCacheTest, ARunLongerThanTheCacheStillDeliversItsFirstRecord) {
  table.session.RecordBufferCount = 4;
  TDataFile file(&table);
  OpenCold(file);
  FakeCursor cursor;
  cursor.estimate = 15;
  TRecord* r = nullptr;
  ASSERT_TRUE(file.GetRecord(&cursor, 2, r, TReadDirection::Forward, true, true));
  EXPECT_EQ(TextOf(r), "R2");
  EXPECT_EQ(file.CachedCount(), 4u);
  file.ReleaseRecord(r);
}

// With a cache of 100,000 records a flush writes the records changed since the last
// one, and only those, in ascending runs of consecutive slots.
TEST_F(RecordCacheTest, ALargeCacheWritesOnlyItsDirtyRecordsInAscendingRuns) {
  constexpr int32_t kLarge = 100000;
  table.session.RecordBufferBytes = kLarge * kRecordSize;
  table.session.RecordBufferCount = kLarge;
  TWriteRecorder<TDataFile> file(&table);
  OpenCold(file);
  file.ReleaseRecord(Fetch(file, 1, true));  // the first records, read in one run
  for (int32_t slot = kCount + 1; slot <= kLarge; ++slot) {
    TRecord* r = file.NewSlot(nullptr);
    SetText(r, "R" + std::to_string(r->Slot));
    file.ReleaseRecord(r);
  }
  ASSERT_TRUE(file.FlushRecords());
  ASSERT_FALSE(file.FlushRecords());
  ASSERT_EQ(file.CachedCount(), static_cast<size_t>(kLarge));

  for (int32_t slot : {99999, 40002, 11, 500, 40000, 12, 100000, 40001, 10, 40003}) {
    TRecord* r = Fetch(file, slot);
    SetText(r, "D" + std::to_string(slot));
    file.ReleaseRecord(r);
  }
  file.ReleaseRecord(Fetch(file, 60000));  // used, left clean
  TRecord* pinned = Fetch(file, 70000);
  SetText(pinned, "pinned");
  file.writes.clear();
  EXPECT_TRUE(file.FlushRecords());
  auto at = [&](int32_t slot) { return file.HeaderArea() + int64_t{slot - 1} * kRecordSize; };
  EXPECT_EQ(file.writes, (std::vector<TRecordedWrite>{{at(10), 3 * kRecordSize},
                                                      {at(500), kRecordSize},
                                                      {at(40000), 4 * kRecordSize},
                                                      {at(99999), 2 * kRecordSize}}));
  EXPECT_EQ(TextOnDisk(40003), "D40003");
  EXPECT_EQ(TextOnDisk(70000), "R70000");

  file.writes.clear();
  EXPECT_FALSE(file.FlushRecords());
  file.ReleaseRecord(pinned);
  EXPECT_TRUE(file.FlushRecords());
  EXPECT_EQ(file.writes, (std::vector<TRecordedWrite>{{at(70000), kRecordSize}}));
  EXPECT_EQ(TextOnDisk(70000), "pinned");
}
