// A gathered run of index keys sorted for a bulk build: keys ordered as their bytes are
// sorted by their leading bytes, and a run that came in order is left as it is; either
// way the keys come out as the index's own comparison orders them, equal keys in the
// order they were added.

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include "engine/storage/TIndexKeyRun.h"

using namespace korvel;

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
