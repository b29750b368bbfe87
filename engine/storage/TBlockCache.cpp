/*
 * Holds the cached blocks in two orders at once: a vector sorted by block number, which owns them,
 * and a linked list through the blocks from the newest use to the oldest. Insert and Remove keep
 * both in step, Touch changes just the list, and LeastRecentlyUsedClean walks it from the old end.
 * The binary search relies on a block's number staying the same while it is cached.
 */
#include "engine/storage/TBlockCache.h"

#include <algorithm>

namespace korvel {

size_t TBlockCache::IndexOf(int32_t number) const {
  auto it = std::lower_bound(sorted_.begin(), sorted_.end(), number,
                             [](const std::unique_ptr<TBlock>& b, int32_t n) { return b->Number() < n; });
  return static_cast<size_t>(it - sorted_.begin());
}

// Tries the four most recently used blocks before the binary search. The order of use stays as it
// was; Touch is what changes it.
TBlock* TBlockCache::Find(int32_t number) const {
  int looked = 0;
  for (TBlock* b = newest_; b != nullptr && looked < 4; b = b->older, ++looked) {
    if (b->Number() == number) return b;
  }
  size_t i = IndexOf(number);
  return i < sorted_.size() && sorted_[i]->Number() == number ? sorted_[i].get() : nullptr;
}

TBlock* TBlockCache::Insert(std::unique_ptr<TBlock> block) {
  TBlock* raw = block.get();
  // Appended blocks carry the highest number: they go to the end without a search.
  size_t i = sorted_.empty() || sorted_.back()->Number() < raw->Number() ? sorted_.size() : IndexOf(raw->Number());
  sorted_.insert(sorted_.begin() + static_cast<std::ptrdiff_t>(i), std::move(block));
  LinkAtHead(raw);
  return raw;
}

std::unique_ptr<TBlock> TBlockCache::Remove(TBlock* block) {
  // The search gives the first position with this number; the scan from there compares addresses,
  // so the very object passed in is removed.
  size_t i = IndexOf(block->Number());
  while (i < sorted_.size() && sorted_[i].get() != block) ++i;
  if (i == sorted_.size()) return nullptr;
  std::unique_ptr<TBlock> owned = std::move(sorted_[i]);
  sorted_.erase(sorted_.begin() + static_cast<std::ptrdiff_t>(i));
  Unlink(block);
  return owned;
}

void TBlockCache::Touch(TBlock* block) {
  if (newest_ == block) return;
  Unlink(block);
  LinkAtHead(block);
}

TBlock* TBlockCache::LeastRecentlyUsedClean() const {
  for (TBlock* b = oldest_; b != nullptr; b = b->newer) {
    // A dirty block holds changes not yet saved and a pinned one is in use, so both are passed
    // over; null means no block qualifies.
    if (!b->Dirty() && b->PinCount() == 0) return b;
  }
  return nullptr;
}

std::vector<std::unique_ptr<TBlock>> TBlockCache::TakeAll() {
  std::vector<std::unique_ptr<TBlock>> all = std::move(sorted_);
  sorted_.clear();
  // The links are cut so that no block handed out points to one the caller may have freed.
  for (auto& b : all) b->newer = b->older = nullptr;
  newest_ = oldest_ = nullptr;
  return all;
}

void TBlockCache::LinkAtHead(TBlock* block) {
  block->older = newest_;
  block->newer = nullptr;
  if (newest_ != nullptr) newest_->newer = block;
  newest_ = block;
  if (oldest_ == nullptr) oldest_ = block;
}

void TBlockCache::Unlink(TBlock* block) {
  if (block->newer != nullptr) block->newer->older = block->older;
  else newest_ = block->older;
  if (block->older != nullptr) block->older->newer = block->newer;
  else oldest_ = block->newer;
  block->newer = block->older = nullptr;
}

}  // namespace korvel
