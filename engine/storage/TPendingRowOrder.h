#pragma once
// TPendingRowOrder: the order of a table sort over records kept in memory as plain
// images (a data file's pending rows). Each record's sort key is built once into one
// buffer; where the keys compare as plain bytes (no language collation), their first
// eight bytes taken as one number settle most comparisons, and all of them when the
// key is no longer. Equal keys keep the rows' order, as the record identifier at the
// end of every key does anyway.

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
  uint32_t Row(size_t n) const { return entries_[n].row; }
  const uint8_t* KeyOf(size_t n) const { return Key(entries_[n].row); }

 private:
  struct TEntry {
    uint64_t head;
    uint32_t row;
  };

  TPendingRowOrder(const TDataFile& file, size_t count);
  // Builds the key of image `row` from `image`.
  void TakeRow(size_t row, const uint8_t* image);
  void Sort();
  uint8_t* Key(size_t row) { return &keys_[row * keyLength_]; }
  const uint8_t* Key(size_t row) const { return &keys_[row * keyLength_]; }
  uint64_t Head(const uint8_t* key) const;

  const TDataFile& file_;
  size_t keyLength_;
  bool plainBytes_;
  std::vector<uint8_t> keys_;
  std::vector<TEntry> entries_;
};

}  // namespace korvel
