#pragma once
// Reads of several byte ranges of one open file in one system call. A walk in key
// order over records stored in the order they were added reads ranges that lie far
// apart in the file, one positioned read each; handed over together through the
// kernel's submission ring (io_uring), they cost one call, and the ranges the page
// cache holds are copied at once. Where the ring cannot be had (a kernel without it,
// a sandbox that refuses it), each range is read by a positioned read, as before.

#include <cstddef>
#include <cstdint>

namespace platform {

struct TScatteredRead {
  int64_t Offset = 0;
  void* Buffer = nullptr;
  uint32_t Count = 0;
  // Bytes read (fewer than Count only at the end of the file), -1 on failure.
  int64_t Result = 0;
};

// Reads every range of `reads` from the file open as `fd`; false when any failed.
bool ReadScattered(int fd, TScatteredRead* reads, size_t count);

}  // namespace platform
