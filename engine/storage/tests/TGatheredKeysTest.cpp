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
    TGatheredKeys gathered(static_cast<int>(c.length), 1000);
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
  TGatheredKeys gathered(static_cast<int>(length), 10);
  for (size_t i = 0; i < keys.size(); ++i) gathered.Add(keys[i].data(), static_cast<int32_t>(i + 1));
  const TKeyList out = HandedOut(gathered, TTestOrder(length, true), length);
  EXPECT_EQ(out, (TKeyList{{keys[1], 2}, {keys[2], 3}}));
}
