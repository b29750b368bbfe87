// TIndexKeyRun: the order in which gathered keys are handed out for going into a tree
// one after the other. Keys ordered as their bytes are sorted by their leading bytes,
// and a run that came in order is left as it is; either way the keys come out as the
// index's own comparison orders them, equal keys in the order they were added.

#include "engine/storage/TIndexKeyRun.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <random>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

using namespace korvel;

namespace {

// The bytes from..from+count of the key, zero past its end.
std::vector<uint8_t> Part(const std::vector<uint8_t>& key, size_t from, size_t count) {
  std::vector<uint8_t> part(count, 0);
  for (size_t i = 0; i < count && from + i < key.size(); ++i) part[i] = key[from + i];
  return part;
}

// Keys of many repeats and long shared beginnings (text-index keys: a few words in
// many records), and keys of small bytes scattered over their whole length, with
// earlier keys added again: the order is by the first sixteen bytes, then the last
// eight, then the bytes between, keys with equal bytes in the order they were added.
TEST(TIndexKeyRun, KeysSortedForNeighboursComeByTheirFirstSixteenBytesThenTheirLastEightThenTheRest) {
  std::mt19937 random(29);
  for (size_t keyLength : {6u, 20u, 68u}) {
    for (bool scattered : {false, true}) {
      SCOPED_TRACE(::testing::Message() << keyLength << (scattered ? " scattered" : " words"));
      TIndexKeyRun run(static_cast<int>(keyLength));
      std::vector<std::vector<uint8_t>> keys;
      for (int32_t slot = 1; slot <= 6000; ++slot) {
        std::vector<uint8_t> key(keyLength, 0);
        if (slot > 1 && random() % 8 == 0) {
          key = keys[random() % keys.size()];
        } else if (scattered) {
          for (uint8_t& b : key) b = random() % 3 == 0 ? static_cast<uint8_t>(random() % 3) : 0;
        } else {
          key[0] = 1;
          const size_t word = 1 + random() % std::min<size_t>(keyLength - 1, 20);
          for (size_t i = 1; i <= word && i + 4 < keyLength; ++i) key[i] = static_cast<uint8_t>('A' + random() % 3);
          for (size_t i = keyLength >= 10 ? keyLength - 4 : keyLength; i < keyLength; ++i) {
            key[i] = static_cast<uint8_t>(random() % 256);
          }
        }
        keys.push_back(key);
        run.Add(key.data(), slot);
      }
      run.SortForNeighbours();
      std::vector<int32_t> handedOut;
      int32_t slot = 0;
      while (run.Next(slot) != nullptr) handedOut.push_back(slot);

      const size_t endAt = keyLength > 8 ? keyLength - 8 : 0;
      const auto order = [&](int32_t s) {
        const std::vector<uint8_t>& key = keys[static_cast<size_t>(s - 1)];
        return std::make_tuple(Part(key, 0, 16), Part(key, endAt, 8), Part(key, 16, keyLength), s);
      };
      std::vector<int32_t> expected(keys.size());
      std::iota(expected.begin(), expected.end(), 1);
      std::sort(expected.begin(), expected.end(), [&](int32_t a, int32_t b) { return order(a) < order(b); });
      EXPECT_EQ(handedOut, expected);
    }
  }
}

}  // namespace

namespace {

// Keys compared as unsigned bytes; `asBytes` says so to the run, or leaves the run to
// the comparison alone.
class TBytesOrder : public TKeyOrder {
 public:
  TBytesOrder(int length, bool asBytes) : length_(static_cast<size_t>(length)), asBytes_(asBytes) {}
  int CompareKeys(const uint8_t* a, const uint8_t* b) const override {
    const int compared = std::memcmp(a, b, length_);
    return (compared > 0) - (compared < 0);
  }
  bool EqualKeysHaveEqualBytes() const override { return true; }
  bool OrdersAsAscendingBytes() const override { return asBytes_; }

 private:
  size_t length_;
  bool asBytes_;
};

std::vector<std::pair<std::vector<uint8_t>, int32_t>> SortedOut(const std::vector<std::vector<uint8_t>>& keys,
                                                                 int length, bool asBytes) {
  TIndexKeyRun run(length);
  for (size_t i = 0; i < keys.size(); ++i) run.Add(keys[i].data(), static_cast<int32_t>(i + 1));
  const TBytesOrder order(length, asBytes);
  run.Sort(order);
  std::vector<std::pair<std::vector<uint8_t>, int32_t>> out;
  int32_t slot = 0;
  while (const uint8_t* key = run.Next(slot)) out.emplace_back(std::vector<uint8_t>(key, key + length), slot);
  return out;
}

}  // namespace

TEST(TIndexKeyRun, KeysSortedByLeadingBytesComeOutAsTheComparisonOrdersThem) {
  std::mt19937 random(61);
  struct Case {
    int length;
    int alphabet;  // few letters make many keys share their first eight bytes
    bool ascending;
  } cases[] = {{4, 256, false}, {8, 3, false}, {12, 2, false}, {45, 4, false}, {45, 256, false}, {12, 2, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length * 1000 + c.alphabet);
    std::vector<std::vector<uint8_t>> keys(5000, std::vector<uint8_t>(static_cast<size_t>(c.length)));
    for (auto& key : keys) {
      for (uint8_t& byte : key) byte = static_cast<uint8_t>(255 - random() % static_cast<unsigned>(c.alphabet));
    }
    if (c.ascending) std::sort(keys.begin(), keys.end());
    const auto byBytes = SortedOut(keys, c.length, true);
    const auto compared = SortedOut(keys, c.length, false);
    ASSERT_EQ(byBytes.size(), keys.size());
    EXPECT_EQ(byBytes, compared);
    for (size_t i = 1; i < byBytes.size(); ++i) {
      const bool inOrder = byBytes[i - 1].first < byBytes[i].first ||
                           (byBytes[i - 1].first == byBytes[i].first && byBytes[i - 1].second < byBytes[i].second);
      ASSERT_TRUE(inOrder) << i;
    }
  }
}

// Keys of eight bytes that differ only in their last two (one group, numbers up to
// 65,535), and keys that differ only in their first two: each kind takes almost as many
// places in a table of 2^17 as there are keys, not a few crowded ones.
TEST(TIndexKeyRun, ShortKeysThatDifferInAnyBytesSpreadOverAHashTable) {
  for (size_t varying : {0u, 6u}) {
    std::set<size_t> places;
    for (uint32_t number = 0; number < 65536; ++number) {
      uint8_t key[8] = {1, 0, 0, 42, 0x80, 0, 0, 0};
      key[varying] = static_cast<uint8_t>(number >> 8);
      key[varying + 1] = static_cast<uint8_t>(number);
      places.insert(HashOfShortKey(key, sizeof key) & ((size_t{1} << 17) - 1));
    }
    EXPECT_GT(places.size(), 50000u) << "bytes " << varying << " and " << varying + 1;
  }
}
