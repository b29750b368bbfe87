#include "engine/storage/BringInPages.h"

#include <sys/mman.h>
#include <unistd.h>

namespace korvel {
namespace {

// Below this the call costs about what the faults it saves do.
constexpr size_t kShortestBroughtIn = 64 * 1024;

}  // namespace

void BringInPages(void* data, size_t bytes) {
  if (bytes < kShortestBroughtIn) return;
  static const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto start = reinterpret_cast<uintptr_t>(data);
  const uintptr_t first = (start + page - 1) & ~(page - 1);
  const uintptr_t end = (start + bytes) & ~(page - 1);
  // Only pages wholly inside the range: the heap's neighbours of a buffer are no
  // concern of this one. A kernel that refuses the request leaves the faults to come.
  if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
}

void ReserveBroughtIn(std::vector<uint8_t>& buffer, size_t bytes) {
  if (bytes <= buffer.capacity()) return;
  buffer.reserve(bytes);
  BringInPages(buffer.data() + buffer.size(), buffer.capacity() - buffer.size());
}

}  // namespace korvel
