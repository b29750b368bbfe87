#include "engine/storage/TGatheredKeys.h"

#include <algorithm>
#include <cstring>
#include <numeric>

namespace korvel {

TGatheredKeys::TGatheredKeys(int keyLength, size_t bound)
    : keyLength_(static_cast<size_t>(std::max(keyLength, 0))),
      headLength_(keyLength_ > 4 ? keyLength_ - 4 : 0),
      tailLength_(keyLength_ - headLength_) {
  for (std::vector<uint8_t>& buffer : buffers_) buffer.assign(keyLength_, 0);
  keys_.reserve(bound);
}

size_t TGatheredKeys::MemoryBytes() const {
  return keys_.size() * (sizeof(TKey) + sizeof(uint32_t)) + heads_.size() + headTable_.size() * sizeof(uint32_t);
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
  for (size_t i = length; i-- > 0; tail >>= 8) bytes[i] = static_cast<uint8_t>(tail);
}

}  // namespace

void TGatheredKeys::Add(const uint8_t* key, int32_t slot) {
  keys_.push_back({FindOrAddHead(key), TailOf(key + headLength_, tailLength_), slot});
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
  const auto count = static_cast<uint32_t>(headLength_ == 0 ? 0 : heads_.size() / headLength_);
  if (headLength_ == 0) {
    if (heads_.empty()) heads_.push_back(0);  // the one empty head, noted
    return 0;
  }
  if ((size_t{count} + 1) * 2 > headTable_.size()) RehashHeads();
  const size_t mask = headTable_.size() - 1;
  size_t place = HashOfHead(head) & mask;
  for (; headTable_[place] != 0; place = (place + 1) & mask) {
    const uint32_t held = headTable_[place] - 1;
    if (std::memcmp(HeadBytes(held), head, headLength_) == 0) return held;
  }
  heads_.insert(heads_.end(), head, head + headLength_);
  headTable_[place] = count + 1;
  return count;
}

// Doubles the table (at most half of it used), every head placed again.
void TGatheredKeys::RehashHeads() {
  headTable_.assign(std::max<size_t>(headTable_.size() * 2, 1024), 0);
  const size_t mask = headTable_.size() - 1;
  const auto count = static_cast<uint32_t>(heads_.size() / headLength_);
  for (uint32_t head = 0; head < count; ++head) {
    size_t place = HashOfHead(HeadBytes(head)) & mask;
    while (headTable_[place] != 0) place = (place + 1) & mask;
    headTable_[place] = head + 1;
  }
}

void TGatheredKeys::Sort() {
  const size_t headCount = headLength_ == 0 ? (heads_.empty() ? 0 : 1) : heads_.size() / headLength_;
  std::vector<uint32_t> byBytes(headCount);
  std::iota(byBytes.begin(), byBytes.end(), 0u);
  std::sort(byBytes.begin(), byBytes.end(), [this](uint32_t a, uint32_t b) {
    return std::memcmp(HeadBytes(a), HeadBytes(b), headLength_) < 0;
  });
  // Each head's first place among the sorted keys, by counting its keys.
  std::vector<uint32_t> places(headCount + 1, 0);
  {
    std::vector<uint32_t> rank(headCount);
    for (uint32_t r = 0; r < headCount; ++r) rank[byBytes[r]] = r;
    for (const TKey& key : keys_) ++places[rank[key.head] + 1];
    std::partial_sum(places.begin(), places.end(), places.begin());
    std::vector<uint32_t> at(places.begin(), places.end() - 1);
    sorted_.resize(keys_.size());
    for (uint32_t k = 0; k < keys_.size(); ++k) sorted_[at[rank[keys_[k].head]]++] = k;
  }
  // Within a head the keys stand in the order they were added; where their last bytes
  // did not rise with it, that head's keys are sorted by them.
  const auto byTail = [this](uint32_t a, uint32_t b) { return keys_[a].tail < keys_[b].tail; };
  for (size_t r = 0; r < headCount; ++r) {
    const auto first = sorted_.begin() + places[r];
    const auto last = sorted_.begin() + places[r + 1];
    if (!std::is_sorted(first, last, byTail)) std::stable_sort(first, last, byTail);
  }
  next_ = 0;
  last_ = nullptr;
  bufferHeads_ = {kNoHead, kNoHead};
}

// Keys of one head come one after the other: a buffer that holds the head already
// takes the last bytes only.
const uint8_t* TGatheredKeys::Materialize(const TKey& key) {
  buffer_ ^= 1;
  uint8_t* bytes = buffers_[buffer_].data();
  if (headLength_ > 0 && bufferHeads_[buffer_] != key.head) {
    std::memcpy(bytes, HeadBytes(key.head), headLength_);
    bufferHeads_[buffer_] = key.head;
  }
  PutTail(key.tail, bytes + headLength_, tailLength_);
  return bytes;
}

const uint8_t* TGatheredKeys::Next(const TKeyOrder& order, int32_t& slot) {
  while (next_ < sorted_.size()) {
    const TKey& key = keys_[sorted_[next_++]];
    if (last_ != nullptr && last_->head == key.head) {
      if (last_->tail == key.tail) continue;  // the same bytes
      last_ = &key;
      slot = key.slot;
      return Materialize(key);
    }
    const uint8_t* before = last_ != nullptr ? buffers_[buffer_].data() : nullptr;
    const uint8_t* bytes = Materialize(key);
    if (before != nullptr && order.CompareKeys(before, bytes) == 0) {
      buffer_ ^= 1;  // the key handed out last stays the one to compare with
      continue;
    }
    last_ = &key;
    slot = key.slot;
    return bytes;
  }
  return nullptr;
}

}  // namespace korvel
