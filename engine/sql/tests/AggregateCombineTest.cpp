// The aggregate routines chosen once per run add a value into a group's row exactly as
// the general routine does, for every kind and numeric type they are made for: null
// accumulators, wrapping integer sums, signed and unsigned extremes, counts.

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "engine/base/FieldTypes.h"
#include "engine/sql/AggregateCombine.h"
#include "engine/sql/TResultField.h"

namespace korvel {
namespace {

// Values that reach the ends of every width: small numbers, and random bits.
void RandomValue(std::mt19937& random, size_t size, uint8_t* bytes) {
  const bool small = random() % 2 == 0;
  for (size_t i = 0; i < size; ++i) bytes[i] = small && i > 0 ? 0 : static_cast<uint8_t>(random());
  if (small && random() % 2 == 0) std::memset(bytes, 0xff, size);  // -1
}

// A finite double: random bits can make NaNs, which no stored value is.
void RandomFloat(std::mt19937& random, uint8_t* bytes) {
  const double value = (static_cast<double>(random() % 20001) - 10000.0) / 7.0;
  std::memcpy(bytes, &value, 8);
}

}  // namespace

TEST(AggregateCombineTest, PlannedRoutinesCombineAsTheGeneralOne) {
  struct {
    uint8_t type;
    size_t size;
  } types[] = {{edtInteger, 4}, {edtDate, 4},     {edtTime, 4},      {edtSmallInt, 2},
               {edtWord, 2},    {edtLargeInt, 8}, {edtFloat, 8},     {edtTimeStamp, 8}};
  const uint8_t kinds[] = {rakSum, rakRunSum, rakAvg, rakMin, rakMax, rakCount};
  std::mt19937 random(28);
  int planned = 0;
  for (const uint8_t kind : kinds) {
    for (const auto& t : types) {
      const TAggregateCombine combine = PlanAggregateCombine(kind, t.type, t.size);
      if (combine == nullptr) continue;
      ++planned;
      const bool isFloat = t.type == edtFloat || t.type == edtTimeStamp;
      for (int n = 0; n < 300; ++n) {
        // A field in a record: its null byte, then its value bytes.
        uint8_t accumulator[1 + 8] = {};
        uint8_t value[1 + 8] = {};
        accumulator[0] = random() % 4 == 0 ? 0 : 1;
        value[0] = 1;
        if (isFloat) {
          RandomFloat(random, accumulator + 1);
          RandomFloat(random, value + 1);
        } else {
          RandomValue(random, t.size, accumulator + 1);
          RandomValue(random, t.size, value + 1);
        }
        uint8_t general[64] = {};
        uint8_t entering[64] = {};
        std::memcpy(general, accumulator + 1, t.size);
        std::memcpy(entering, value + 1, t.size);
        CombineAggregateValue(kind, t.type, accumulator[0] == 0, general, entering, 0);
        combine(accumulator, value);
        EXPECT_EQ(accumulator[0], 1);
        ASSERT_EQ(0, std::memcmp(accumulator + 1, general, t.size))
            << "kind " << int(kind) << " type " << int(t.type) << " case " << n;
      }
    }
  }
  EXPECT_GT(planned, 0) << "no routine was made";
}

TEST(AggregateCombineTest, AverageCountsAddWithNullAsZero) {
  struct {
    uint8_t accumulatorSet, countSet;  // the null bytes
    int32_t accumulator, count, expected;
  } cases[] = {{1, 1, 4, 3, 7}, {0, 1, 99, 3, 3}, {1, 0, 4, 99, 4}, {0, 0, 5, 5, 0}};
  for (const auto& c : cases) {
    uint8_t accumulator[5] = {c.accumulatorSet};
    uint8_t count[5] = {c.countSet};
    std::memcpy(accumulator + 1, &c.accumulator, 4);
    std::memcpy(count + 1, &c.count, 4);
    AddAverageCount(accumulator, count);
    int32_t sum = 0;
    std::memcpy(&sum, accumulator + 1, 4);
    EXPECT_EQ(accumulator[0], 1);
    EXPECT_EQ(sum, c.expected);
  }
}

}  // namespace korvel
