#pragma once
// TBlockStack: the blob file's pool of spare block objects, so that the cache reuses
// objects and their data buffers instead of making new ones. It keeps at most 32.

#include <memory>
#include <vector>

#include "engine/storage/TBlock.h"

namespace korvel {

class TBlockStack {
 public:
  static constexpr size_t kCapacity = 32;

  explicit TBlockStack(TBlobFile& file) : file_(file) {}

  // The last spare object, cleared, or a new one.
  std::unique_ptr<TBlock> Pop();
  // Keeps the object for reuse unless the pool is full; then it is destroyed.
  void Push(std::unique_ptr<TBlock> block);
  size_t Count() const { return spare_.size(); }

 private:
  TBlobFile& file_;
  std::vector<std::unique_ptr<TBlock>> spare_;
};

}  // namespace korvel
