#pragma once
// TPendingRowOrder: the order of a table sort over records kept in memory as plain
// images (a data file's pending rows). Each record's sort key is built once into one
// buffer; where the keys compare as plain bytes (no language collation), their first
// twelve bytes and the row's index are taken as one 128-bit number, which settles most
// comparisons, and all of them when the key is no longer. Equal keys keep the rows'
// order, as the record identifier at the end of every key does anyway.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace korvel {

class TDataFile;

class TPendingRowOrder {
 public:
  // Sorts `count` record images, `row(i)` the i-th, by the file's sort fields, which
  // are set.
  template <typename RowAt>
  TPendingRowOrder(const TDataFile& file, size_t count, const RowAt& row) : TPendingRowOrder(file, count) {
    for (size_t i = 0; i < count; ++i) TakeRow(i, row(i));
    Sort();
  }

  size_t Count() const { return entries_.size(); }
  // The index among the images of the n-th record in order, and its sort key.
  uint32_t Row(size_t n) const { return static_cast<uint32_t>(entries_[n]); }
  const uint8_t* KeyOf(size_t n) const { return Key(Row(n)); }

 private:
  // The key's first twelve bytes (big-endian, zero beyond a shorter key) above the
  // row's index: entries with different heads compare as their keys do.
  using TEntry = unsigned __int128;

  TPendingRowOrder(const TDataFile& file, size_t count);
  // Builds the key of image `row` from `image`.
  void TakeRow(size_t row, const uint8_t* image);
  void Sort();
  uint8_t* Key(size_t row) { return &keys_[row * keyLength_]; }
  const uint8_t* Key(size_t row) const { return &keys_[row * keyLength_]; }
  TEntry Entry(const uint8_t* key, size_t row) const;

  const TDataFile& file_;
  size_t keyLength_;
  bool plainBytes_;
  // The bits of the key bytes an entry holds.
  TEntry headMask_;
  std::vector<uint8_t> keys_;
  std::vector<TEntry> entries_;
};

}  // namespace korvel
