// TGatheredKeys: the keys a transaction gathers for an index come out in the order of
// their bytes, a key added twice once (the slot it was added with first), however the
// keys came in: heads shared by many keys, last bytes that rise or fall with the adds.

#include "engine/storage/TGatheredKeys.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <random>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

using namespace korvel;

namespace {

// Keys compared as unsigned bytes, or, with `caseBlind`, letters of either case alike
// (a collation under which different bytes make equal keys).
class TTestOrder : public TKeyOrder {
 public:
  TTestOrder(size_t length, bool caseBlind) : length_(length), caseBlind_(caseBlind) {}
  int CompareKeys(const uint8_t* a, const uint8_t* b) const override {
    for (size_t i = 0; i < length_; ++i) {
      const int x = caseBlind_ ? std::toupper(a[i]) : a[i];
      const int y = caseBlind_ ? std::toupper(b[i]) : b[i];
      if (x != y) return x < y ? -1 : 1;
    }
    return 0;
  }

 private:
  size_t length_;
  bool caseBlind_;
};

using TKeyList = std::vector<std::pair<std::vector<uint8_t>, int32_t>>;

TKeyList HandedOut(TGatheredKeys& gathered, const TKeyOrder& order, size_t length) {
  gathered.Sort();
  TKeyList out;
  int32_t slot = 0;
  while (const uint8_t* key = gathered.Next(order, slot)) out.emplace_back(std::vector<uint8_t>(key, key + length), slot);
  return out;
}

}  // namespace

TEST(TGatheredKeys, KeysComeOutInTheOrderOfTheirBytesEachOnceWithItsFirstSlot) {
  std::mt19937 random(17);
  struct Case {
    size_t length;
    bool rising;  // the last four bytes rise with the adds, as a table's identifiers do
  } cases[] = {{68, true}, {68, false}, {12, true}, {6, false}, {4, false}, {3, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.length << (c.rising ? " rising" : " scattered"));
    TGatheredKeys gathered(static_cast<int>(c.length));
    std::vector<std::vector<uint8_t>> added;
    for (int32_t slot = 1; slot <= 6000; ++slot) {
      std::vector<uint8_t> key(c.length, 0);
      if (slot > 1 && random() % 8 == 0) {
        key = added[random() % added.size()];  // added again
      } else {
        // A few words of a few letters, zero after them, then the last four bytes.
        const size_t head = c.length > 4 ? c.length - 4 : 0;
        const size_t word = head == 0 ? 0 : 1 + random() % std::min<size_t>(head, 6);
        for (size_t i = 0; i < word; ++i) key[i] = static_cast<uint8_t>('A' + random() % 3);
        const uint32_t tail = c.rising ? static_cast<uint32_t>(slot) * 977u : static_cast<uint32_t>(random());
        for (size_t i = head; i < c.length; ++i) key[i] = static_cast<uint8_t>(tail >> (8 * (c.length - 1 - i)));
      }
      added.push_back(key);
      gathered.Add(key.data(), slot);
    }
    std::map<std::vector<uint8_t>, int32_t> expected;  // byte order, the first slot
    for (size_t i = 0; i < added.size(); ++i) expected.emplace(added[i], static_cast<int32_t>(i + 1));
    const TKeyList out = HandedOut(gathered, TTestOrder(c.length, false), c.length);
    EXPECT_EQ(out, TKeyList(expected.begin(), expected.end()));
  }
}

// Neighbours of different heads that the index's order holds equal: only the first is
// handed out, as inserting each unless the index holds it would keep it.
TEST(TGatheredKeys, NeighboursTheOrderHoldsEqualComeOutOnce) {
  const size_t length = 6;
  const std::vector<std::vector<uint8_t>> keys = {
      {'A', 'b', 0, 0, 0, 1}, {'A', 'B', 0, 0, 0, 1}, {'B', 0, 0, 0, 0, 5}};
  TGatheredKeys gathered(static_cast<int>(length));
  for (size_t i = 0; i < keys.size(); ++i) gathered.Add(keys[i].data(), static_cast<int32_t>(i + 1));
  const TKeyList out = HandedOut(gathered, TTestOrder(length, true), length);
  EXPECT_EQ(out, (TKeyList{{keys[1], 2}, {keys[2], 3}}));
}

// A head met once in tens of thousands of records takes steps of several bytes, a head
// of every record fills chunk after chunk; keys added after a sort (an insertion that
// failed keeps its keys gathered) come out with the rest at the next sort.
TEST(TGatheredKeys, RareAndCommonHeadsAndKeysAddedAfterASort) {
  const size_t length = 8;
  const TTestOrder order(length, false);
  TGatheredKeys gathered(static_cast<int>(length));
  std::map<std::vector<uint8_t>, int32_t> expected;
  const auto add = [&](uint8_t word, uint32_t tail, int32_t slot) {
    std::vector<uint8_t> key(length, 0);
    key[0] = word;
    for (size_t i = 4; i < length; ++i) key[i] = static_cast<uint8_t>(tail >> (8 * (length - 1 - i)));
    gathered.Add(key.data(), slot);
    expected.emplace(key, slot);
  };
  for (int32_t record = 1; record <= 40000; ++record) {
    add('C', static_cast<uint32_t>(record), record);
    if (record % 17000 == 1) add('R', static_cast<uint32_t>(record), record);
  }
  gathered.Sort();
  int32_t slot = 0;
  for (int i = 0; i < 100; ++i) ASSERT_NE(gathered.Next(order, slot), nullptr);
  for (int32_t record = 40001; record <= 40100; ++record) add('B', static_cast<uint32_t>(record), record);
  const TKeyList out = HandedOut(gathered, order, length);
  EXPECT_EQ(out, TKeyList(expected.begin(), expected.end()));
}

// The words of a record's text recur in record after record: such keys take a few
// bytes each, not the whole key's, so that a bulk write's keys go in a few runs.
TEST(TGatheredKeys, KeysOfWordsThatRecurTakeAFewBytesEach) {
  const size_t length = 68;
  TGatheredKeys gathered(static_cast<int>(length));
  std::vector<uint8_t> key(length, 0);
  for (int32_t record = 1; record <= 200; ++record) {
    for (int word = 0; word < 400; ++word) {
      key[3] = static_cast<uint8_t>('A' + word % 26);
      key[4] = static_cast<uint8_t>('A' + word / 26);
      key[67] = static_cast<uint8_t>(record);
      key[66] = static_cast<uint8_t>(record >> 8);
      gathered.Add(key.data(), record);
    }
  }
  EXPECT_EQ(gathered.Size(), size_t{80000});
  EXPECT_LT(gathered.MemoryBytes(), size_t{80000} * 4);
}
