#pragma once
// TPendingRowOrder: the order of a table sort over records kept in memory as plain
// images (a data file's pending rows). Each record's sort key is built once into one
// buffer; where the keys compare as plain bytes (no language collation), their first
// twelve bytes and the row's index are taken as one 128-bit number, which settles most
// comparisons, and all of them when the key is no longer. Equal keys keep the rows'
// order, as the record identifier at the end of every key does anyway.
//
// A sort that needs no keys, only the order, and whose key is one 32-bit integer takes
// that number straight from each image into one 64-bit number with the row's index,
// as long as the record identifiers rise with the rows (they break ties as the index
// does then); otherwise it builds the keys as any sort does.
//
// A data file keeps one order and sorts its kept records again and again (a
// statement's result, run after run): its buffers stay for the next sort unless they
// grew large.

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/base/ByteImage.h"
#include "engine/storage/TRecord.h"
#include "engine/storage/TRecordKeyBuilder.h"

namespace korvel {

class TDataFile;

class TPendingRowOrder {
 public:
  // Sorts `count` record images, `row(i)` the i-th, by the file's sort fields, which
  // are set. `number` is the sort key's one number (TRecordKeyBuilder::IsOneNumber)
  // when only the order is wanted; otherwise, nullptr, each key is built for KeyOf.
  template <typename RowAt>
  void Order(const TDataFile& file, size_t count, const RowAt& row, const TRecordKeyBuilder::TNumberField* number) {
    numbered_ = number != nullptr && TakeNumbers(*number, count, row);
    if (numbered_) {
      SortNumbers();
      return;
    }
    Begin(file, count);
    for (size_t i = 0; i < count; ++i) TakeRow(i, row(i));
    Sort();
  }

  size_t Count() const { return count_; }
  // The index among the images of the n-th record in order, and its sort key.
  uint32_t Row(size_t n) const { return numbered_ ? static_cast<uint32_t>(numbers_[n] & kRowMask) : rows_[n]; }
  const uint8_t* KeyOf(size_t n) const { return Key(Row(n)); }

  // The most bytes of records that PutInOrder copies out and back whole.
  static constexpr size_t kGatheredBytes = 65536;

  // Puts the first `rows` records in order where the images lie, `image(i)` the i-th,
  // each `imageSize` bytes, `rowsPerBlock` of them one after another, and numbers them
  // 1, 2, 3 ... in slot and record identifier, as a rewrite numbers its rows; those
  // after them are left in no order. Few records are copied out in order and back
  // whole; more go round each cycle of the permutation through one spare image, so
  // that no second copy of them is needed. Uses up the order.
  template <typename ImageAt>
  void PutInOrder(const ImageAt& image, size_t imageSize, size_t rowsPerBlock, size_t rows) {
    if (rows * imageSize <= kGatheredBytes) {
      Gather(image, imageSize, rowsPerBlock, rows);
    } else {
      WalkCycles(image, imageSize);
      for (size_t n = 0; n < rows; ++n) Renumber(image(n), n);
    }
  }

  // Gives back the buffers unless they are small enough to keep for the next sort.
  void Finish();

 private:
  // The key's first twelve bytes (big-endian, zero beyond a shorter key) above the
  // row's index: entries with different heads compare as their keys do.
  using TEntry = unsigned __int128;

  static constexpr uint64_t kRowBits = 31;
  static constexpr uint64_t kRowMask = (uint64_t{1} << kRowBits) - 1;

  // The key's order as one number: the null byte's lowest bit (0 for the null of an
  // ascending field and for a descending field's value), the 32 key bits of the value,
  // the row's index in the lowest 31 bits.
  // False when the identifiers do not rise.
  template <typename RowAt>
  bool TakeNumbers(const TRecordKeyBuilder::TNumberField& field, size_t count, const RowAt& row);
  // `keyBits` are the value's key bits, `nullFlip` 1 where the key is complemented.
  static uint64_t NumberEntry(bool present, uint32_t keyBits, uint64_t nullFlip, uint64_t row) {
    const uint64_t nullBit = (present ? 1 : 0) ^ nullFlip;
    return nullBit << 63 | uint64_t{present ? keyBits : 0} << kRowBits | row;
  }
  void SortNumbers();

