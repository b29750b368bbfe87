/*
 * Counts forks with a handler that runs only in the child, leaving the parent's count unchanged.
 */
#include "engine/base/ProcessForks.h"

#include <pthread.h>

#include <atomic>
#include <cerrno>

namespace korvel {
namespace {

std::atomic<uint32_t> forks{0};
void CountFork() { forks.fetch_add(1, std::memory_order_relaxed); }
// Registration happens during static initialization; forks made before it go uncounted.
[[maybe_unused]] const int forkWatch = ::pthread_atfork(nullptr, nullptr, &CountFork);

}  // namespace

uint32_t ProcessForks() { return forks.load(std::memory_order_relaxed); }

bool SetupRefusedForGood(int error) { return error == ENOSYS || error == EPERM || error == EACCES || error == EINVAL; }

}  // namespace korvel
