// Searches inside one index page and the page-level scans of cursors and filters.

#include <algorithm>

#include "engine/storage/TPage.h"

namespace korvel {

// The last entry <= key, 0 when the key is below every entry.
int TPage::LastAtMost(const uint8_t* key, const TKeyOrder& order) const {
  return LastWithinBetween(1, Count, 0, key, true, order);
}

// The last of the entries low..high that the limit takes (<= it, or < it when not
// `included`), `none` when it takes none of them.
int TPage::LastWithinBetween(int low, int high, int none, const uint8_t* limit, bool included,
                             const TKeyOrder& order) const {
  int result = none;
  while (low <= high) {
    int middle = (low + high) / 2;
    const int c = order.CompareKeys(Key(middle), limit);
    if (included ? c <= 0 : c < 0) {
      result = middle;
      low = middle + 1;
    } else {
      high = middle - 1;
    }
  }
  return result;
}

// The first entry >= key, Count + 1 when every entry is smaller.
int TPage::FirstAtLeast(const uint8_t* key, const TKeyOrder& order) const {
  int low = 1;
  int high = Count;
  int result = Count + 1;
  while (low <= high) {
    int middle = (low + high) / 2;
    if (order.CompareKeys(Key(middle), key) >= 0) {
      result = middle;
      high = middle - 1;
    } else {
      low = middle + 1;
    }
  }
  return result;
}

int TPage::FindExact(const uint8_t* key, const TKeyOrder& order, bool& found) const {
  RequireEntries();
  int position = std::max(LastAtMost(key, order), 1);
  found = IsLeaf() && order.CompareKeys(Key(position), key) == 0;
  return position;
}

// Appends insert above every key of the tree (a counter, a record identifier, a date
// of entry): the last entry is asked first, which settles such an insertion with one
// comparison per level instead of a bisection.
int TPage::FindForInsert(const uint8_t* key, const TKeyOrder& order) const {
  RequireEntries();
  if (order.CompareKeys(Key(Count), key) <= 0) return Count;
  return LastWithinBetween(1, Count - 1, 0, key, true, order);
}

int TPage::FindForInsertFrom(const uint8_t* key, int from, const TKeyOrder& order) const {
  RequireEntries();
  if (from < 1 || from > Count || order.CompareKeys(Key(from), key) > 0) return LastAtMost(key, order);
  int known = from;  // the last entry known not to be above the key
  int stride = 1;
  while (known + stride <= Count && order.CompareKeys(Key(known + stride), key) <= 0) {
    known += stride;
    stride *= 2;
  }
  return LastWithinBetween(known + 1, std::min(known + stride - 1, Count), known, key, true, order);
}

int TPage::FindForDelete(const uint8_t* key, const TKeyOrder& order) const {
  RequireEntries();
  return std::max(LastAtMost(key, order), 1);
}

int TPage::FindCounted(const uint8_t* key, bool after, const TKeyOrder& order, int64_t& total,
                       bool& found) const {
  RequireEntries();
  int position = IsLeaf() && after ? std::min(FirstAtLeast(key, order), Count)
                                   : std::max(LastAtMost(key, order), 1);
  found = order.CompareKeys(Key(position), key) == 0;
  total += CountBefore(position);
  return position;
}

int TPage::FindLowerBound(const uint8_t* key, const TKeyOrder& order, int64_t& total) const {
  const int position = FindLowerBound(key, order);
  if (Count > 0) total += CountBefore(position);
  return position;
}

int TPage::FindLowerBound(const uint8_t* key, const TKeyOrder& order) const {
  if (Count == 0) return 0;
  return IsLeaf() ? std::min(FirstAtLeast(key, order), Count) : std::max(LastAtMost(key, order), 1);
}

int TPage::FindUpperBound(const uint8_t* key, const TKeyOrder& order, int64_t& total) const {
  if (Count == 0) return 0;
  int position = std::max(LastAtMost(key, order), 1);
  total += CountBefore(position);
  return position;
}

int TPage::LastPosition(int64_t& total) const {
  total += CountBefore(Count);
  return Count;
}

int TPage::RunOfSlots(int i, int n, bool forward) const {
  if (i < 1 || i > Count || n < 1) return 0;
  int step = forward ? 1 : -1;
  int run = 1;
  for (int j = i; run < n; j += step, ++run) {
    int next = j + step;
    // 64 bits: a damaged slot number may sit at the end of the 32-bit range.
    if (next < 1 || next > Count || int64_t{Link(next)} != int64_t{Link(j)} + step) break;
  }
  return run;
}

bool TPage::SkipToSlotMember(int& i, bool forward, const TRecordsBitmap& members,
                             int64_t& skipped) const {
  int step = forward ? 1 : -1;
  for (; i >= 1 && i <= Count; i += step) {
    if (members.HasRecord(Link(i))) return true;
    ++skipped;
  }
  return false;
}

bool TPage::SkipToSlotMemberWithinKey(int& i, bool forward, const TRecordsBitmap& members,
                                      const uint8_t* limit, const TKeyOrder& order,
                                      int64_t& skipped) const {
  int step = forward ? 1 : -1;
  for (; i >= 1 && i <= Count; i += step) {
    int c = order.CompareKeys(Key(i), limit);
    if (forward ? c > 0 : c < 0) return false;
    if (members.HasRecord(Link(i))) return true;
    ++skipped;
  }
  return false;
}

// The first two entries from `first` on are looked at before the rest is bisected,
// since a range of one key (a unique key's look-up) ends there; first - 1 when the
// limit takes none of them.
int TPage::LastWithinFrom(int first, const uint8_t* limit, bool included, const TKeyOrder& order) const {
  const auto within = [&](int i) {
    const int c = order.CompareKeys(Key(i), limit);
    return included ? c <= 0 : c < 0;
  };
  for (int probe = first; probe <= std::min(first + 1, Count); ++probe) {
    if (!within(probe)) return probe - 1;
  }
  return LastWithinBetween(first + 2, Count, std::min(first + 1, Count), limit, included, order);
}

// The entries up to the limit are found by bisection: a long run of keys within the
// limit costs no comparison each.
bool TPage::AddSlotsUpTo(int i, const uint8_t* limit, const TKeyOrder& order,
                         TRecordsBitmap& members, bool included) const {
  const int first = std::max(i, 1);
  if (first > Count) return true;
  const int last = LastWithinFrom(first, limit, included, order);
  for (int j = first; j <= last; ++j) members.IncludeRecord(Link(j));
  return last == Count;
}

bool TPage::AddSlotsUpTo(int i, const uint8_t* limit, const TKeyOrder& order,
                         std::vector<int32_t>& slots, bool included) const {
  const int first = std::max(i, 1);
  if (first > Count) return true;
  const int last = LastWithinFrom(first, limit, included, order);
  if (last < first) return false;
  const size_t from = slots.size();
  slots.resize(from + static_cast<size_t>(last - first + 1));
  int32_t* out = slots.data() + from;
  for (int j = first; j <= last; ++j) *out++ = Link(j);
  return last == Count;
}

// Walks from entry 1 while the entries are below the key (and not above the limit),
// summing what it passes; used where a bisection cannot tell the count position.
int TPage::DescendCounting(const uint8_t* key, const uint8_t* limit, bool after,
                           const TKeyOrder& order, int64_t& total, bool& found) const {
  found = false;
  if (Count == 0) return 0;
  int position = 1;
  for (;;) {
    int c = order.CompareKeys(Key(position), key);
    if (c == 0) {
      found = IsLeaf();
      return position;
    }
    bool aboveLimit = limit != nullptr && order.CompareKeys(Key(position), limit) > 0;
    if (aboveLimit || (c > 0 && !(IsLeaf() && after))) break;
    if (c > 0 || position == Count) return position;
    total += EntryCount(position);
    ++position;
  }
  if (position > 1) {
    --position;
    total -= EntryCount(position);
  }
  return position;
}

}  // namespace korvel
