/*
 * Counts file steps and makes one chosen step fail, stop or end the process. FileStep calls
 * CountStep only while `armed` is set; plan, count and result sit in one SeamState under its
 * mutex. Disarming clears just the flag, so count and result last until the next arming.
 */
#include "platform/files/FileFaultSeam.h"

#include <signal.h>
#include <unistd.h>

#include <mutex>

namespace platform {
namespace {

struct SeamState {
  std::mutex mutex;
  TFileFaultPlan plan;
  uint64_t counted = 0;
  bool happened = false;
};

SeamState& State() {
  static SeamState state;
  return state;
}

// A depth rather than a flag, so nested scopes work; being per thread, it leaves the steps of
// other threads counted.
thread_local int alreadyAsked = 0;

}  // namespace

namespace file_fault_detail {

std::atomic<bool> armed{false};

TFileStepOutcome CountStep(TFileStep step) {
  if (alreadyAsked > 0) return TFileStepOutcome::Proceed;
  SeamState& s = State();
  std::unique_lock<std::mutex> guard(s.mutex);
  if (!(s.plan.Kinds & static_cast<uint8_t>(step))) return TFileStepOutcome::Proceed;
  ++s.counted;
  // With Step = 3, calls 1 and 2 proceed, the third acts and later ones proceed but still count.
  // Step 0 never matches, since the count is at least 1 here.
  if (s.happened || s.counted != s.plan.Step) return TFileStepOutcome::Proceed;
  s.happened = true;
  switch (s.plan.Action) {
    case TFileFaultAction::EndProcess:
      ::_exit(s.plan.ExitCode);
    case TFileFaultAction::Pause:
      // Released first, so that the process does not stop with the mutex held.
      guard.unlock();
      ::raise(SIGSTOP);
      return TFileStepOutcome::Proceed;
    case TFileFaultAction::CutShort:
      return TFileStepOutcome::CutShort;
    case TFileFaultAction::Fail:
      break;
  }
  return TFileStepOutcome::Fail;
}

}  // namespace file_fault_detail

bool FileStepAllowed(TFileStep step) {
  if (FileStep(step) == TFileStepOutcome::Proceed) return true;
  // FileFaultError locks the mutex again, which works because CountStep has released it on return.
  errno = FileFaultError();
  return false;
}

TFileStepAlreadyAsked::TFileStepAlreadyAsked() { ++alreadyAsked; }
TFileStepAlreadyAsked::~TFileStepAlreadyAsked() { --alreadyAsked; }

void ArmFileFaults(const TFileFaultPlan& plan) {
  SeamState& s = State();
  std::lock_guard<std::mutex> guard(s.mutex);
  s.plan = plan;
  s.counted = 0;
  s.happened = false;
  // Set while the mutex is held: a thread that sees the flag at once waits in CountStep until the
  // plan is complete, so the relaxed order is enough.
  file_fault_detail::armed.store(true, std::memory_order_relaxed);
}

void DisarmFileFaults() { file_fault_detail::armed.store(false, std::memory_order_relaxed); }

uint64_t FileStepsCounted() {
  SeamState& s = State();
  std::lock_guard<std::mutex> guard(s.mutex);
  return s.counted;
}

bool FileFaultHappened() {
  SeamState& s = State();
  std::lock_guard<std::mutex> guard(s.mutex);
  return s.happened;
}

int FileFaultError() {
  SeamState& s = State();
  std::lock_guard<std::mutex> guard(s.mutex);
  return s.plan.Error;
}

}  // namespace platform
