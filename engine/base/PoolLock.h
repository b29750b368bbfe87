#pragma once
// The lock of a process-wide pool (expression nodes, record bitmaps), taken only where
// the process runs more than one thread. A filter switch passes through the pools a
// dozen times, and in a process that has never started a second thread no one else can
// be inside a pool meanwhile: the C library clears its single-thread flag before a
// second thread first runs, so a thread that finds the flag set is alone while it
// works on the pool.

#include <mutex>
#include <sys/single_threaded.h>

namespace korvel {

template <typename Mutex>
std::unique_lock<Mutex> LockPool(Mutex& mutex) {
  if (__libc_single_threaded) return std::unique_lock<Mutex>(mutex, std::defer_lock);
  return std::unique_lock<Mutex>(mutex);
}

}  // namespace korvel
