#include "engine/storage/TIndexKeyRun.h"

#include <algorithm>
#include <numeric>

namespace korvel {

void TIndexKeyRun::Reserve(size_t count) {
  keys_.reserve(count * keyLength_);
  slots_.reserve(count);
}

void TIndexKeyRun::Add(const uint8_t* key, int32_t slot) {
  keys_.insert(keys_.end(), key, key + keyLength_);
  slots_.push_back(slot);
}

// Entries were added in slot order, so the entry number breaks ties by slot.
void TIndexKeyRun::Sort(const TKeyOrder& order) {
  sorted_.resize(slots_.size());
  std::iota(sorted_.begin(), sorted_.end(), 0u);
  std::sort(sorted_.begin(), sorted_.end(), [&](uint32_t a, uint32_t b) {
    const int compared = order.CompareKeys(KeyAt(a), KeyAt(b));
    return compared != 0 ? compared < 0 : a < b;
  });
  next_ = 0;
}

// Equal keys lie together, their lowest slot first: the second of each group is
// where that key repeats.
int32_t TIndexKeyRun::FirstRepeatSlot(const TKeyOrder& order) const {
  int32_t first = 0;
  for (size_t i = 1; i < sorted_.size(); ++i) {
    const uint32_t entry = sorted_[i];
    if (order.CompareKeys(KeyAt(sorted_[i - 1]), KeyAt(entry)) != 0) continue;
    if (i >= 2 && order.CompareKeys(KeyAt(sorted_[i - 2]), KeyAt(entry)) == 0) continue;
    if (first == 0 || slots_[entry] < first) first = slots_[entry];
  }
  return first;
}

const uint8_t* TIndexKeyRun::Next(int32_t& slot) {
  if (next_ >= sorted_.size()) return nullptr;
  const uint32_t entry = sorted_[next_++];
  slot = slots_[entry];
  return KeyAt(entry);
}

}  // namespace korvel
