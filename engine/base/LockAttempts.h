#pragma once
// How long the engine keeps trying a byte-range lock of a table file. A lock attempt
// that fails is repeated after a short wait, up to a budget of attempts (32767
// attempts 3 ms apart, about 98 seconds). Tests shorten the budget, or replace the
// wait, through this process-wide setting so that a refused lock fails at once.

#include <cstdint>
#include <functional>

namespace korvel {

struct TLockAttemptBudget {
  int32_t Attempts = 32767;
  uint32_t WaitMilliseconds = 3;
};

TLockAttemptBudget LockAttemptBudget();
void SetLockAttemptBudget(const TLockAttemptBudget& budget);
// Back to 32767 attempts, 3 ms apart, and the real wait.
void ResetLockAttemptBudget();

// The wait between attempts; an empty function restores the real sleep.
using TLockWaitFunction = std::function<void(uint32_t milliseconds)>;
void SetLockWaitFunction(TLockWaitFunction wait);
// Waits through the installed function (record-lock retries use it as well).
void LockWait(uint32_t milliseconds);

// Runs `attempt` until it succeeds or the budget is spent: the first attempt at once;
// after the k-th failure it gives up when k reaches the budget's attempts, otherwise
// it waits and tries again (at most Attempts tries and Attempts - 1 waits).
bool AttemptWithinBudget(const std::function<bool()>& attempt);

}  // namespace korvel
