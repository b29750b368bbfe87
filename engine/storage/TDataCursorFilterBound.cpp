// The key range of the active index outside which no record passes the active
// filters. A filtered walk in index order steps over invisible entries one by one;
// when a filter is, or is joined by AND with, a condition that the active index
// answers, every record it passes has its key within that condition's range, so a
// walk starts at the range and stops past it instead of stepping over the whole index
// ("ID = 5" reads one leaf, not every entry before and after it).
//
// The same ranges, on any index, give the slots of the records a filter of a condition
// would pass without the filter's bitmaps over the whole table (PassingSlots).

#include <algorithm>
#include <iterator>

#include "engine/base/EngineErrors.h"
#include "engine/expr/TExpToken.h"
#include "engine/storage/TDataCursor.h"
#include "engine/storage/TDataFile.h"
#include "engine/storage/TFilterCondition.h"

namespace korvel {

void TDataCursor::UpdateFilterBound() {
  filterBoundIndex_ = -1;
  if (IsRecordOrder()) return;
  for (const auto& filter : filters_) {
    if (!filter->Active() || filter->IsCallback()) continue;
    int index = Active().Number;
    if (ConditionBound(filter->Expression(), index, filterBound_)) {
      filterBoundIndex_ = Active().Number;
      return;
    }
  }
}

// A negated or ORed condition bounds nothing; what `bound` holds then is of no use.
bool TDataCursor::ConditionBound(const TExpToken* node, int& index, TKeyRange& bound) const {
  TConditionKeys keys(bound);
  keys.Index = index;
  if (!ConditionKeys(node, keys)) return false;
  index = keys.Index;
  return true;
}

// Both sides of an AND bound: the keys in both. The keys are built where they are
// kept; what `keys` holds when no condition bounds is of no use.
bool TDataCursor::ConditionKeys(const TExpToken* node, TConditionKeys& keys) const {
  if (node == nullptr) return false;
  if (node->Kind == ekBinary && node->Operator == eoAnd) {
    const bool left = ConditionKeys(node->Child, keys);
    TKeyRange rightBound;
    TConditionKeys right(rightBound);
    right.Index = keys.Index;
    const bool second = ConditionKeys(node->Right, right);
    keys.Exact = keys.Exact && right.Exact && left && second;
    if (!second) return left;
    if (!left) {
      keys.Index = right.Index;
      keys.Bound = right.Bound;
      keys.Exclude = std::move(right.Exclude);
      return true;
    }
    NarrowKeyRange(Handle(static_cast<uint8_t>(keys.Index)).Order(), keys.Bound, right.Bound);
    if (keys.Exclude.empty()) {
      keys.Exclude.swap(right.Exclude);
    } else {
      keys.Exclude.insert(keys.Exclude.end(), right.Exclude.begin(), right.Exclude.end());
    }
    return true;
  }
  TFilterCondition condition;
  const int number = node->OptimizeLevel == 2 && ConditionOfNode(*node, condition)
                         ? FindIndexForField(condition.FieldNumber, condition.IgnoreCase, condition.AnyCase)
                         : -1;
  if (number < 0 || (keys.Index >= 0 && number != keys.Index) || IncludedRangeCount(condition) != 1) {
    keys.Exact = false;
    return false;
  }
  keys.Index = number;
  keys.Exclude.clear();
  // The range the condition's count built, when there is one, has no keys to exclude.
  if (const TKeyRange* counted = CountedRangeOf(number, condition)) {
    keys.Bound = *counted;
  } else {
    ConditionRange(Handle(static_cast<uint8_t>(number)).Order(), condition, keys.Bound, keys.Exclude);
  }
  return true;
}

// An index entry naming a slot the data file does not have is damage.
void TDataCursor::KeyRangeSlots(int index, const TKeyRange& range, std::vector<int32_t>& slots,
                                TKeyRangeEnds ends) {
  Handle(static_cast<uint8_t>(index)).CollectKeyRange(files_, range.Low.data(), range.High.data(), slots, ends);
  // Records appended in key order leave their slots in key order too.
  if (!std::is_sorted(slots.begin(), slots.end())) std::sort(slots.begin(), slots.end());
  if (!slots.empty() && (slots.front() < 1 || slots.back() >= DataFile().NextNewSlot())) Raise(KORVEL_INDEXCORRUPT);
}

// When the indexed conditions are the whole expression, its records are their keys
// less the excluded ones, as a filter finds them; otherwise each record of the keys
// is tested. The slots are collected into the caller's list, whose room is kept from
// one call to the next.
bool TDataCursor::PassingSlots(const TExpToken& condition, std::vector<int32_t>& slots) {
  slots.clear();
  if (IsRemote()) return false;
  TKeyRange bound;
  TConditionKeys keys(bound);
  if (!ConditionKeys(&condition, keys)) return false;
  WhileReading([&] {
    if (keys.Exact) {
      ExactKeySlots(keys, slots);
      return;
    }
    std::vector<int32_t> keyed;
    KeyRangeSlots(keys.Index, keys.Bound, keyed);
    std::vector<uint8_t> record;
    for (const int32_t slot : keyed) {
      if (ReadSlot(slot, record) && FilterTruth(&condition, record.data()) == TFilterTruth::True) slots.push_back(slot);
    }
  });
  return true;
}

// Excluded keys that reach the bound's high (low) end make the collected range end
// below (above) them, as "<" (">") leaves out its own value, instead of being collected
// and taken away; the others are.
void TDataCursor::ExactKeySlots(TConditionKeys& keys, std::vector<int32_t>& slots) {
  const TCursorIndex& order = Handle(static_cast<uint8_t>(keys.Index)).Order();
  const TKeyRange* atHighEnd = nullptr;
  const TKeyRange* atLowEnd = nullptr;
  std::vector<const TKeyRange*> inner;
  for (TKeyRange& excluded : keys.Exclude) {
    NarrowKeyRange(order, excluded, keys.Bound);
    // Keys outside the bound are not collected anyway.
    if (order.CompareKeys(excluded.Low.data(), excluded.High.data()) > 0) continue;
    const bool atHigh = order.CompareKeys(excluded.High.data(), keys.Bound.High.data()) == 0;
    const bool atLow = order.CompareKeys(excluded.Low.data(), keys.Bound.Low.data()) == 0;
    if (atHigh && !atLow && atHighEnd == nullptr) {
      atHighEnd = &excluded;
    } else if (atLow && !atHigh && atLowEnd == nullptr) {
      atLowEnd = &excluded;
    } else {
      inner.push_back(&excluded);
    }
  }
  // The bound is the caller's own: its ends move in place.
  TKeyRangeEnds ends;
  if (atHighEnd != nullptr) {
    keys.Bound.High = atHighEnd->Low;
    ends.HighIncluded = false;
  }
  if (atLowEnd != nullptr) {
    keys.Bound.Low = atLowEnd->High;
    ends.LowIncluded = false;
  }
  KeyRangeSlots(keys.Index, keys.Bound, slots, ends);
  std::vector<int32_t> excludedSlots, kept;
  for (const TKeyRange* excluded : inner) {
    KeyRangeSlots(keys.Index, *excluded, excludedSlots);
    kept.clear();
    std::set_difference(slots.begin(), slots.end(), excludedSlots.begin(), excludedSlots.end(),
                        std::back_inserter(kept));
    slots.swap(kept);
  }
}

bool TDataCursor::FilterBounded() const {
  return bitmapNavigation_ && filterBoundIndex_ >= 0 && !IsRecordOrder() && filterBoundIndex_ == Active().Number;
}

bool TDataCursor::WalkBeyondFilterBound(const TLeafWalk& walk, bool forward) const {
  return KeyBeyondFilterBound(walk.Leaf.Key(walk.Entry), forward);
}

bool TDataCursor::KeyBeyondFilterBound(const uint8_t* key, bool forward) const {
  if (!FilterBounded()) return false;
  return forward ? Active().CompareKeys(key, filterBound_.High.data()) > 0
                 : Active().CompareKeys(key, filterBound_.Low.data()) < 0;
}

// A walk standing before the bound (in its direction) goes down to the bound's first
// entry: every entry on the way is invisible. `none` when the index has no entry
// from the bound on.
bool TDataCursor::EnterFilterBound(TLeafWalk& walk, bool forward, bool& none) {
  none = false;
  if (!FilterBounded()) return true;
  const uint8_t* low = filterBound_.Low.data();
  const uint8_t* high = filterBound_.High.data();
  const uint8_t* key = walk.Leaf.Key(walk.Entry);
  if (forward ? Active().CompareKeys(key, low) >= 0 : Active().CompareKeys(key, high) <= 0) return true;
  const auto search = [&](const TPage& page, int64_t& total) {
    return forward ? page.FindLowerBound(low, Active(), total) : page.FindUpperBound(high, Active(), total);
  };
  bool empty = false;
  if (!DescendAimed({forward ? low : high}, search, walk, empty)) return false;
  if (empty) {
    none = true;
    return true;
  }
  // The bound search ends next to the bound: its first entry may be the neighbour.
  key = walk.Leaf.Key(walk.Entry);
  if (forward ? Active().CompareKeys(key, low) >= 0 : Active().CompareKeys(key, high) <= 0) return true;
  bool moved = false;
  if (!StepWalk(walk, forward, moved)) return false;
  none = !moved;
  return true;
}

// The keys an edge descent looks for: the range's, narrowed to the filters' bound.
bool TDataCursor::WalkLimits(const uint8_t*& low, const uint8_t*& high) const {
  const bool bounded = FilterBounded();
  if (!rangeActive_ && !bounded) return false;
  if (!bounded) {
    low = rangeStart_.data();
    high = rangeEnd_.data();
    return true;
  }
  low = filterBound_.Low.data();
  high = filterBound_.High.data();
  if (rangeActive_) {
    if (Active().CompareKeys(rangeStart_.data(), low) > 0) low = rangeStart_.data();
    if (Active().CompareKeys(rangeEnd_.data(), high) < 0) high = rangeEnd_.data();
  }
  return true;
}

}  // namespace korvel