  template <typename ImageAt>
  void Gather(const ImageAt& image, size_t imageSize, size_t rowsPerBlock, size_t rows);
  template <typename ImageAt>
  void WalkCycles(const ImageAt& image, size_t imageSize);
  static void Renumber(uint8_t* image, size_t n) {
    PutU32(image + kRecordOffLink, static_cast<uint32_t>(n + 1));
    PutU32(image + kRecordOffIdentifier, static_cast<uint32_t>(n + 1));
  }

  void Begin(const TDataFile& file, size_t count);
  // Builds the key of image `row` from `image`.
  void TakeRow(size_t row, const uint8_t* image);
  void Sort();
  uint8_t* Key(size_t row) { return &keys_[row * keyLength_]; }
  const uint8_t* Key(size_t row) const { return &keys_[row * keyLength_]; }
  TEntry Entry(const uint8_t* key, size_t row) const;

  const TDataFile* file_ = nullptr;
  size_t count_ = 0;
  size_t keyLength_ = 0;
  bool plainBytes_ = false;
  // The bits of the key bytes an entry holds.
  TEntry headMask_ = 0;
  std::vector<uint8_t> keys_;
  std::vector<TEntry> entries_;
  std::vector<uint64_t> numbers_;
  // Whether the order is in numbers_, or else in rows_.
  bool numbered_ = false;
  // The rows' indices in order.
  std::vector<uint32_t> rows_;
  // The records copied out in order, or the one spare image.
  std::vector<uint8_t> spare_;
};

template <typename RowAt>
bool TPendingRowOrder::TakeNumbers(const TRecordKeyBuilder::TNumberField& field, size_t count, const RowAt& row) {
  count_ = count;
  numbers_.resize(count);
  const uint32_t valueFlip = field.complement ? 0x7FFFFFFFu : 0x80000000u;
  const uint64_t nullFlip = field.complement ? 1 : 0;
  // Signed, as the key encodes the identifier.
  int64_t lastIdentifier = INT64_MIN;
  bool rising = true;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* image = row(i);
    const auto identifier = static_cast<int32_t>(GetU32(image + kRecordOffIdentifier));
    rising &= identifier > lastIdentifier;
    lastIdentifier = identifier;
    numbers_[i] = NumberEntry(image[field.nullOffset] != 0, GetU32(image + field.valueOffset) ^ valueFlip, nullFlip, i);
  }
  return rising;
}

template <typename ImageAt>
void TPendingRowOrder::Gather(const ImageAt& image, size_t imageSize, size_t rowsPerBlock, size_t rows) {
  spare_.resize(rows * imageSize);
  for (size_t n = 0; n < rows; ++n) {
    uint8_t* copy = &spare_[n * imageSize];
    std::memcpy(copy, image(Row(n)), imageSize);
    Renumber(copy, n);
  }
  for (size_t first = 0; first < rows; first += rowsPerBlock) {
    std::memcpy(image(first), &spare_[first * imageSize], std::min(rowsPerBlock, rows - first) * imageSize);
  }
}

template <typename ImageAt>
void TPendingRowOrder::WalkCycles(const ImageAt& image, size_t imageSize) {
  if (numbered_) {
    rows_.resize(count_);
    for (size_t n = 0; n < count_; ++n) rows_[n] = Row(n);
    numbered_ = false;
  }
  spare_.resize(imageSize);
  for (size_t start = 0; start < count_; ++start) {
    if (rows_[start] == start) continue;
    std::memcpy(spare_.data(), image(start), imageSize);
    size_t place = start;
    while (rows_[place] != start) {
      const size_t source = rows_[place];
      std::memcpy(image(place), image(source), imageSize);
      rows_[place] = static_cast<uint32_t>(place);
      place = source;
    }
    std::memcpy(image(place), spare_.data(), imageSize);
    rows_[place] = static_cast<uint32_t>(place);
  }
}

}  // namespace korvel
