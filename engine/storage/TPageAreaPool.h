#pragma once
// TPageAreaPool: the memory behind index pages' entry areas (TPage keeps every entry of
// a page in one area of a few kilobytes). A large index cache holds thousands of pages;
// taken one by one from the heap, their areas cost a page fault per 4 KB on first touch,
// and on some machines a fault costs as much as unpacking the page. So, once the areas
// in use pass `heapBytes`, further areas are carved from 2 MB blocks (TLargeBlock),
// which are filled in whole when taken: one fault, or one call, per 2 MB.
//
// Areas of one size class (a multiple of 256 bytes, up to 16 KB) freed from a block are
// kept for the next area of that class, or of a smaller one, which takes the front of
// the smallest such area and leaves the rest freed. Before a new block is taken, freed
// areas side by side are joined (when enough were freed since the last time). When no
// block area is in use any more, every block but the newest goes back, so a process
// that closed its tables holds one block here at most. Larger areas, and the first
// `heapBytes`, come from the heap.
//
// One pool serves the whole process (Shared), guarded by a mutex: pages of tables of
// different sessions may live in different threads.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "engine/storage/TLargeBlock.h"

namespace korvel {

class TPageAreaPool {
 public:
  static constexpr size_t kClassBytes = 256;
  static constexpr size_t kLargestPooled = 16384;
  static constexpr size_t kSharedHeapBytes = 256 * 1024;

  explicit TPageAreaPool(size_t heapBytes) : heapBytes_(heapBytes) {}
  TPageAreaPool(const TPageAreaPool&) = delete;
  TPageAreaPool& operator=(const TPageAreaPool&) = delete;

  // The process's pool. It is never destroyed, so pages that outlive static objects
  // at exit still find it.
  static TPageAreaPool& Shared();

  // At least `bytes` (more than 0); raises std::bad_alloc as operator new does.
  uint8_t* Allocate(size_t bytes);
  // An area from Allocate with the same `bytes`.
  void Free(uint8_t* area, size_t bytes) noexcept;

  // For tests: the blocks held, and the bytes of block areas in use.
  size_t BlockCount() const;
  size_t BlockBytesInUse() const;

 private:
  static constexpr size_t kClassCount = kLargestPooled / kClassBytes;
  // Size classes count from 0 for areas of 1 to 256 bytes.
  static size_t ClassOf(size_t bytes) { return (bytes + kClassBytes - 1) / kClassBytes - 1; }
  static size_t ClassBytes(size_t bytes) { return (ClassOf(bytes == 0 ? 1 : bytes) + 1) * kClassBytes; }
  // A freed block area, linked through its own first bytes.
  struct TFreeArea {
    TFreeArea* next;
  };

  uint8_t* TakeFreed(size_t size);
  bool JoinFreed();
  // Keeps a freed block area of `size` (whole classes) for the next areas.
  void PutFreed(uint8_t* area, size_t size) noexcept;
  uint8_t* TakeFromBlocks(size_t size);
  // The first block that starts after `at` (blocks_ is ordered by address).
  std::vector<TLargeBlock>::const_iterator BlockAfter(const std::byte* at) const;
  bool InBlock(const uint8_t* area) const;
  void GiveBackBlocks() noexcept;

  const size_t heapBytes_;
  mutable std::mutex mutex_;
  size_t heapInUse_ = 0;
  size_t blockInUse_ = 0;
  std::vector<TLargeBlock> blocks_;  // ordered by address
  uint8_t* bumpNext_ = nullptr;      // the unused rest of the newest block
  uint8_t* bumpEnd_ = nullptr;
  TFreeArea* freeAreas_[kClassCount] = {};
  static constexpr size_t kJoinAfterBytes = size_t{1} << 20;
  size_t freedSinceJoin_ = 0;
  // Bit c set: freeAreas_[c] holds an area.
  uint64_t freeClasses_ = 0;
  static_assert(kClassCount <= 64);
};

}  // namespace korvel
