#pragma once
// TLargeBlock: memory for a large result or cache, taken from the system in whole huge
// pages (2 MB, aligned) and marked for the kernel to back with huge pages. Filling it
// costs a page fault per 2 MB instead of one per 4 KB, and reading it scattered costs
// few TLB entries. Where the kernel refuses the mapping the block comes from the heap
// instead; where it refuses huge pages the mapping keeps small ones. When neither can
// give the memory, std::bad_alloc is raised, as for any allocation.
//
// Small amounts do not belong here: a block is never less than one huge page. Up to
// kMostSpareMappings mappings of one huge page are kept by the process when given back
// and serve the next blocks of that size; their memory goes back to the system meanwhile.

#include <cstddef>

namespace korvel {

class TLargeBlock {
 public:
  static constexpr size_t kHugePageBytes = size_t{2} << 20;
  static constexpr size_t kMostSpareMappings = 32;

  // When a mapping's memory is brought in: page by page as it is first written, or
  // all at once when the block is made (for memory that will be filled soon anyway:
  // one call then costs far less than a fault per page where huge pages are refused).
  enum class TFill { OnFirstTouch, Now };

  TLargeBlock() = default;
  // At least `bytes`, rounded up to whole huge pages.
  explicit TLargeBlock(size_t bytes, TFill fill = TFill::OnFirstTouch);
  TLargeBlock(TLargeBlock&& other) noexcept;
  TLargeBlock& operator=(TLargeBlock&& other) noexcept;
  ~TLargeBlock();

  std::byte* Data() const { return data_; }
  size_t Size() const { return bytes_; }
  // Whether the memory is a mapping of its own (not heap memory).
  bool Mapped() const { return mapped_; }

 private:
  void Free() noexcept;

  std::byte* data_ = nullptr;
  size_t bytes_ = 0;
  bool mapped_ = false;
};

}  // namespace korvel
