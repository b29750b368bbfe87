#pragma once
// TLargeBlock: memory for a large result or cache, taken from the system in whole units
// of 2 MB (aligned to 2 MB), filled in one call when asked to (TFill::Now) instead of one
// page fault per 4 KB. Where the kernel refuses the mapping the block comes from the
// heap instead; when neither can give the memory, std::bad_alloc is raised, as for any
// allocation.
//
// The mapping is not marked for huge pages. A fresh huge page must be a free 2 MB run
// of memory, and free runs of that size are what a virtual machine's kernel hands back
// to its host (free page reporting) and a busy machine's kernel must first compact: on
// the machines measured, filling a block of fresh huge pages took 18 to 25 ms a block
// a few seconds after other programs had freed memory (0.3 to 1.1 ms when huge pages
// freed just before were taken again), against 0.7 ms a block in small pages; a cache
// of 30 MB then took half a second to fill. The small pages' TLB cost is not measurable
// beside that.
//
// Small amounts do not belong here: a block is never less than one unit. Up to
// kMostSpareMappings mappings of one unit are kept by the process when given back
// and serve the next blocks of that size; their memory goes back to the system meanwhile.

#include <cstddef>

namespace korvel {

class TLargeBlock {
 public:
  static constexpr size_t kUnitBytes = size_t{2} << 20;
  static constexpr size_t kMostSpareMappings = 32;

  // When a mapping's memory is brought in: page by page as it is first written, or
  // all at once when the block is made (for memory that will be filled soon anyway:
  // one call then costs far less than a fault per page).
  enum class TFill { OnFirstTouch, Now };

  TLargeBlock() = default;
  // At least `bytes`, rounded up to whole units.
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
