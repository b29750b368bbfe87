#include "engine/storage/TPendingRowOrder.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "engine/storage/TDataFile.h"

namespace korvel {

TPendingRowOrder::TPendingRowOrder(const TDataFile& file, size_t count)
    : file_(file),
      keyLength_(file.SortKeyLength()),
      plainBytes_(file.SortKeysComparePlainBytes()),
      keys_(count * keyLength_),
      entries_(count) {}

void TPendingRowOrder::TakeRow(size_t row, const uint8_t* image) {
  uint8_t* key = Key(row);
  file_.BuildSortKey(image, key);
  entries_[row] = {plainBytes_ ? Head(key) : 0, static_cast<uint32_t>(row)};
}

// The first eight key bytes (zero beyond a shorter key) as a big-endian number.
uint64_t TPendingRowOrder::Head(const uint8_t* key) const {
  uint64_t head = 0;
  std::memcpy(&head, key, std::min<size_t>(keyLength_, 8));
  if constexpr (std::endian::native == std::endian::little) head = __builtin_bswap64(head);
  return head;
}

// Each case has its own comparison, which the sort inlines: most sorts compare only
// numbers.
void TPendingRowOrder::Sort() {
  if (!plainBytes_) {
    std::sort(entries_.begin(), entries_.end(), [this](const TEntry& a, const TEntry& b) {
      const int c = file_.CompareSortKeys(Key(a.row), Key(b.row), true);
      return c != 0 ? c < 0 : a.row < b.row;
    });
  } else if (keyLength_ <= 8) {
    std::sort(entries_.begin(), entries_.end(), [](const TEntry& a, const TEntry& b) {
      return a.head != b.head ? a.head < b.head : a.row < b.row;
    });
  } else {
    std::sort(entries_.begin(), entries_.end(), [this](const TEntry& a, const TEntry& b) {
      if (a.head != b.head) return a.head < b.head;
      const int c = std::memcmp(Key(a.row) + 8, Key(b.row) + 8, keyLength_ - 8);
      return c != 0 ? c < 0 : a.row < b.row;
    });
  }
}

}  // namespace korvel
