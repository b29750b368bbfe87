#pragma once
// TBlockStack: the blob file's pool of spare block objects (at most 32), so that the
// cache reuses objects and their data buffers. A block taken again is cleared. The
// spares hold the data bytes of the block size they were made for: a new block size
// empties the pool.

#include <memory>

#include "engine/storage/TBlock.h"
#include "engine/storage/TObjectPool.h"

namespace korvel {

class TBlockStack : public TObjectPool<TBlockStack, TBlock, 32> {
 public:
  explicit TBlockStack(TBlobFile& file) : file_(file) {}
  std::unique_ptr<TBlock> Make() const { return TBlock::Make(file_); }
  static void Reset(TBlock& block);

 private:
  TBlobFile& file_;
};

}  // namespace korvel
