#include "engine/storage/TPendingRowOrder.h"

#include <algorithm>
#include <cstring>

#include "engine/storage/TDataFile.h"

namespace korvel {

TPendingRowOrder::TPendingRowOrder(const TDataFile& file, size_t count,
                                   const std::function<const uint8_t*(size_t)>& row)
    : file_(file),
      keyLength_(file.SortKeyLength()),
      plainBytes_(file.SortKeysComparePlainBytes()),
      keys_(count * keyLength_) {
  entries_.resize(count);
  for (size_t i = 0; i < count; ++i) {
    uint8_t* key = Key(i);
    file.BuildSortKey(row(i), key);
    entries_[i] = {plainBytes_ ? Head(key) : 0, static_cast<uint32_t>(i)};
  }
  std::sort(entries_.begin(), entries_.end(), [this](const TEntry& a, const TEntry& b) { return Less(a, b); });
}

// The first eight key bytes (zero beyond a shorter key) as a big-endian number.
uint64_t TPendingRowOrder::Head(const uint8_t* key) const {
  uint64_t head = 0;
  for (size_t i = 0; i < 8; ++i) head = (head << 8) | (i < keyLength_ ? key[i] : 0);
  return head;
}

bool TPendingRowOrder::Less(const TEntry& a, const TEntry& b) const {
  int c = 0;
  if (plainBytes_) {
    if (a.head != b.head) return a.head < b.head;
    if (keyLength_ > 8) c = std::memcmp(Key(a.row) + 8, Key(b.row) + 8, keyLength_ - 8);
  } else {
    c = file_.CompareSortKeys(Key(a.row), Key(b.row), true);
  }
  return c != 0 ? c < 0 : a.row < b.row;
}

}  // namespace korvel
