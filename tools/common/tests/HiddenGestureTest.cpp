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
