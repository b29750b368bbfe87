/*
 * Runs AttemptWithinBudget over a table of budgets, with a wait function that records each request
 * instead of sleeping. Waits fall only between attempts, so five failures give four waits of 7 ms.
 */
#include "engine/base/LockAttempts.h"

#include <vector>

#include <gtest/gtest.h>

using namespace korvel;

TEST(LockAttempts, TriesUpToTheBudgetWithAWaitBetweenAttempts) {
  struct Case {
    int32_t attempts;
    int succeedsAt;  // 0: never
    bool result;
    int tries;
    int waits;
  } cases[] = {
      {5, 1, true, 1, 0},
      {5, 3, true, 3, 2},
      {5, 5, true, 5, 4},
      {5, 0, false, 5, 4},
      {1, 0, false, 1, 0},
  };
  for (const Case& c : cases) {
    std::vector<uint32_t> waits;
    SetLockAttemptBudget({c.attempts, 7});
    SetLockWaitFunction([&](uint32_t ms) { waits.push_back(ms); });
    int tries = 0;
    // The count is raised before the comparison, so succeedsAt 0 never matches and every attempt
    // fails.
    bool result = AttemptWithinBudget([&] { return ++tries == c.succeedsAt; });
    EXPECT_EQ(result, c.result) << c.attempts << "/" << c.succeedsAt;
    EXPECT_EQ(tries, c.tries);
    EXPECT_EQ(waits, std::vector<uint32_t>(c.waits, 7u));
  }
  ResetLockAttemptBudget();
  EXPECT_EQ(LockAttemptBudget().Attempts, 32767);
  EXPECT_EQ(LockAttemptBudget().WaitMilliseconds, 3u);
}
