/*
 * Turns one record count into the full set of workload sizes. ScaledSizes starts from a copy of
 * the defaults, fixes the record count first and then passes each count that follows the table
 * through Scaled. Memo sizes, sub-tables per unit, cell text and cache memory keep their defaults.
 */
#include "bench/BenchSizes.h"

#include <algorithm>

namespace bench {

namespace {

int32_t Scaled(int32_t defaultCount, int32_t records, int32_t defaultRecords) {
  // The product needs 64 bits: 200000 * 200000 is already beyond int32_t. The division drops the
  // fraction, so 500 searches at 1000 records become 2, and at 100 records 0, which the next line
  // raises to 1.
  const int64_t count = static_cast<int64_t>(defaultCount) * records / defaultRecords;
  return static_cast<int32_t>(std::max<int64_t>(count, 1));
}

}  // namespace

TBenchSizes ScaledSizes(int32_t records) {
  const TBenchSizes defaults;
  TBenchSizes sizes = defaults;
  // Zero or a negative count becomes 1 here, before the other sizes are worked out from it.
  sizes.Records = std::max(records, 1);
  sizes.Lookups = Scaled(defaults.Lookups, sizes.Records, defaults.Records);
  sizes.Ranges = Scaled(defaults.Ranges, sizes.Records, defaults.Records);
  // A range must fit in the table.
  sizes.RangeLength = std::min(defaults.RangeLength, sizes.Records);
  sizes.Modifies = Scaled(defaults.Modifies, sizes.Records, defaults.Records);
  sizes.Deletes = Scaled(defaults.Deletes, sizes.Records, defaults.Records);
  sizes.Memos = Scaled(defaults.Memos, sizes.Records, defaults.Records);
  sizes.Units = Scaled(defaults.Units, sizes.Records, defaults.Records);
  sizes.DataSetRecords = Scaled(defaults.DataSetRecords, sizes.Records, defaults.Records);
  sizes.FilterToggles = Scaled(defaults.FilterToggles, sizes.Records, defaults.Records);
  sizes.FindKeys = Scaled(defaults.FindKeys, sizes.Records, defaults.Records);
  sizes.TextMemos = Scaled(defaults.TextMemos, sizes.Records, defaults.Records);
  sizes.TextSearches = Scaled(defaults.TextSearches, sizes.Records, defaults.Records);
  return sizes;
}

}  // namespace bench
