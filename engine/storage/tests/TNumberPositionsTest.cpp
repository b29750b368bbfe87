#include "engine/storage/TNumberPositions.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

using namespace korvel;

// Adds and erases against an ordered map, over a narrow range of numbers so that
// probes run into each other and erasures have slots to move back, and over numbers
// far apart (negative ones included).
TEST(TNumberPositions, AgreesWithAMapThroughAddsAndErases) {
  struct Case {
    int32_t lowest;
    int32_t highest;
  };
  for (const Case& c : {Case{1, 300}, Case{-2000000000, 2000000000}}) {
    SCOPED_TRACE(c.lowest);
    TNumberPositions positions;
    std::map<int32_t, uint32_t> oracle;
    std::mt19937 random(11);
    std::uniform_int_distribution<int32_t> numbers(c.lowest, c.highest);
    for (uint32_t step = 0; step < 20000; ++step) {
      const int32_t number = numbers(random);
      // Mostly adds at first, mostly erasures later, so that the table grows and empties.
      const bool add = random() % 100 < (step < 10000 ? 70u : 30u);
      if (add) {
        EXPECT_EQ(positions.Add(number, step), oracle.emplace(number, step).second);
      } else {
        positions.Erase(number);
        oracle.erase(number);
      }
      ASSERT_EQ(positions.Count(), oracle.size());
      if (step % 97 == 0) {
        for (const auto& [n, at] : oracle) ASSERT_EQ(positions.Find(n), at) << n;
      }
      const int32_t probe = numbers(random);
      if (oracle.count(probe) == 0) {
        EXPECT_EQ(positions.Find(probe), TNumberPositions::kNone) << probe;
      }
    }
    for (const auto& [n, at] : oracle) EXPECT_EQ(positions.Find(n), at);
    positions.Clear();
    EXPECT_EQ(positions.Count(), 0u);
    EXPECT_EQ(positions.Find(oracle.empty() ? 1 : oracle.begin()->first), TNumberPositions::kNone);
  }
}
