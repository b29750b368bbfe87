/*
 * Folds rows into one row per group, finding a group by its encoded key through a hash table over
 * flat arrays of keys and rows. Fold builds the key in key_, Find looks it up, and HasRoom and
 * Start take in a new group. The slot Find reports holds only until Grow rebuilds the table, so
 * Start fills it before growing.
 */
#include "engine/sql/TGroupFold.h"

#include <algorithm>

namespace korvel {
namespace {

constexpr size_t kFirstSlots = 64;

// The group fields as the key routines see them: a group key needs no record
// identifier to tell records apart.
IndexKeyLayout GroupKeyLayout(const std::vector<TFieldDescriptor>& keyFields) {
  IndexKeyLayout layout;
  for (const TFieldDescriptor& field : keyFields) layout.fields.push_back({field.KeyShape(), false});
  layout.unique = true;
  return layout;
}

}  // namespace

TGroupFold::TGroupFold(const std::vector<TFieldDescriptor>& keyFields, size_t recordSize, size_t memoryLimit)
    : keyBuilder_(GroupKeyLayout(keyFields), keyFields),
      keyLength_(keyBuilder_.Length()),
      recordSize_(recordSize),
      memoryLimit_(memoryLimit) {
  key_.assign(keyLength_, 0);
  slots_.assign(kFirstSlots, 0);
}

uint64_t TGroupFold::KeyHash(const uint8_t* key) const {
  uint64_t hash = 0xcbf29ce484222325ull;
  for (size_t i = 0; i < keyLength_; ++i) hash = (hash ^ key[i]) * 0x100000001b3ull;
  return hash ^ (hash >> 29);
}

const uint8_t* TGroupFold::Find(size_t& slot) const {
  const size_t mask = slots_.size() - 1;
  // Linear probing, wrapped by the mask. At least half the slots are free, so the loop ends at a
  // 0, the slot Start then fills.
  for (slot = KeyHash(key_.data()) & mask; slots_[slot] != 0; slot = (slot + 1) & mask) {
    const size_t group = slots_[slot] - 1;
    if (std::memcmp(Key(group), key_.data(), keyLength_) == 0) return Row(group);
  }
  return nullptr;
}

bool TGroupFold::HasRoom() const {
  // The table counts at twice its size because Start may double it: 64 slots count as 64 * 2 * 4 =
  // 512 bytes.
  const size_t used = (count_ + 1) * (keyLength_ + recordSize_) + slots_.size() * 2 * sizeof(uint32_t);
  return used <= memoryLimit_;
}

void TGroupFold::Start(const uint8_t* row, size_t slot) {
  keys_.insert(keys_.end(), key_.begin(), key_.end());
  rows_.insert(rows_.end(), row, row + recordSize_);
  ++count_;
  slots_[slot] = static_cast<uint32_t>(count_);
  // The 33rd group gives 66 > 64, so 64 slots become 128.
  if (count_ * 2 > slots_.size()) Grow();
}

void TGroupFold::Grow() {
  std::vector<uint32_t> slots(slots_.size() * 2, 0);
  const size_t mask = slots.size() - 1;
  for (size_t group = 0; group < count_; ++group) {
    size_t slot = KeyHash(Key(group)) & mask;
    while (slots[slot] != 0) slot = (slot + 1) & mask;
    slots[slot] = static_cast<uint32_t>(group + 1);
  }
  slots_.swap(slots);
}

}  // namespace korvel
