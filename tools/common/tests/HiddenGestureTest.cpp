#include "tools/common/HiddenGesture.h"

#include <gtest/gtest.h>

using namespace tools;

namespace {

TEST(HiddenGestureTest, SecondKeyCountsOnlyWithinFifteenSecondsOfTheFirst) {
  int64_t now = 100000;
  HiddenGesture gesture([&] { return now; });
  EXPECT_FALSE(gesture.SecondKey());  // no first key: 100 s since the start
  gesture.FirstKey();
  now += 14999;
  EXPECT_TRUE(gesture.SecondKey());
  EXPECT_TRUE(gesture.SecondKey());  // again within the window: counts again
  now += 1;
  EXPECT_FALSE(gesture.SecondKey());
  gesture.FirstKey();
  EXPECT_TRUE(gesture.SecondKey());
}

TEST(HiddenGestureTest, WithoutAFirstKeyOnlyTheMachinesFirstFifteenSecondsCount) {
  int64_t now = 3000;
  HiddenGesture gesture([&] { return now; });
  EXPECT_TRUE(gesture.SecondKey());
  now = 15000;
  EXPECT_FALSE(gesture.SecondKey());
}

TEST(HiddenGestureTest, LongUptimesDoNotWrap) {
  int64_t now = int64_t{60} * 24 * 3600 * 1000;  // sixty days: past 32 bits
  HiddenGesture gesture([&] { return now; });
  gesture.FirstKey();
  now += 10;
  EXPECT_TRUE(gesture.SecondKey());
}

}  // namespace

namespace {

// The second key counts below 15,000 ms after the first and not at 15,000, whatever
// the machine's uptime: also past the 24.8 days where a 32-bit count of milliseconds
// would have turned negative.
TEST(HiddenGestureTest, TheFifteenSecondRuleHoldsAtEveryUptime) {
  constexpr int64_t kDay = int64_t{24} * 3600 * 1000;
  for (const int64_t uptime : {int64_t{20000}, 24 * kDay, 25 * kDay, int64_t{1} << 32, 50 * kDay}) {
    SCOPED_TRACE(uptime);
    int64_t now = uptime;
    HiddenGesture gesture([&] { return now; });
    EXPECT_FALSE(gesture.SecondKey());  // no first key yet
    gesture.FirstKey();
    now += 14999;
    EXPECT_TRUE(gesture.SecondKey());
    now += 1;
    EXPECT_FALSE(gesture.SecondKey());
  }
}

}  // namespace
