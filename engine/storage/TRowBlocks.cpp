#include "engine/storage/TRowBlocks.h"

#include <algorithm>
#include <utility>

namespace korvel {
namespace {
// Blocks from the heap until they hold this much: a result this small gains nothing
// from a 2 MB block and would leave most of one untouched.
constexpr size_t kHeapBytes = size_t{256} << 10;
}  // namespace

void TRowBlocks::SetBlockBytes(size_t bytes) { blockBytes_ = bytes; }

uint8_t* TRowBlocks::Take(size_t limit) {
  blocks_.reserve(blocks_.size() + 1);
  sourceOf_.reserve(sourceOf_.size() + 1);
  uint8_t* block = blocks_.size() * blockBytes_ >= kHeapBytes ? CarveFromLarge(limit) : nullptr;
  if (block == nullptr) block = TakeFromHeap();
  blocks_.push_back(block);
  return block;
}

uint8_t* TRowBlocks::TakeFromHeap() {
  heapBlocks_.reserve(heapBlocks_.size() + 1);
  if (spareHeapBlock_ != nullptr && spareHeapBytes_ == blockBytes_) {
    heapBlocks_.push_back(std::move(spareHeapBlock_));
  } else {
    heapBlocks_.push_back(std::make_unique_for_overwrite<uint8_t[]>(blockBytes_));
  }
  sourceOf_.push_back(kFromHeap);
  return heapBlocks_.back().get();
}

// The next block of the last large block, or of a new one when it is full and a whole
// one fits in `limit`; nullptr when none may be taken.
uint8_t* TRowBlocks::CarveFromLarge(size_t limit) {
  if (largeBlocks_.empty() || carved_ + blockBytes_ > largeBlocks_.back().Size()) {
    const size_t bytes = std::max(blockBytes_, TLargeBlock::kUnitBytes);
    if (blocks_.size() * blockBytes_ + bytes > limit) return nullptr;
    largeBlocks_.reserve(largeBlocks_.size() + 1);
    if (spareLarge_.Size() >= bytes) largeBlocks_.push_back(std::move(spareLarge_));
    else largeBlocks_.emplace_back(bytes, TLargeBlock::TFill::Now);  // rows fill it in order
    carved_ = 0;
  }
  auto* block = reinterpret_cast<uint8_t*>(largeBlocks_.back().Data()) + carved_;
  carved_ += blockBytes_;
  sourceOf_.push_back(static_cast<uint32_t>(largeBlocks_.size() - 1));
  return block;
}

void TRowBlocks::Keep(size_t count) {
  if (count >= blocks_.size()) return;
  const auto kept = sourceOf_.begin() + static_cast<std::ptrdiff_t>(count);
  const auto heapKept = static_cast<size_t>(std::count(sourceOf_.begin(), kept, kFromHeap));
  size_t largeKept = 0;
  for (auto source = sourceOf_.begin(); source != kept; ++source) {
    if (*source != kFromHeap) largeKept = std::max<size_t>(largeKept, *source + 1);
  }
  blocks_.resize(count);
  sourceOf_.resize(count);
  heapBlocks_.resize(heapKept);
  largeBlocks_.resize(largeKept);
  // Where the carving of the last kept large block had got to is not known: nothing
  // more is carved from it.
  if (!largeBlocks_.empty()) carved_ = largeBlocks_.back().Size();
}

void TRowBlocks::Clear() {
  if (!heapBlocks_.empty()) {
    spareHeapBlock_ = std::move(heapBlocks_.front());
    spareHeapBytes_ = blockBytes_;
  }
  if (!largeBlocks_.empty()) spareLarge_ = std::move(largeBlocks_.front());
  blocks_.clear();
  sourceOf_.clear();
  heapBlocks_.clear();
  largeBlocks_.clear();
  carved_ = 0;
}

}  // namespace korvel
