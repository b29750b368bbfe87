#include "engine/storage/TPageAreaPool.h"

#include <algorithm>
#include <new>

namespace korvel {

TPageAreaPool& TPageAreaPool::Shared() {
  static TPageAreaPool* const pool = new TPageAreaPool(kSharedHeapBytes);
  return *pool;
}

uint8_t* TPageAreaPool::Allocate(size_t bytes) {
  if (bytes > kLargestPooled) return static_cast<uint8_t*>(::operator new(bytes));
  const size_t size = ClassBytes(bytes);
  std::lock_guard<std::mutex> hold(mutex_);
  TFreeArea*& freed = freeAreas_[ClassOf(size)];
  if (freed != nullptr) {
    uint8_t* area = reinterpret_cast<uint8_t*>(freed);
    freed = freed->next;
    blockInUse_ += size;
    return area;
  }
  if (heapInUse_ + size <= heapBytes_) {
    uint8_t* area = static_cast<uint8_t*>(::operator new(size));
    heapInUse_ += size;
    return area;
  }
  uint8_t* area = TakeFromBlocks(size);
  blockInUse_ += size;
  return area;
}

// The next `size` bytes of the newest block; a new block when they do not fit. The
// rest of a block too short for the area is left unused (less than 16 KB of 2 MB).
uint8_t* TPageAreaPool::TakeFromBlocks(size_t size) {
  if (bumpNext_ == nullptr || static_cast<size_t>(bumpEnd_ - bumpNext_) < size) {
    TLargeBlock block(TLargeBlock::kHugePageBytes, TLargeBlock::TFill::Now);
    bumpNext_ = reinterpret_cast<uint8_t*>(block.Data());
    bumpEnd_ = bumpNext_ + block.Size();
    const std::byte* start = block.Data();
    blocks_.insert(BlockAfter(start), std::move(block));
  }
  uint8_t* area = bumpNext_;
  bumpNext_ += size;
  return area;
}

std::vector<TLargeBlock>::const_iterator TPageAreaPool::BlockAfter(const std::byte* at) const {
  return std::upper_bound(blocks_.begin(), blocks_.end(), at,
                          [](const std::byte* data, const TLargeBlock& block) { return data < block.Data(); });
}

bool TPageAreaPool::InBlock(const uint8_t* area) const {
  const auto* at = reinterpret_cast<const std::byte*>(area);
  const auto after = BlockAfter(at);
  if (after == blocks_.begin()) return false;
  const TLargeBlock& block = *(after - 1);
  return at < block.Data() + block.Size();
}

void TPageAreaPool::Free(uint8_t* area, size_t bytes) noexcept {
  if (area == nullptr) return;
  if (bytes > kLargestPooled) {
    ::operator delete(area);
    return;
  }
  const size_t size = ClassBytes(bytes);
  std::lock_guard<std::mutex> hold(mutex_);
  if (!InBlock(area)) {
    heapInUse_ -= size;
    ::operator delete(area);
    return;
  }
  blockInUse_ -= size;
  if (blockInUse_ == 0) {
    GiveBackBlocks();
    return;
  }
  TFreeArea*& freed = freeAreas_[ClassOf(size)];
  freed = new (area) TFreeArea{freed};
}

void TPageAreaPool::GiveBackBlocks() noexcept {
  std::fill(std::begin(freeAreas_), std::end(freeAreas_), nullptr);
  if (blocks_.empty()) return;
  // The newest block stays, emptied, for the next areas: a cache that comes and goes
  // around the heap allowance would otherwise take and fill a new block each time.
  TLargeBlock spare = std::move(blocks_.back());
  blocks_.clear();
  bumpNext_ = reinterpret_cast<uint8_t*>(spare.Data());
  bumpEnd_ = bumpNext_ + spare.Size();
  blocks_.push_back(std::move(spare));
}

size_t TPageAreaPool::BlockCount() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return blocks_.size();
}

size_t TPageAreaPool::BlockBytesInUse() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return blockInUse_;
}

}  // namespace korvel
