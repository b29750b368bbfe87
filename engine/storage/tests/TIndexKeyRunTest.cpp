// TIndexKeyRun: the order in which gathered keys are handed out for going into a tree
// one after the other.

#include "engine/storage/TIndexKeyRun.h"

#include <algorithm>
#include <numeric>
#include <random>
#include <tuple>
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
