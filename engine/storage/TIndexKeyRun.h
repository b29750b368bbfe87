#pragma once
// TIndexKeyRun: the keys of many records gathered for one index that is being built
// (a new index, an index rebuilt in place), then sorted in the index's order. Handed
// out in that order they fill the tree from its right edge, one key after the other,
// instead of taking one descent from the root per key; and a key that a unique index
// would meet twice is found in the sorted run, without a search of the tree.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/storage/TPage.h"

namespace korvel {

class TIndexKeyRun {
 public:
  explicit TIndexKeyRun(int keyLength) : keyLength_(static_cast<size_t>(keyLength)) {}

  // Room for that many keys, taken at once: a run grown step by step would hold up to
  // twice its keys' bytes while it copies them over.
  void Reserve(size_t count);
  // Keeps the key (keyLength bytes) of a record slot; slots come in ascending order.
  void Add(const uint8_t* key, int32_t slot);
  size_t Size() const { return slots_.size(); }

  // Sorts the keys in the index's order, equal keys by slot, and starts handing them
  // out from the first.
  void Sort(const TKeyOrder& order);
  // After Sort: the lowest slot whose key a lower slot has already, i.e. the slot at
  // which adding the keys one by one in slot order would first meet a key twice; 0
  // when every key is distinct.
  int32_t FirstRepeatSlot(const TKeyOrder& order) const;
  // After Sort: the next key in order, with its slot; nullptr after the last.
  const uint8_t* Next(int32_t& slot);

 private:
  const uint8_t* KeyAt(uint32_t entry) const { return keys_.data() + entry * keyLength_; }

  size_t keyLength_;
  std::vector<uint8_t> keys_;
  std::vector<int32_t> slots_;
  std::vector<uint32_t> sorted_;  // entries in key order
  size_t next_ = 0;
};

}  // namespace korvel
