#include "engine/storage/TBlockStack.h"

namespace korvel {

std::unique_ptr<TBlock> TBlockStack::Pop() {
  if (spare_.empty()) return std::make_unique<TBlock>(file_);
  std::unique_ptr<TBlock> block = std::move(spare_.back());
  spare_.pop_back();
  block->Clear();
  block->ClearPins();
  return block;
}

void TBlockStack::Push(std::unique_ptr<TBlock> block) {
  if (!block || spare_.size() >= kCapacity) return;
  spare_.push_back(std::move(block));
}

}  // namespace korvel
