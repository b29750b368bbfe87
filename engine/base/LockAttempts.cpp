/*
 * Keeps one process-wide retry budget and wait function behind a mutex and repeats a failing lock
 * attempt with them. AttemptWithinBudget copies the budget once per call, while LockWait fetches
 * the wait function anew each time, so a changed budget leaves a running loop alone but a changed
 * wait function reaches it at the next wait.
 */
#include "engine/base/LockAttempts.h"

#include <chrono>
#include <mutex>
#include <thread>

namespace korvel {
namespace {

struct Settings {
  std::mutex mutex;
  TLockAttemptBudget budget;
  TLockWaitFunction wait;
};

Settings& Current() {
  static Settings settings;
  return settings;
}

}  // namespace

TLockAttemptBudget LockAttemptBudget() {
  std::lock_guard<std::mutex> guard(Current().mutex);
  return Current().budget;
}

void SetLockAttemptBudget(const TLockAttemptBudget& budget) {
  std::lock_guard<std::mutex> guard(Current().mutex);
  Current().budget = budget;
}

void ResetLockAttemptBudget() {
  std::lock_guard<std::mutex> guard(Current().mutex);
  Current().budget = TLockAttemptBudget{};
  Current().wait = nullptr;
}

void SetLockWaitFunction(TLockWaitFunction wait) {
  std::lock_guard<std::mutex> guard(Current().mutex);
  Current().wait = std::move(wait);
}

void LockWait(uint32_t milliseconds) {
  // Copied out so that the mutex is not held during the wait; otherwise waiting threads would
  // block each other, and a wait function that changes these settings would lock the mutex twice.
  TLockWaitFunction wait;
  {
    std::lock_guard<std::mutex> guard(Current().mutex);
    wait = Current().wait;
  }
  if (wait) {
    wait(milliseconds);
  } else {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  }
}

bool AttemptWithinBudget(const std::function<bool()>& attempt) {
  if (attempt()) return true;
  // Most locks are had at once: the budget (behind a lock of its own) is asked only
  // once the first attempt failed.
  const TLockAttemptBudget budget = LockAttemptBudget();
  for (int32_t failures = 1; failures < budget.Attempts; ++failures) {
    LockWait(budget.WaitMilliseconds);
    if (attempt()) return true;
  }
  return false;
}

}  // namespace korvel
