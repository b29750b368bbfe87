// Filling a filter's bitmap: the nodes the optimiser marked are answered from index
// key ranges, the others by reading the candidate records. NOT is carried down to
// the conditions (NOT (a AND b) is NOT a OR NOT b, NOT (x = 1) is x <> 1), so that a
// record whose column is null drops out of a negated condition as it does when the
// records are read.

#include "engine/base/TRecordsBitmapStack.h"
#include "engine/storage/TDataCursor.h"
#include "engine/storage/TFilter.h"
#include "engine/expr/TExpToken.h"

namespace korvel {

namespace {

struct PooledBitmap {
  std::unique_ptr<TRecordsBitmap> bitmap = AcquireRecordsBitmap();
  ~PooledBitmap() { ReleaseRecordsBitmap(bitmap); }
  TRecordsBitmap& operator*() { return *bitmap; }
};

// Up to this many candidates are looked for one by one rather than counted.
constexpr int64_t kFewCandidates = 64;
// Up to this many keys of a condition are listed by their slots rather than set in a
// bitmap of the whole table.
constexpr int32_t kFewKeys = 256;

bool IsJunction(const TExpToken& node) {
  return node.Kind == ekBinary && (node.Operator == eoAnd || node.Operator == eoOr);
}

// A condition whose keys were counted few (the keys of one value).
bool HasFewKeys(const TExpToken& node) { return node.EstimatedCount >= 0 && node.EstimatedCount <= kFewKeys; }

}  // namespace

// The keys pay when the candidates' records hold at least as many bytes as the keys to
// read. A few keys (those of one value) are weighed against the first candidates
// found, without counting every candidate.
bool TFilter::UseIndexFor(const TExpToken& node, const TRecordsBitmap& bitmap) const {
  if (node.OptimizeLevel == 0) return false;
  if (node.EstimatedCost < 0) return true;
  const int64_t recordSize = cursor_.RecordBufferSize();
  if (recordSize > 0) {
    const int64_t candidatesNeeded = (node.EstimatedCost + recordSize - 1) / recordSize;
    if (candidatesNeeded <= kFewCandidates) {
      int32_t position = 0, found = 0;
      return candidatesNeeded == 0 ||
             bitmap.FindNext(position, static_cast<int32_t>(candidatesNeeded), found).Reached;
    }
  }
  const int64_t recordBytes = static_cast<int64_t>(bitmap.CountRecords()) * recordSize;
  return recordBytes >= node.EstimatedCost;
}

void TFilter::EvaluateNode(TRecordsBitmap& bitmap, TExpToken* node, bool negated) {
  if (bitmap.RecordCount() == 0 || node == nullptr) return;
  if (!UseIndexFor(*node, bitmap)) {
    cursor_.EvaluateFilterOverRecords(bitmap, node, !negated, *this);
    return;
  }
  if (node->Kind == ekUnary && node->Operator == eoNot) {
    EvaluateNode(bitmap, node->Child, !negated);
  } else if (node->Kind == ekUnary && (node->Operator == eoNegate || node->Operator == eoPositive)) {
    EvaluateNode(bitmap, node->Child, negated);
  } else if (IsJunction(*node)) {
    EvaluateJunction(bitmap, node, negated);
  } else {
    EvaluateCondition(bitmap, *node, negated);
  }
}

// The filter's own expression is such a condition, and its keys are read whatever the
// candidates: UseIndexFor weighs them against one candidate at most, whose absence
// leaves no record either way.
bool TFilter::EvaluateFromFewKeys(const TSlotTest& candidate, int32_t records) {
  if (isCallback_ || expression_ == nullptr || records == 0) return false;
  const TExpToken& node = *expression_;
  const int64_t recordSize = cursor_.RecordBufferSize();
  if (node.OptimizeLevel == 0 || !HasFewKeys(node) || recordSize <= 0 || node.EstimatedCost > recordSize) {
    return false;
  }
  TFilterCondition condition;
  uint16_t textField = 0;
  std::string searchText;
  if (cursor_.TextSearchOfNode(node, textField, searchText) || !cursor_.ConditionOfNode(node, condition)) return false;
  records_->SetRecordCount(records);
  return cursor_.NarrowToConditionSlots(condition, candidate, *records_);
}

// AND (or a negated OR) narrows the candidates side by side, the indexed side first;
// OR (or a negated AND) unites what each side keeps of the candidates.
void TFilter::EvaluateJunction(TRecordsBitmap& bitmap, TExpToken* node, bool negated) {
  TExpToken* first = node->Child;
  TExpToken* second = node->Right;
  if (first->OptimizeLevel < second->OptimizeLevel) std::swap(first, second);
  const bool narrows = (node->Operator == eoAnd) != negated;
  if (narrows) {
    if (EvaluateConditionPair(bitmap, *first, *second, negated)) return;
    EvaluateNode(bitmap, first, negated);
    EvaluateNode(bitmap, second, negated);
    return;
  }
  PooledBitmap other;
  (*other).Assign(bitmap);
  EvaluateNode(bitmap, first, negated);
  EvaluateNode(*other, second, negated);
  bitmap.OrWith(*other);
}

bool TFilter::EvaluateConditionPair(TRecordsBitmap& bitmap, const TExpToken& first, const TExpToken& second,
                                    bool negated) {
  if (bitmap.RecordCount() == 0) return false;
  TFilterCondition conditions[2];
  const TExpToken* nodes[2] = {&first, &second};
  for (int i = 0; i < 2; ++i) {
    uint16_t textField = 0;
    std::string searchText;
    if (!UseIndexFor(*nodes[i], bitmap) || cursor_.TextSearchOfNode(*nodes[i], textField, searchText) ||
        !cursor_.ConditionOfNode(*nodes[i], conditions[i]) || conditions[i].FieldNumber != conditions[0].FieldNumber) {
      return false;
    }
    if (negated) conditions[i].Operator = OppositeConditionOperator(conditions[i].Operator);
  }
  PooledBitmap found;
  (*found).SetRecordCount(bitmap.RecordCount());
  if (!cursor_.CollectConditionRecords(conditions, *found)) return false;
  bitmap.AndWith(*found);
  return true;
}

// A condition whose keys were counted few (the keys of one value) narrows the
// candidates from the slots of its keys; the others fill a bitmap of their own.
void TFilter::EvaluateCondition(TRecordsBitmap& bitmap, const TExpToken& node, bool negated) {
  TFilterCondition condition;
  uint16_t textField = 0;
  std::string searchText;
  if (cursor_.TextSearchOfNode(node, textField, searchText)) {
    PooledBitmap found;
    (*found).SetRecordCount(bitmap.RecordCount());
    (*found).SetAll();
    EvaluateTextSearch(*found, textField, searchText);
    if (negated) (*found).Invert();
    bitmap.AndWith(*found);
    return;
  }
  if (cursor_.ConditionOfNode(node, condition)) {
    if (negated) condition.Operator = OppositeConditionOperator(condition.Operator);
    const bool fewKeys = !negated && HasFewKeys(node);
    if (fewKeys && cursor_.NarrowToConditionSlots(condition, bitmap)) return;
    PooledBitmap found;
    (*found).SetRecordCount(bitmap.RecordCount());
    if (cursor_.CollectConditionRecords(condition, *found)) {
      bitmap.AndWith(*found);
      return;
    }
  }
  cursor_.EvaluateFilterOverRecords(bitmap, &node, !negated, *this);
}

}  // namespace korvel
