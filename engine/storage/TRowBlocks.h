#pragma once
// TRowBlocks: the memory of a table's kept new records, in blocks of one size that are
// never moved or copied once taken. The first blocks, all a small result needs, come
// from the heap: memory the process has used before. Past those the blocks are carved
// from large blocks (TLargeBlock), so that a large result costs few page faults; a
// large block is taken only when it fits whole within the bytes the caller allows.
// When the records are dropped the first heap block and the first large block stay as
// spares for the next records: a result filled again and again takes no new memory
// each time.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/storage/TLargeBlock.h"

namespace korvel {

class TRowBlocks {
 public:
  // Blocks taken from now on hold `bytes` each; there must be none at the time.
  void SetBlockBytes(size_t bytes);
  size_t BlockBytes() const { return blockBytes_; }
  // A new block after the others. `limit` is the most bytes the blocks may take.
  uint8_t* Take(size_t limit);
  uint8_t* operator[](size_t index) const { return blocks_[index]; }
  size_t Count() const { return blocks_.size(); }
  // The large blocks the blocks are carved from.
  size_t LargeCount() const { return largeBlocks_.size(); }
  // Keeps the first `count` blocks and gives the memory of the others back.
  void Keep(size_t count);
  // Gives every block back but the spares.
  void Clear();

 private:
  static constexpr uint32_t kFromHeap = UINT32_MAX;

  uint8_t* TakeFromHeap();
  uint8_t* CarveFromLarge(size_t limit);

  size_t blockBytes_ = 0;
  std::vector<uint8_t*> blocks_;
  // For each block, the large block it was carved from, or kFromHeap.
  std::vector<uint32_t> sourceOf_;
  std::vector<std::unique_ptr<uint8_t[]>> heapBlocks_;  // in the order taken
  std::vector<TLargeBlock> largeBlocks_;                // in the order taken
  size_t carved_ = 0;  // bytes carved from the last large block; none is carved after Keep
  std::unique_ptr<uint8_t[]> spareHeapBlock_;
  size_t spareHeapBytes_ = 0;
  TLargeBlock spareLarge_;
};

}  // namespace korvel
