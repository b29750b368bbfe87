#include "engine/storage/TRecordSlab.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/storage/TLargeBlock.h"

using namespace korvel;

namespace {

std::vector<TRecordPtr> TakeMany(TRecordSlab& slab, size_t count, uint16_t recordSize) {
  std::vector<TRecordPtr> records;
  for (size_t i = 0; i < count; ++i) records.push_back(slab.Take(recordSize));
  return records;
}

// Gives every record's bytes a value of its own, from `first` on, and checks them:
// records whose bytes overlapped each other or another record's object would have
// overwritten them.
void Fill(const std::vector<TRecordPtr>& records, size_t first) {
  for (size_t i = 0; i < records.size(); ++i) {
    std::memset(records[i]->Data.data(), static_cast<int>((first + i) % 251), records[i]->Data.size());
  }
}

void ExpectFilled(const std::vector<TRecordPtr>& records, size_t first, uint16_t recordSize) {
  for (size_t i = 0; i < records.size(); ++i) {
    const TRecord& record = *records[i];
    EXPECT_EQ(record.RecordSize, recordSize);
    ASSERT_GE(record.Data.size(), std::max<size_t>(recordSize, kRecordPrefixSize));
    const auto expected = static_cast<uint8_t>((first + i) % 251);
    EXPECT_TRUE(std::all_of(record.Data.begin(), record.Data.end(), [&](uint8_t b) { return b == expected; })) << i;
  }
}

void ExpectSeparateBytes(const std::vector<TRecordPtr>& records, uint16_t recordSize) {
  Fill(records, 0);
  ExpectFilled(records, 0, recordSize);
}

}  // namespace

// From the smallest record (the prefix alone) to the largest, over several blocks.
TEST(TRecordSlab, RecordsTakenHoldTheirSizeInBytesOfTheirOwn) {
  for (uint16_t recordSize : {uint16_t{1}, uint16_t{21}, uint16_t{300}, uint16_t{65535}}) {
    SCOPED_TRACE(recordSize);
    TRecordSlab slab(nullptr);
    std::vector<TRecordPtr> records = TakeMany(slab, 300, recordSize);
    for (const TRecordPtr& record : records) {
      EXPECT_FALSE(record->Pinned());
      EXPECT_FALSE(record->Dirty);
      EXPECT_EQ(record->Slot, 0);
    }
    ExpectSeparateBytes(records, recordSize);
  }
}

TEST(TRecordSlab, GivenBackRecordsAreTakenAgainReset) {
  TRecordSlab slab(nullptr);
  std::vector<TRecordPtr> records = TakeMany(slab, 10, 21);
  TRecord* used = records[3].get();
  used->Pin();
  used->Dirty = true;
  used->Slot = 44;
  records[3].reset();
  EXPECT_EQ(slab.SpareCount(), 1u);
  TRecordPtr again = slab.Take(21);
  EXPECT_EQ(again.get(), used);
  EXPECT_EQ(slab.SpareCount(), 0u);
  EXPECT_FALSE(again->Pinned());
  EXPECT_FALSE(again->Dirty);
  EXPECT_EQ(again->Slot, 0);
}

// A cache that held many records and let them go keeps no more than one block's worth.
TEST(TRecordSlab, BlocksWhoseRecordsAllCameBackAreFreed) {
  TRecordSlab slab(nullptr);
  // Enough records for the blocks to have grown to whole 2 MB units, several of them.
  std::vector<TRecordPtr> records = TakeMany(slab, 60000, 21);
  // Every other record back: the blocks stay, the records become spares.
  for (size_t i = 0; i < records.size(); i += 2) records[i].reset();
  EXPECT_EQ(slab.SpareCount(), 30000u);
  records.clear();
  const size_t largestBlockRecords = TLargeBlock::kUnitBytes / (sizeof(TRecord) + TRecord::CapacityFor(21));
  EXPECT_GT(slab.SpareCount(), 0u);
  EXPECT_LE(slab.SpareCount(), largestBlockRecords);
  records = TakeMany(slab, 60000, 21);
  ExpectSeparateBytes(records, 21);
}

// After the record size grew (the table was restructured), records are large enough,
// and records still in use keep their bytes.
TEST(TRecordSlab, ALargerRecordSizeGetsLargerRecords) {
  TRecordSlab slab(nullptr);
  std::vector<TRecordPtr> small = TakeMany(slab, 10, 21);
  for (size_t i = 0; i < small.size(); i += 2) small[i].reset();
  small.erase(std::remove(small.begin(), small.end(), nullptr), small.end());
  std::vector<TRecordPtr> large = TakeMany(slab, 50, 300);
  Fill(small, 0);
  Fill(large, small.size());
  ExpectFilled(small, 0, 21);
  ExpectFilled(large, small.size(), 300);
}
