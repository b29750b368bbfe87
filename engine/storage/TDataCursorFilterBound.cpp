// The key range of the active index outside which no record passes the active
// filters. A filtered walk in index order steps over invisible entries one by one;
// when a filter is, or is joined by AND with, a condition that the active index
// answers, every record it passes has its key within that condition's range, so a
// walk starts at the range and stops past it instead of stepping over the whole index
// ("ID = 5" reads one leaf, not every entry before and after it).

#include "engine/expr/TExpToken.h"
#include "engine/storage/TDataCursor.h"
#include "engine/storage/TFilterCondition.h"

namespace korvel {

void TDataCursor::UpdateFilterBound() {
  filterBoundIndex_ = -1;
  if (IsRecordOrder()) return;
  for (const auto& filter : filters_) {
    if (!filter->Active() || filter->IsCallback()) continue;
    if (ConditionBound(filter->Expression(), filterBound_)) {
      filterBoundIndex_ = Active().Number;
      return;
    }
  }
}

// The range of an indexed condition at the top of the expression or under its ANDs;
// a negated or ORed condition bounds nothing.
bool TDataCursor::ConditionBound(const TExpToken* node, TKeyRange& bound) const {
  if (node == nullptr) return false;
  if (node->Kind == ekBinary && node->Operator == eoAnd) {
    return ConditionBound(node->Child, bound) || ConditionBound(node->Right, bound);
  }
  TFilterCondition condition;
  if (node->OptimizeLevel != 2 || !ConditionOfNode(*node, condition)) return false;
  if (FindIndexForField(condition.FieldNumber, condition.IgnoreCase, condition.AnyCase) != Active().Number) {
    return false;
  }
  std::vector<TKeyRange> include, exclude;
  ConditionRanges(Active(), condition, include, exclude);
  if (include.size() != 1) return false;
  bound = std::move(include.front());
  return true;
}

bool TDataCursor::FilterBounded() const {
  return bitmapNavigation_ && filterBoundIndex_ >= 0 && !IsRecordOrder() && filterBoundIndex_ == Active().Number;
}

bool TDataCursor::WalkBeyondFilterBound(const TLeafWalk& walk, bool forward) const {
  if (!FilterBounded()) return false;
  const uint8_t* key = walk.Leaf.Key(walk.Entry);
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
  if (!Descend(search, walk, empty)) return false;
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
