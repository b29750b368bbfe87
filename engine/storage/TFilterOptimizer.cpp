// The filter optimiser: which parts of a filter expression the table's indexes answer.
// Every node gets its level (0 none, 1 partly, 2 wholly through indexes) and, when
// keys are counted, the estimated count of its records and of the key bytes to read.

#include <algorithm>
#include <string>

#include "engine/expr/TExpToken.h"
#include "engine/storage/TDataCursor.h"
#include "engine/storage/TIndexFile.h"

namespace korvel {

namespace {

// Clears what an earlier pass left on the node. An estimate of -1 means not known, which differs
// from a known count of 0.
void ResetMarks(TExpToken& node) {
  node.OptimizeLevel = 0;
  node.OptimizeSkipped = 0;
  node.OptimizeSkippedLevel = 0;
  node.EstimatedCount = -1;
  node.EstimatedCost = -1;
}

// Used for AND, whose result cannot exceed its smaller side. An unknown side is passed over: -1
// and 40 give 40.
int32_t SmallerKnown(int32_t a, int32_t b) {
  if (a < 0) return b;
  if (b < 0) return a;
  return std::min(a, b);
}

// A cost with an unknown part is itself unknown: -1 and 40 give -1.
int32_t SumKnown(int32_t a, int32_t b) { return a < 0 || b < 0 ? -1 : a + b; }

// A side declined by the 90 % rule is taken after all when the other side is wholly
// indexed: collecting its keys within the other side's records is cheap.
void RaiseDeclined(TExpToken& side, const TExpToken& other) {
  if (side.OptimizeLevel == 0 && side.OptimizeSkipped && other.OptimizeLevel == 2) {
    side.OptimizeLevel = 2;
    side.OptimizeSkipped = 0;
    side.OptimizeSkippedLevel = 0;
  }
}

}  // namespace

int TDataCursor::FindIndexForField(uint16_t field, bool ignoreCase, bool anyCase) const {
  const int count = GetSecondaryIndexCount();
  const TIndexHeader& header = IndexFile().Header;
  // Number 0 is the primary index and the secondary ones run from 1 to count, hence the inclusive
  // bound. The primary is passed over when it merely follows record order. The lowest number that
  // fits wins.
  for (int number = PrimaryIndexIsRecordOrder() ? 1 : 0; number <= count; ++number) {
    if (!header.IndexLeadsWith(number, field)) continue;
    const bool isString = TableFieldByNumber(field).FieldType == edtString;
    // Case handling has to agree for string fields only, and not even there when the caller
    // accepts any case.
    if (anyCase || header.IndexIgnoresCase(number) == ignoreCase || !isString) return number;
  }
  return -1;
}

bool TDataCursor::SelectIndexForField(uint16_t field, bool ignoreCase, bool anyCase) {
  const int number = FindIndexForField(field, ignoreCase, anyCase);
  // When no index fits, the current selection stays as it was.
  if (number < 0) return false;
  SelectIndex(static_cast<uint8_t>(number));
  return true;
}

uint8_t TDataCursor::OptimizeFilter(TExpToken* node, bool useEstimates, bool countKeys) {
  if (node == nullptr) return 0;
  return OptimizeNode(node, useEstimates, countKeys);
}

uint8_t TDataCursor::OptimizeNode(TExpToken* node, bool useEstimates, bool countKeys) {
  // The marks go first because several returns below leave the node as it is then, at level 0 with
  // unknown estimates.
  ResetMarks(*node);
  if (node->Kind == ekUnary &&
      (node->Operator == eoNot || node->Operator == eoNegate || node->Operator == eoPositive)) {
    const TExpToken& operand = *node->Child;
    OptimizeNode(node->Child, useEstimates, countKeys);
    // The operand's level and estimates are copied, but not its skipped marks, so a condition
    // declined beneath this node cannot be raised by an AND above it.
    node->OptimizeLevel = operand.OptimizeLevel;
    node->EstimatedCount = operand.EstimatedCount;
    node->EstimatedCost = operand.EstimatedCost;
    return node->OptimizeLevel;
  }
  if (node->Kind == ekBinary && (node->Operator == eoAnd || node->Operator == eoOr)) {
    OptimizeNode(node->Child, useEstimates, countKeys);
    OptimizeNode(node->Right, useEstimates, countKeys);
    // These references stay with the nodes themselves, so they remain valid when the child
    // pointers are swapped below.
    TExpToken& left = *node->Child;
    TExpToken& right = *node->Right;
    node->EstimatedCost = SumKnown(left.EstimatedCost, right.EstimatedCost);
    if (node->Operator == eoOr) {
      // One side read record by record could add records that no index shows, so a partly indexed
      // OR gains nothing: levels 2 and 1 give 0.
      node->OptimizeLevel = left.OptimizeLevel == 2 && right.OptimizeLevel == 2 ? 2 : 0;
      node->EstimatedCount = std::max(left.EstimatedCount, right.EstimatedCount);
      return node->OptimizeLevel;
    }
    if (useEstimates) {
      // Raising comes before the levels are compared, so that a raised side counts as indexed. At
      // most one call acts, since each needs the other side at level 2 already.
      RaiseDeclined(left, right);
      RaiseDeclined(right, left);
    }
    const uint8_t better = std::max(left.OptimizeLevel, right.OptimizeLevel);
    if (left.OptimizeLevel == 2 && right.OptimizeLevel == 2) {
      node->OptimizeLevel = 2;
    } else if (better > 0) {
      // One usable side is enough to narrow an AND: levels 0 and 2 give 1, and the sides change
      // places.
      node->OptimizeLevel = 1;
      // The indexed side is evaluated first.
      if (right.OptimizeLevel > left.OptimizeLevel) std::swap(node->Child, node->Right);
    }
    node->EstimatedCount = SmallerKnown(left.EstimatedCount, right.EstimatedCount);
    return node->OptimizeLevel;
  }
  uint16_t textField = 0;
  std::string searchText;
  if (TextSearchOfNode(*node, textField, searchText)) {
    // The text index answers the condition whole, but no keys are counted here, so both estimates
    // stay at -1 even when countKeys is set.
    node->OptimizeLevel = 2;
    return 2;
  }
  TFilterCondition condition;
  if (!ConditionOfNode(*node, condition)) return 0;
  const int number = FindIndexForField(condition.FieldNumber, condition.IgnoreCase, condition.AnyCase);
  if (number < 0) return 0;
  node->OptimizeLevel = 2;
  // Without a count the 90 % rule below cannot apply, so useEstimates has no effect on this
  // condition.
  if (!countKeys) return 2;
  const int32_t count = CountRangeForCondition(condition);
  const int32_t keySize = IndexFile().Header.GetIndexDescriptor(static_cast<uint8_t>(number)).KeyLength;
  node->EstimatedCount = count;
  node->EstimatedCost = count * keySize;
  // Of 1000 records, 900 matching keys keep the index and 901 decline it. The estimates stay on a
  // declined node for its parent to use, and the skipped marks let an AND take it back.
  if (useEstimates && count > static_cast<int32_t>(GetTableRecordCount() * 0.9)) {
    node->OptimizeLevel = 0;
    node->OptimizeSkipped = 1;
    node->OptimizeSkippedLevel = 2;
  }
  return node->OptimizeLevel;
}

}  // namespace korvel
