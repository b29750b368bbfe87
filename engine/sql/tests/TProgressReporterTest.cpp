// The percents a row loop tells: each count's percent (count × 100 ÷ total, cut to a
// whole number) is told when it reached the last one told plus the step, and only then.

#include <gtest/gtest.h>

#include <vector>

#include "engine/sql/TProgressReporter.h"

namespace korvel {
namespace {

// The percents told for counts 1 to `last`, worked out for every count.
std::vector<int32_t> ExpectedPercents(int32_t total, int32_t step, int32_t last) {
  std::vector<int32_t> told;
  int32_t lastTold = 0;
  for (int32_t count = 1; count <= last; ++count) {
    const int32_t percent = total > 0 ? static_cast<int32_t>(int64_t{count} * 100 / total) : 100;
    if (percent >= lastTold + step) {
      told.push_back(percent);
      lastTold = percent;
    }
  }
  return told;
}

TEST(TProgressReporter, TellsEachPercentAtTheCountThatReachesIt) {
  struct Case {
    int32_t total;
    int32_t step;
  } cases[] = {{1, 1}, {3, 1}, {7, 5}, {99, 1}, {100, 10}, {101, 10}, {250, 3}, {1000, 7},
               {37, 0}, {37, -5}, {0, 5}, {0, 0}, {200000, 5}, {12, 100}};
  for (const Case& c : cases) {
    const int32_t last = c.total + c.total / 2 + 3;
    std::vector<int32_t> told;
    TProgressReporter reporter(c.total, c.step, [&told](int32_t percent, bool&) { told.push_back(percent); });
    for (int32_t count = 1; count <= last; ++count) reporter.ReportCount(count);
    EXPECT_EQ(told, ExpectedPercents(c.total, c.step, last)) << "total " << c.total << " step " << c.step;
  }
}

}  // namespace
}  // namespace korvel
