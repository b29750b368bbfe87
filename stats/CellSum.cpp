/*
 * Adds cell texts exactly through three stores, from cheapest to most general: buckets by number
 * of decimals, one 128-bit count at a shared scale, and a CellDecimal. An addition that one store
 * does not take passes to the next, and Value joins them all, so the total may be spread over the
 * three at any time.
 */
#include "stats/CellSum.h"

#include <cstdint>
#include <string>

#include "stats/CellText.h"

namespace stats {
namespace {

// Digits a 128-bit count always holds (its limit is about 1.7 × 10^38).
constexpr int kSmallDigits = 36;

// On failure `value` is no longer usable, so callers pass a copy they can drop.
bool Scale(__int128& value, int places) {
  for (; places > 0; --places)
    if (__builtin_mul_overflow(value, 10, &value)) return false;
  return true;
}

std::string UnitsText(__int128 units, int scale) {
  const bool negative = units < 0;
  unsigned __int128 magnitude = negative ? -static_cast<unsigned __int128>(units) : units;
  std::string reversed;  // the digits from the last place, the point among them
  // Running to `scale` at least gives the zeros after the point and one digit before it: 5 units
  // at scale 2 give "0.05".
  for (int place = 0; magnitude != 0 || place <= scale; ++place) {
    if (place == scale && scale > 0) reversed += '.';
    reversed += static_cast<char>('0' + static_cast<int>(magnitude % 10));
    magnitude /= 10;
  }
  if (negative) reversed += '-';
  return std::string(reversed.rbegin(), reversed.rend());
}

}  // namespace

// The side with fewer decimals is scaled up: 1.5 held as 15, plus 25 at scale 2, becomes 150 + 25
// = 175. Members are written only once every step has fitted, so a false return leaves the sum
// unchanged.
bool CellSum::AddSmall(__int128 digits, int scale) {
  __int128 units = units_;
  if (scale > scale_ && !Scale(units, scale - scale_)) return false;
  if (scale < scale_ && !Scale(digits, scale_ - scale)) return false;
  if (__builtin_add_overflow(units, digits, &units)) return false;
  units_ = units;
  if (scale > scale_) scale_ = scale;
  return true;
}

void CellSum::Add(std::string_view cell) {
  if (cell.empty()) return;
  const bool negative = cell.front() == '-';
  __int128 digits = 0;
  int count = 0, scale = 0;
  bool point = false;
  for (char c : cell.substr(negative ? 1 : 0)) {
    if (c == '.') {
      point = true;
      continue;
    }
    digits = digits * 10 + (c - '0');
    scale += point;
    // Leading zeros count too. Stopping at the 37th digit keeps `digits` within 128 bits; the cell
    // is then reread whole into wide_.
    if (++count > kSmallDigits) break;
  }
  if (count <= kSmallDigits && AddSmall(negative ? -digits : digits, scale)) return;
  wide_ += CellDecimal::FromCell(cell);
}

void CellSum::AddStored(std::string_view cell) {
  if (cell.empty()) return;
  // The plain form: an optional "-", a digit, then digits and at most one ".". Its
  // value is what normalising leaves (a zero adds nothing either way).
  const bool negative = cell.front() == '-';
  uint64_t digits = 0;
  int scale = 0;
  const bool plain = CellDecimal::ReadShortPlainCount(cell.substr(negative ? 1 : 0), digits, scale);
  if (plain) AddPlain(cell, negative ? -static_cast<int64_t>(digits) : static_cast<int64_t>(digits), scale);
  else Add(NormalisedCell(cell));
}

// A cell with 8 or more decimals comes here, for instance. If the shared count cannot take it
// either, the text is normalised for Add, where a zero becomes empty and adds nothing.
void CellSum::AddPlainBeyondBuckets(std::string_view cell, int64_t digits, int scale) {
  if (AddSmall(digits, scale)) return;
  Add(NormalisedCell(cell));
}

CellDecimal CellSum::Value() const {
  // The buckets are merged into a copy, so the running sum stays as it is and more cells can be
  // added after asking for the value.
  CellSum sum = *this;
  for (int scale = 0; scale < kBucketScales; ++scale) {
    if (buckets_[scale] == 0 || sum.AddSmall(buckets_[scale], scale)) continue;
    sum.wide_ += CellDecimal::FromCell(UnitsText(buckets_[scale], scale));
  }
  if (sum.units_ == 0) return sum.wide_;
  return sum.wide_ + CellDecimal::FromCell(UnitsText(sum.units_, sum.scale_));
}

}  // namespace stats
