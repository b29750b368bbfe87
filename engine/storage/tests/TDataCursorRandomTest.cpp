// Many random insertions and deletions of keys: walking the index by Skip and by
// record number gives the live records in the order of a plain sort under the index's
// comparison, and every branch entry's count is the number of leaf entries below it.

#include <algorithm>
#include <random>

#include "engine/storage/TIndexPagePin.h"
#include "engine/storage/tests/CursorFixture.h"
#include "platform/text/Gbk.h"

using namespace korvel;
using namespace korvel::test;

namespace {

constexpr uint8_t kRandomNameSize = 12;
constexpr uint16_t kChinese = 0x0804;
constexpr int kRecords = 50000;

// Reads the pages of one index outside any cursor walk: nothing changes meanwhile.
class NoChanges : public TIndexFileCursor {
 public:
  bool ResyncIfChanged() override { return false; }
};

// The leaf entries below a page, checking every branch entry's count on the way.
int64_t CountedEntries(TIndexFile& file, uint8_t index, int32_t number, int& wrongCounts) {
  TPage* page = nullptr;
  NoChanges unchanged;
  EXPECT_TRUE(file.GetPage(index, unchanged, number, false, page));
  std::vector<std::pair<int32_t, int32_t>> children;
  int64_t leafEntries = 0;
  {
    TIndexPagePin pin(file, page);
    if (page->IsLeaf()) return page->Count;
    for (int i = 1; i <= page->Count; ++i) children.emplace_back(page->Link(i), page->EntryCount(i));
  }
  for (const auto& [child, count] : children) {
    const int64_t below = CountedEntries(file, index, child, wrongCounts);
    if (below != count) ++wrongCounts;
    leafEntries += below;
  }
  return leafEntries;
}

std::string RandomName(std::mt19937& random) {
  static const std::vector<std::string> pieces = {
      "a", "b", "c", "Z", "m", "0", "9", platform::Gbk("张"), platform::Gbk("李"), platform::Gbk("王"),
      platform::Gbk("赵"), platform::Gbk("阿"), platform::Gbk("中"), platform::Gbk("國")};
  std::string name;
  const int length = 1 + static_cast<int>(random() % 5);
  for (int i = 0; i < length; ++i) {
    const std::string& piece = pieces[random() % pieces.size()];
    if (name.size() + piece.size() > kRandomNameSize) break;
    name += piece;
  }
  return name;
}

class CursorRandomTest : public CursorTest, public ::testing::WithParamInterface<uint16_t> {};

TEST_P(CursorRandomTest, WalksMatchASortUnderTheIndexComparison) {
  TTableDefinition definition;
  definition.LanguageId = GetParam();
  definition.Fields = LayFields({StringField("Name", kRandomNameSize), IntegerField("Num")});
  definition.SecondaryIndexes = {IndexOn(definition.Fields, "Up", {1}, false),
                                 IndexOn(definition.Fields, "Down", {1, 2}, false, true)};
  MakeTable("Random", definition);
  // Caches large enough to hold the table: the test is about the tree, not the disk.
  session->RecordBufferBytes = 64 << 20;
  session->RecordBufferCount = kRecords;
  TDataCursor& cursor = OpenCursor("Random", true);
  cursor.SetIndexName("Up");

  std::mt19937 random(20261213u + GetParam());
  std::vector<int32_t> slots;
  std::vector<std::vector<uint8_t>> records;
  for (int i = 0; i < kRecords; ++i) {
    const std::string name = RandomName(random);
    const int32_t number = static_cast<int32_t>(random() % 1000) - 500;
    const bool nullName = random() % 50 == 0;
    slots.push_back(AppendRecord(cursor, NameNumber(nullName ? nullptr : &name, kRandomNameSize, &number)));
  }
  // Delete a random half; the slots that stay are the live records.
  std::vector<size_t> order(slots.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::shuffle(order.begin(), order.end(), random);
  std::vector<bool> live(slots.size(), true);
  std::unique_ptr<TDataCursor> deleter = SlotCursor(cursor);
  for (size_t i = 0; i < order.size() / 2; ++i) {
    DeleteSlot(*deleter, slots[order[i]]);
    live[order[i]] = false;
  }
  deleter->Close();
  cursor.Refresh();
  const int32_t liveCount = static_cast<int32_t>(std::count(live.begin(), live.end(), true));
  EXPECT_EQ(cursor.GetTableRecordCount(), liveCount);

  TDataFile& data = DataFileOf(cursor);
  for (const char* indexName : {"Up", "Down"}) {
    cursor.SetIndexName(indexName);
    const TCursorIndex& index = cursor.ActiveIndexDesc();
    // The expected order: the keys of the live records, sorted.
    std::vector<std::vector<uint8_t>> expected;
    for (size_t i = 0; i < slots.size(); ++i) {
      if (!live[i]) continue;
      TRecord* record = nullptr;
      ASSERT_TRUE(data.GetRecord(nullptr, slots[i], record, TReadDirection::Forward, false, false));
      std::vector<uint8_t> key(index.Descriptor.KeyLength);
      index.BuildKey(record->Data.data(), key.data());
      data.ReleaseRecord(record);
      expected.push_back(std::move(key));
    }
    std::sort(expected.begin(), expected.end(),
              [&](const auto& a, const auto& b) { return index.CompareKeys(a.data(), b.data()) < 0; });
    EXPECT_EQ(cursor.GetRecordCount(), liveCount) << indexName;

    // By Skip.
    cursor.SetToBegin();
    int32_t seen = 0, mismatches = 0;
    while (cursor.GetNextRecord(nullptr) == 0) {
      if (seen >= liveCount || cursor.GetCurrentKey() != expected[static_cast<size_t>(seen)]) ++mismatches;
      ++seen;
      if (cursor.GetRecNo() != seen) ++mismatches;
    }
    EXPECT_EQ(seen, liveCount) << indexName;
    EXPECT_EQ(mismatches, 0) << indexName;

    // By record number, a sample of places and the ends.
    mismatches = 0;
    for (int32_t k = 1; k <= liveCount; k += 97) {
      cursor.SetToRecNo(k);
      if (cursor.GetRecNo() != k || cursor.GetCurrentKey() != expected[static_cast<size_t>(k - 1)]) ++mismatches;
    }
    cursor.SetToRecNo(liveCount);
    if (cursor.GetCurrentKey() != expected.back()) ++mismatches;
    EXPECT_EQ(mismatches, 0) << indexName;

    // Every branch count adds up to the leaf entries below it.
    TIndexFile& file = IndexFileOf(cursor);
    int wrongCounts = 0;
    EXPECT_EQ(CountedEntries(file, cursor.GetIndexNumber(), file.Header.RootPage(cursor.GetIndexNumber()), wrongCounts), liveCount)
        << indexName;
    EXPECT_EQ(wrongCounts, 0) << indexName;
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, CursorRandomTest, ::testing::Values(uint16_t{0}, kChinese));

}  // namespace
