#include "engine/storage/TLargeBlock.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace korvel {
namespace {

// A mapping of `bytes` (whole units) starting on a unit boundary: one unit more is
// mapped and the ends around the aligned part are given back. nullptr when the kernel
// refuses.
std::byte* MapAligned(size_t bytes, TLargeBlock::TFill fill) {
  const size_t mapped = bytes + TLargeBlock::kUnitBytes;
  void* at = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (at == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<uintptr_t>(at);
  const uintptr_t aligned = (start + TLargeBlock::kUnitBytes - 1) & ~(TLargeBlock::kUnitBytes - 1);
  if (aligned > start) munmap(at, aligned - start);
  const uintptr_t end = start + mapped;
  if (end > aligned + bytes) munmap(reinterpret_cast<void*>(aligned + bytes), end - (aligned + bytes));
  // Kernels without this request leave the pages to come in on first touch.
  if (fill == TLargeBlock::TFill::Now) madvise(reinterpret_cast<void*>(aligned), bytes, MADV_POPULATE_WRITE);
  return reinterpret_cast<std::byte*>(aligned);
}

// Mappings of one unit given back by their blocks, kept for the next blocks of
// the process, which then take an aligned mapping without mapping anew. Their memory
// goes back to the system at once: pages merely marked free (MADV_FREE) still count
// as the process's resident memory until the kernel runs short, so a process that
// dropped its caches and then grew its heap held both. A block that reuses a kept
// mapping has its memory brought in again like fresh memory.
class TSpareMappings {
 public:
  static TSpareMappings& Process() {
    static TSpareMappings* const spares = new TSpareMappings;  // never destroyed: blocks may outlive statics
    return *spares;
  }
  std::byte* Take() {
    std::lock_guard<std::mutex> hold(mutex_);
    if (kept_.empty()) return nullptr;
    std::byte* mapping = kept_.back();
    kept_.pop_back();
    return mapping;
  }
  // False when enough are kept already: the caller gives the mapping back itself.
  bool Keep(std::byte* mapping) {
    std::lock_guard<std::mutex> hold(mutex_);
    if (kept_.size() >= TLargeBlock::kMostSpareMappings) return false;
    madvise(mapping, TLargeBlock::kUnitBytes, MADV_DONTNEED);
    kept_.push_back(mapping);
    return true;
  }

 private:
  std::mutex mutex_;
  std::vector<std::byte*> kept_;
};

}  // namespace

TLargeBlock::TLargeBlock(size_t bytes, TFill fill) {
  constexpr size_t kMost = std::numeric_limits<size_t>::max() / 2;
  if (bytes > kMost) throw std::bad_alloc();
  const size_t rounded = (std::max<size_t>(bytes, 1) + kUnitBytes - 1) & ~(kUnitBytes - 1);
  if (rounded == kUnitBytes && (data_ = TSpareMappings::Process().Take()) != nullptr) {
    if (fill == TFill::Now) madvise(data_, rounded, MADV_POPULATE_WRITE);
    bytes_ = rounded;
    mapped_ = true;
    return;
  }
  data_ = MapAligned(rounded, fill);
  mapped_ = data_ != nullptr;
  if (!mapped_) data_ = static_cast<std::byte*>(::operator new(rounded));
  bytes_ = rounded;
}

TLargeBlock::TLargeBlock(TLargeBlock&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      bytes_(std::exchange(other.bytes_, 0)),
      mapped_(std::exchange(other.mapped_, false)) {}

TLargeBlock& TLargeBlock::operator=(TLargeBlock&& other) noexcept {
  if (this != &other) {
    Free();
    data_ = std::exchange(other.data_, nullptr);
    bytes_ = std::exchange(other.bytes_, 0);
    mapped_ = std::exchange(other.mapped_, false);
  }
  return *this;
}

TLargeBlock::~TLargeBlock() { Free(); }

void TLargeBlock::Free() noexcept {
  if (data_ == nullptr) return;
  if (!mapped_) ::operator delete(data_);
  else if (bytes_ != kUnitBytes || !TSpareMappings::Process().Keep(data_)) munmap(data_, bytes_);
  data_ = nullptr;
  bytes_ = 0;
  mapped_ = false;
}

}  // namespace korvel
