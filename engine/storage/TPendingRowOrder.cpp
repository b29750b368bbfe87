#include "engine/storage/TPendingRowOrder.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "engine/storage/TDataFile.h"

namespace korvel {

namespace {

constexpr size_t kHeadBytes = 12;
// The most bytes of buffers kept from one sort for the next.
constexpr size_t kKeptBufferBytes = 65536;

template <typename T>
size_t CapacityBytes(const std::vector<T>& v) {
  return v.capacity() * sizeof(T);
}

template <typename T>
void GiveBack(std::vector<T>& v) {
  std::vector<T>().swap(v);
}

}  // namespace

// The keys' buffer has room for reading a head's twelve bytes at the last key.
void TPendingRowOrder::Begin(const TDataFile& file, size_t count) {
  file_ = &file;
  count_ = count;
  keyLength_ = file.SortKeyLength();
  plainBytes_ = file.SortKeysComparePlainBytes();
  headMask_ = (~TEntry{0} << (8 * (kHeadBytes - std::min(keyLength_, kHeadBytes)))) << 32;
  keys_.resize(count * keyLength_ + kHeadBytes);
  entries_.resize(count);
}

void TPendingRowOrder::TakeRow(size_t row, const uint8_t* image) {
  uint8_t* key = Key(row);
  file_->BuildSortKey(image, key);
  entries_[row] = plainBytes_ ? Entry(key, row) : TEntry{row};
}

TPendingRowOrder::TEntry TPendingRowOrder::Entry(const uint8_t* key, size_t row) const {
  uint64_t high = 0;
  uint32_t low = 0;
  std::memcpy(&high, key, 8);
  std::memcpy(&low, key + 8, 4);
  if constexpr (std::endian::native == std::endian::little) {
    high = __builtin_bswap64(high);
    low = __builtin_bswap32(low);
  }
  return ((TEntry{high} << 64 | TEntry{low} << 32) & headMask_) | row;
}

// Each case has its own comparison, which the sort inlines: most sorts compare only
// numbers.
void TPendingRowOrder::Sort() {
  const auto row = [](TEntry entry) { return static_cast<uint32_t>(entry); };
  if (!plainBytes_) {
    std::sort(entries_.begin(), entries_.end(), [this, row](TEntry a, TEntry b) {
      const int c = file_->CompareSortKeys(Key(row(a)), Key(row(b)), true);
      return c != 0 ? c < 0 : a < b;
    });
  } else if (keyLength_ <= kHeadBytes) {
    std::sort(entries_.begin(), entries_.end());
  } else {
    std::sort(entries_.begin(), entries_.end(), [this, row](TEntry a, TEntry b) {
      if ((a >> 32) != (b >> 32)) return a < b;
      const int c = std::memcmp(Key(row(a)) + kHeadBytes, Key(row(b)) + kHeadBytes, keyLength_ - kHeadBytes);
      return c != 0 ? c < 0 : a < b;
    });
  }
  rows_.resize(count_);
  for (size_t n = 0; n < count_; ++n) rows_[n] = row(entries_[n]);
}

// A null's value bits are all zero: nulls tie, and keep the rows' order, as their keys'
// identifiers do.
void TPendingRowOrder::SortNumbers() { std::sort(numbers_.begin(), numbers_.end()); }

void TPendingRowOrder::Finish() {
  file_ = nullptr;
  count_ = 0;
  numbered_ = false;
  if (CapacityBytes(keys_) + CapacityBytes(entries_) + CapacityBytes(numbers_) + CapacityBytes(rows_) +
          CapacityBytes(spare_) <=
      kKeptBufferBytes) {
    return;
  }
  GiveBack(keys_);
  GiveBack(entries_);
  GiveBack(numbers_);
  GiveBack(rows_);
  GiveBack(spare_);
}

}  // namespace korvel
