#include "engine/storage/TGatheredKeys.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <utility>

namespace korvel {

TGatheredKeys::TGatheredKeys(int keyLength)
    : keyLength_(static_cast<size_t>(std::max(keyLength, 0))),
      headLength_(keyLength_ > 4 ? keyLength_ - 4 : 0),
      tailLength_(keyLength_ - headLength_) {
  for (std::vector<uint8_t>& buffer : buffers_) buffer.assign(keyLength_, 0);
}

size_t TGatheredKeys::MemoryBytes() const {
  return blocks_.size() * (size_t{kChunksPerBlock} * kChunkBytes) + heads_.capacity() +
         headTable_.capacity() * sizeof(uint32_t) + headRecords_.capacity() * (sizeof(THeadRecords) + sizeof(uint32_t)) +
         records_.capacity() * sizeof(TRecord) + headRecordNumbers_.capacity() * sizeof(uint32_t);
}

namespace {

// The last bytes of a key as a big-endian number (four of them as a rule: a record
// identifier), and back.
uint32_t TailOf(const uint8_t* bytes, size_t length) {
  if (length == 4) return static_cast<uint32_t>(bytes[0]) << 24 | bytes[1] << 16 | bytes[2] << 8 | bytes[3];
  uint32_t tail = 0;
  for (size_t i = 0; i < length; ++i) tail = tail << 8 | bytes[i];
  return tail;
}

void PutTail(uint32_t tail, uint8_t* bytes, size_t length) {
  if (length == 4) {
    const uint8_t big[4] = {static_cast<uint8_t>(tail >> 24), static_cast<uint8_t>(tail >> 16),
                            static_cast<uint8_t>(tail >> 8), static_cast<uint8_t>(tail)};
    std::memcpy(bytes, big, sizeof big);
    return;
  }
  for (size_t i = length; i-- > 0; tail >>= 8) bytes[i] = static_cast<uint8_t>(tail);
}

// The bytes a step takes: seven of its bits a byte, the high bit set in every byte but
// the last.
uint32_t StepBytes(uint32_t step) {
  uint32_t bytes = 1;
  for (; step >= 0x80; step >>= 7) ++bytes;
  return bytes;
}

}  // namespace

void TGatheredKeys::Add(const uint8_t* key, int32_t slot) {
  const uint32_t tail = TailOf(key + headLength_, tailLength_);
  if (records_.empty() || records_.back().tail != tail || records_.back().slot != slot) records_.push_back({tail, slot});
  const auto record = static_cast<uint32_t>(records_.size() - 1);
  THeadRecords& records = headRecords_[FindOrAddHead(key)];
  PutStep(records, record - records.lastRecord);
  records.lastRecord = record;
  ++count_;
}

uint32_t TGatheredKeys::NewChunk() {
  if (chunkCount_ % kChunksPerBlock == 0) {
    auto block = std::make_unique_for_overwrite<uint8_t[]>(size_t{kChunksPerBlock} * kChunkBytes);
    blocks_.push_back(std::move(block));
  }
  const uint32_t chunk = chunkCount_++;
  std::memcpy(Chunk(chunk), &kNoChunk, sizeof kNoChunk);
  return chunk;
}

// The chunk a step goes on into is taken before any of its bytes is written, so that a
// failed allocation leaves the list as it was.
void TGatheredKeys::PutStep(THeadRecords& records, uint32_t step) {
  uint32_t following = kNoChunk;
  if (records.first == kNoChunk) {
    records.first = records.last = NewChunk();
    records.used = 0;
  } else if (records.used + StepBytes(step) > kChunkSteps) {
    following = NewChunk();
  }
  for (;;) {
    if (records.used == kChunkSteps) {
      std::memcpy(Chunk(records.last), &following, sizeof following);
      records.last = following;
      records.used = 0;
    }
    const auto byte = static_cast<uint8_t>(step & 0x7F);
    step >>= 7;
    Chunk(records.last)[4 + records.used++] = step != 0 ? static_cast<uint8_t>(byte | 0x80) : byte;
    if (step == 0) return;
  }
}

// A head is hashed eight bytes at a time, up to the first eight that are all zero after
// its first sixteen (a word's key is zero past the word), folded so that every byte
// reaches the low bits the table takes its place from.
size_t TGatheredKeys::HashOfHead(const uint8_t* head) const {
  uint64_t hash = headLength_;
  size_t at = 0;
  for (; at + 8 <= headLength_; at += 8) {
    uint64_t part;
    std::memcpy(&part, head + at, sizeof part);
    if (part == 0 && at >= 16) {
      at = headLength_;
      break;
    }
    hash = (hash ^ part) * 0x100000001B3ull;
    hash ^= hash >> 29;
  }
  for (; at < headLength_; ++at) hash = (hash ^ head[at]) * 0x100000001B3ull;
  hash ^= hash >> 33;
  hash *= 0xFF51AFD7ED558CCDull;
  hash ^= hash >> 33;
  return static_cast<size_t>(hash);
}

uint32_t TGatheredKeys::FindOrAddHead(const uint8_t* head) {
  const auto count = static_cast<uint32_t>(HeadCount());
  if (headLength_ == 0) {
    if (count == 0) headRecords_.push_back({kNoChunk, kNoChunk, 0, 0});  // the one empty head
    return 0;
  }
  if ((size_t{count} + 1) * 2 > headTable_.size()) RehashHeads();
  const size_t mask = headTable_.size() - 1;
  size_t place = HashOfHead(head) & mask;
  for (; headTable_[place] != 0; place = (place + 1) & mask) {
    const uint32_t held = headTable_[place] - 1;
    if (std::memcmp(HeadBytes(held), head, headLength_) == 0) return held;
  }
  headRecords_.push_back({kNoChunk, kNoChunk, 0, 0});
  try {
    heads_.insert(heads_.end(), head, head + headLength_);
  } catch (...) {
    headRecords_.pop_back();
    throw;
  }
  headTable_[place] = count + 1;
  return count;
}

// Doubles the table (at most half of it used), every head placed again.
void TGatheredKeys::RehashHeads() {
  std::vector<uint32_t> table(std::max<size_t>(headTable_.size() * 2, 1024), 0);
  const size_t mask = table.size() - 1;
  const auto count = static_cast<uint32_t>(HeadCount());
  for (uint32_t head = 0; head < count; ++head) {
    size_t place = HashOfHead(HeadBytes(head)) & mask;
    while (table[place] != 0) place = (place + 1) & mask;
    table[place] = head + 1;
  }
  headTable_.swap(table);
}

void TGatheredKeys::Sort() {
  headOrder_.resize(HeadCount());
  std::iota(headOrder_.begin(), headOrder_.end(), 0u);
  std::sort(headOrder_.begin(), headOrder_.end(), [this](uint32_t a, uint32_t b) {
    return std::memcmp(HeadBytes(a), HeadBytes(b), headLength_) < 0;
  });
  nextHead_ = 0;
  head_ = kNoHead;
  headRecordNumbers_.clear();
  nextRecord_ = 0;
  lastHead_ = kNoHead;
  bufferHeads_ = {kNoHead, kNoHead};
}

void TGatheredKeys::TakeHead(uint32_t head) {
  head_ = head;
  nextRecord_ = 0;
  headRecordNumbers_.clear();
  const THeadRecords& records = headRecords_[head];
  uint32_t record = 0;
  uint32_t step = 0;
  int shift = 0;
  for (uint32_t chunk = records.first; chunk != kNoChunk;) {
    const uint8_t* bytes = Chunk(chunk);
    uint32_t after;
    std::memcpy(&after, bytes, sizeof after);
    const uint32_t used = after == kNoChunk ? records.used : kChunkSteps;
    for (uint32_t i = 0; i < used; ++i) {
      const uint8_t byte = bytes[4 + i];
      step |= static_cast<uint32_t>(byte & 0x7F) << shift;
      if (byte & 0x80) {
        shift += 7;
        continue;
      }
      record += step;
      headRecordNumbers_.push_back(record);
      step = 0;
      shift = 0;
    }
    chunk = after;
  }
  // The records stand in the order they were added; where their last bytes did not rise
  // with it, they are sorted by them.
  const auto byTail = [this](uint32_t a, uint32_t b) { return records_[a].tail < records_[b].tail; };
  if (!std::is_sorted(headRecordNumbers_.begin(), headRecordNumbers_.end(), byTail)) {
    std::stable_sort(headRecordNumbers_.begin(), headRecordNumbers_.end(), byTail);
  }
}

// Keys of one head come one after the other: a buffer that holds the head already
// takes the last bytes only.
const uint8_t* TGatheredKeys::Materialize(uint32_t head, uint32_t tail) {
  buffer_ ^= 1;
  uint8_t* bytes = buffers_[buffer_].data();
  if (headLength_ > 0 && bufferHeads_[buffer_] != head) {
    std::memcpy(bytes, HeadBytes(head), headLength_);
    bufferHeads_[buffer_] = head;
  }
  PutTail(tail, bytes + headLength_, tailLength_);
  return bytes;
}

const uint8_t* TGatheredKeys::Next(const TKeyOrder& order, int32_t& slot) {
  for (;;) {
    if (nextRecord_ == headRecordNumbers_.size()) {
      if (nextHead_ == headOrder_.size()) return nullptr;
      TakeHead(headOrder_[nextHead_++]);
      continue;
    }
    const TRecord& record = records_[headRecordNumbers_[nextRecord_++]];
    if (lastHead_ == head_) {
      if (lastTail_ == record.tail) continue;  // the same bytes
      lastTail_ = record.tail;
      slot = record.slot;
      return Materialize(head_, record.tail);
    }
    const uint8_t* before = lastHead_ != kNoHead ? buffers_[buffer_].data() : nullptr;
    const uint8_t* bytes = Materialize(head_, record.tail);
    if (before != nullptr && order.CompareKeys(before, bytes) == 0) {
      buffer_ ^= 1;  // the key handed out last stays the one to compare with
      continue;
    }
    lastHead_ = head_;
    lastTail_ = record.tail;
    slot = record.slot;
    return bytes;
  }
}

}  // namespace korvel
