#pragma once
// A running exact sum of cell texts, for the summing that adds the same cell of
// thousands of units: while the sum fits, it is kept as a 128-bit count of units of
// its last decimal place, so adding a cell costs no allocation; a sum or cell beyond
// that goes on as a CellDecimal. Either way the result is the exact decimal sum.

#include <cstdint>
#include <string_view>

#include "stats/CellDecimal.h"

namespace stats {

class CellSum {
 public:
  // Adds a normalised cell text (NormalisedCell); an empty cell adds nothing.
  void Add(std::string_view cell);
  // Adds a cell text as stored, normalising it as a load does (anything not a number
  // adds nothing). A plain number of up to 18 digits is read in one pass.
  void AddStored(std::string_view cell);
  // Adds a stored cell of the plain form that AddStored reads (an optional "-", a
  // digit, then digits and at most one ".", 18 bytes at most after the sign), given
  // with its digits as a signed whole number and its number of decimals.
  // Inline: the summing adds every stored cell through it.
  void AddPlain(std::string_view cell, int64_t digits, int scale) {
    if (scale < kBucketScales && !__builtin_add_overflow(buckets_[scale], __int128{digits}, &buckets_[scale])) return;
    AddPlainBeyondBuckets(cell, digits, scale);
  }
  CellDecimal Value() const;

 private:
  // AddPlain for a cell that its bucket does not take.
  void AddPlainBeyondBuckets(std::string_view cell, int64_t digits, int scale);
  // Adds digits / 10^scale (with the sign) to the 128-bit count; false when it
  // would not fit.
  bool AddSmall(__int128 digits, int scale);

  // Plain cells of up to kBucketScales - 1 decimals are first added to the count of
  // their own number of decimals, which needs no scaling; the buckets join the rest
  // when the value is asked for.
  static constexpr int kBucketScales = 8;
  __int128 buckets_[kBucketScales] = {};
  __int128 units_ = 0;  // the small part: units_ / 10^scale_
  int scale_ = 0;
  CellDecimal wide_;    // what no longer fitted
};

}  // namespace stats
