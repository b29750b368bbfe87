#pragma once
// TBlockCache: the cached blocks of one blob file. The cache owns its blocks in a list
// sorted by block number (bisected on a lookup) and links the same blocks into a
// most-recently-used chain (looked at first, and the source of eviction victims). Its
// capacity is the number of blocks it may hold before it takes one over; it grows
// only while every cached block is dirty or pinned.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/storage/TBlock.h"

namespace korvel {

class TBlockCache {
 public:
  TBlockCache() = default;
  TBlockCache(const TBlockCache&) = delete;
  TBlockCache& operator=(const TBlockCache&) = delete;

  // The cached block n, or nullptr: the four most recently used first, then bisection.
  TBlock* Find(int32_t number) const;
  // Puts the block into the sorted list at its place and at the head of the chain.
  TBlock* Insert(std::unique_ptr<TBlock> block);
  // Takes the block out of the list and the chain and hands it back.
  std::unique_ptr<TBlock> Remove(TBlock* block);
  // Moves the block to the head of the chain.
  void Touch(TBlock* block);
  // The least recently used block that is neither dirty nor pinned, or nullptr.
  TBlock* LeastRecentlyUsedClean() const;
  // Every block in block order.
  const std::vector<std::unique_ptr<TBlock>>& Blocks() const { return sorted_; }
  // Hands every block back (in block order) and leaves the cache empty.
  std::vector<std::unique_ptr<TBlock>> TakeAll();

  size_t Count() const { return sorted_.size(); }
  size_t Capacity() const { return capacity_; }
  void SetCapacity(size_t capacity) { capacity_ = capacity; }
  bool Full() const { return sorted_.size() >= capacity_; }

 private:
  size_t IndexOf(int32_t number) const;  // first index whose number is >= number
  void LinkAtHead(TBlock* block);
  void Unlink(TBlock* block);

  std::vector<std::unique_ptr<TBlock>> sorted_;
  TBlock* newest_ = nullptr;
  TBlock* oldest_ = nullptr;
  size_t capacity_ = 0;
};

}  // namespace korvel
