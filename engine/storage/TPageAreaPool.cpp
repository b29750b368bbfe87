#include "engine/storage/TPageAreaPool.h"

#include <algorithm>
#include <bit>
#include <new>
#include <utility>
#include <vector>

namespace korvel {

TPageAreaPool& TPageAreaPool::Shared() {
  static TPageAreaPool* const pool = new TPageAreaPool(kSharedHeapBytes);
  return *pool;
}

uint8_t* TPageAreaPool::Allocate(size_t bytes) {
  if (bytes > kLargestPooled) return static_cast<uint8_t*>(::operator new(bytes));
  const size_t size = ClassBytes(bytes);
  std::lock_guard<std::mutex> hold(mutex_);
  if (uint8_t* area = TakeFreed(size)) {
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

// A freed area of the class of `size`, else the front of the smallest freed area of
// a larger class, whose rest is freed in the class it fills; nullptr when no freed
// area is large enough. Pages change size classes all the time (an area grows by an
// eighth as entries arrive, a page read afresh takes the size it needs), so areas
// freed in one class would otherwise pile up there while new blocks were taken for
// others: a large transaction's index pages held twice their bytes in blocks.
uint8_t* TPageAreaPool::TakeFreed(size_t size) {
  const size_t wanted = ClassOf(size);
  const uint64_t fits = freeClasses_ & (~uint64_t{0} << wanted);
  if (fits == 0) return nullptr;
  const auto found = static_cast<size_t>(std::countr_zero(fits));
  TFreeArea* freed = freeAreas_[found];
  freeAreas_[found] = freed->next;
  if (freeAreas_[found] == nullptr) freeClasses_ &= ~(uint64_t{1} << found);
  uint8_t* area = reinterpret_cast<uint8_t*>(freed);
  if (found > wanted) PutFreed(area + size, (found - wanted) * kClassBytes);
  return area;
}

void TPageAreaPool::PutFreed(uint8_t* area, size_t size) noexcept {
  const size_t at = ClassOf(size);
  freeAreas_[at] = new (area) TFreeArea{freeAreas_[at]};
  freeClasses_ |= uint64_t{1} << at;
}

// Before a new block is taken: freed areas that lie side by side in one block become
// one (cut in areas of the largest class where longer). True when any did. Freed
// areas are kept in their classes only, so this sorts them by address; it waits until
// kJoinAfterBytes were freed since it last ran, so that its cost is spread over
// hundreds of areas.
bool TPageAreaPool::JoinFreed() {
  freedSinceJoin_ = 0;
  std::vector<std::pair<uint8_t*, size_t>> freed;
  for (size_t c = 0; c < kClassCount; ++c) {
    for (TFreeArea* area = freeAreas_[c]; area != nullptr; area = area->next) {
      freed.emplace_back(reinterpret_cast<uint8_t*>(area), (c + 1) * kClassBytes);
    }
  }
  if (freed.size() < 2) return false;
  std::sort(freed.begin(), freed.end());
  std::fill(std::begin(freeAreas_), std::end(freeAreas_), nullptr);
  freeClasses_ = 0;
  bool joined = false;
  const auto keep = [this](uint8_t* at, size_t bytes) {
    for (; bytes > kLargestPooled; at += kLargestPooled, bytes -= kLargestPooled) PutFreed(at, kLargestPooled);
    PutFreed(at, bytes);
  };
  auto block = blocks_.cend();
  uint8_t* start = nullptr;
  size_t bytes = 0;
  for (const auto& [at, size] : freed) {
    if (start + bytes == at && reinterpret_cast<std::byte*>(at) < block->Data() + block->Size()) {
      bytes += size;
      joined = true;
      continue;
    }
    if (start != nullptr) keep(start, bytes);
    start = at;
    bytes = size;
    block = BlockAfter(reinterpret_cast<std::byte*>(at)) - 1;
  }
  keep(start, bytes);
  return joined;
}

// The next `size` bytes of the newest block; a new block when they do not fit. The
// rest of a block too short for the area is left unused (less than 16 KB of 2 MB).
uint8_t* TPageAreaPool::TakeFromBlocks(size_t size) {
  if (bumpNext_ == nullptr || static_cast<size_t>(bumpEnd_ - bumpNext_) < size) {
    if (freedSinceJoin_ >= kJoinAfterBytes && JoinFreed()) {
      if (uint8_t* area = TakeFreed(size)) return area;
    }
    TLargeBlock block(TLargeBlock::kUnitBytes, TLargeBlock::TFill::Now);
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
  freedSinceJoin_ += size;
  if (blockInUse_ == 0) {
    GiveBackBlocks();
    return;
  }
  PutFreed(area, size);
}

void TPageAreaPool::GiveBackBlocks() noexcept {
  std::fill(std::begin(freeAreas_), std::end(freeAreas_), nullptr);
  freeClasses_ = 0;
  freedSinceJoin_ = 0;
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
