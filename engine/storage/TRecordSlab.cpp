#include "engine/storage/TRecordSlab.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "engine/storage/TLargeBlock.h"

namespace korvel {
namespace {
// A table with a few cached records (a small result) takes a small block; blocks grow
// as the cache does, up to a size where one more allocation is nothing next to the
// records it serves. Past that a large cache takes whole 2 MB blocks (TLargeBlock),
// brought in at once: faulting a cache of many megabytes in 4 KB at a time costs
// more than reading its records.
constexpr size_t kFirstBlockBytes = size_t{4} << 10;
constexpr size_t kLargestHeapBlockBytes = size_t{256} << 10;
constexpr size_t kNowhere = std::numeric_limits<size_t>::max();
}  // namespace

// One allocation holding records side by side, each followed by its bytes. Records are
// carved in turn; once carved they live as long as the block, as the block's spares
// while nobody uses them.
class TRecordBlock {
 public:
  // About `blockBytes` of memory, from the heap up to the largest heap block and
  // in whole 2 MB units past it; at least one record.
  TRecordBlock(TRecordSlab& slab, size_t bytesPerRecord, size_t blockBytes)
      : slab(slab), bytesPerRecord_(bytesPerRecord), stride_(sizeof(TRecord) + bytesPerRecord) {
    static_assert(sizeof(TRecord) % alignof(TRecord) == 0);
    if (blockBytes > kLargestHeapBlockBytes) {
      large_ = TLargeBlock(std::max(blockBytes, stride_), TLargeBlock::TFill::Now);
      memory_ = large_.Data();
      capacity_ = large_.Size() / stride_;
    } else {
      capacity_ = std::max<size_t>(blockBytes / stride_, 1);
      heap_ = std::make_unique_for_overwrite<std::byte[]>(stride_ * capacity_);
      memory_ = heap_.get();
    }
    spares.reserve(capacity_);
  }
  TRecordBlock(const TRecordBlock&) = delete;
  TRecordBlock& operator=(const TRecordBlock&) = delete;
  ~TRecordBlock() {
    for (size_t i = 0; i < carved_; ++i) std::launder(reinterpret_cast<TRecord*>(At(i)))->~TRecord();
  }

  size_t BytesPerRecord() const { return bytesPerRecord_; }
  bool Full() const { return carved_ == capacity_; }

  TRecord* Carve(TDataFile* owner) {
    std::byte* at = At(carved_);
    auto* bytes = reinterpret_cast<uint8_t*>(at + sizeof(TRecord));
    // The bytes past a record's size are never loaded; they read as zero.
    std::memset(bytes + bytesPerRecord_ - sizeof(uint64_t), 0, sizeof(uint64_t));
    ++carved_;
    return new (at) TRecord(owner, this, bytes, bytesPerRecord_);
  }

  TRecordSlab& slab;
  std::vector<TRecord*> spares;
  size_t used = 0;                // records taken and not given back
  size_t place = 0;               // in the slab's blocks
  size_t sparesPlace = kNowhere;  // in the slab's blocks with spares

 private:
  std::byte* At(size_t index) const { return memory_ + index * stride_; }

  const size_t bytesPerRecord_;
  const size_t stride_;
  size_t capacity_ = 0;
  size_t carved_ = 0;
  std::unique_ptr<std::byte[]> heap_;
  TLargeBlock large_;
  std::byte* memory_ = nullptr;
};

void TRecordRelease::operator()(TRecord* record) const {
  if (record->Block) record->Block->slab.GiveBack(record);
  else delete record;
}

TRecordSlab::TRecordSlab(TDataFile* owner) : owner_(owner), nextBlockBytes_(kFirstBlockBytes) {}

TRecordSlab::~TRecordSlab() = default;

TRecordPtr TRecordSlab::Take(uint16_t recordSize) {
  const size_t bytes = TRecord::CapacityFor(recordSize);
  // A cache still filling up has no spares: its records are carved at once.
  TRecord* record = withSpares_.empty() ? nullptr : TakeSpare(bytes);
  if (!record) record = Carve(bytes);
  ++record->Block->used;
  record->SetRecordSize(recordSize);
  return TRecordPtr(record);
}

// The most recently given back spare of a block whose records are large enough; blocks
// of smaller records (the record size grew) are passed over, and freed once unused.
TRecord* TRecordSlab::TakeSpare(size_t bytes) {
  while (!withSpares_.empty()) {
    TRecordBlock* block = withSpares_.back();
    if (block->BytesPerRecord() < bytes) {
      ForgetSpares(block);
      if (block->used == 0) Free(block);
      continue;
    }
    TRecord* record = block->spares.back();
    block->spares.pop_back();
    --spareCount_;
    if (block->spares.empty()) ForgetSpares(block);
    record->PinCount = 0;
    record->Dirty = false;
    record->Slot = 0;
    return record;
  }
  return nullptr;
}

TRecord* TRecordSlab::Carve(size_t bytes) {
  if (!carving_ || carving_->Full() || carving_->BytesPerRecord() < bytes) {
    TRecordBlock* previous = carving_;
    auto block = std::make_unique<TRecordBlock>(*this, bytes, nextBlockBytes_);
    nextBlockBytes_ = std::min(nextBlockBytes_ * 2, TLargeBlock::kUnitBytes);
    block->place = blocks_.size();
    carving_ = block.get();
    blocks_.push_back(std::move(block));
    if (previous && previous->used == 0) Free(previous);
  }
  return carving_->Carve(owner_);
}

void TRecordSlab::GiveBack(TRecord* record) {
  TRecordBlock* block = record->Block;
  --block->used;
  if (block->used == 0 && block != carving_) {
    Free(block);
    return;
  }
  if (block->spares.empty()) {
    block->sparesPlace = withSpares_.size();
    withSpares_.push_back(block);
  }
  block->spares.push_back(record);
  ++spareCount_;
}

void TRecordSlab::ForgetSpares(TRecordBlock* block) {
  if (block->sparesPlace == kNowhere) return;
  TRecordBlock* last = withSpares_.back();
  withSpares_[block->sparesPlace] = last;
  last->sparesPlace = block->sparesPlace;
  withSpares_.pop_back();
  block->sparesPlace = kNowhere;
  spareCount_ -= block->spares.size();
  block->spares.clear();
}

// Destroys the block and the records carved from it, which are all spares.
void TRecordSlab::Free(TRecordBlock* block) {
  ForgetSpares(block);
  if (block == carving_) carving_ = nullptr;
  std::unique_ptr<TRecordBlock>& last = blocks_.back();
  last->place = block->place;
  std::swap(blocks_[block->place], last);
  blocks_.pop_back();
}

}  // namespace korvel
