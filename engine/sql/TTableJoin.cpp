// TTableJoin: binding the join condition to the owner's current row and installing
// it as a filter on the target's cursor, which the filter optimiser can answer from
// an index on the target's column.

#include "engine/sql/TTableJoin.h"

#include <atomic>
#include <utility>

#include "engine/expr/EvaluateExpression.h"
#include "engine/expr/ExpTokenBuilders.h"
#include "engine/expr/ExpressionPredicates.h"
#include "engine/expr/TExpTokenStack.h"
#include "engine/sql/SqlConditionNodes.h"
#include "engine/sql/TDataQuery.h"
#include "engine/sql/TSourceTable.h"
#include "engine/storage/TDataCursor.h"

namespace korvel {
namespace {

// An unknown answer: a comparison with a NULL owner value matches no row, also under
// NOT (the bound NULL must not read as an IS NULL test).
TExpToken* UnknownTruth() {
  ExpressionHolder node = NewExpToken(ekConstant, eoNone, "NULL");
  node->DataType = edtBoolean;
  node->SetDataSize(2);
  node->IsNull = 1;
  return node.release();
}

// A comparison of the owner's side with the target's column turned round: the column,
// the mirrored operator and the value.
TExpToken* BindComparison(const TExpToken* node, ExpressionHolder value) {
  ExpressionHolder bound(CloneExpression(node));
  FreeExpression(bound->Child);
  bound->Child = bound->Right;
  bound->Right = value.release();
  bound->Operator = MirroredComparison(node->Operator);
  bound->Child->Parent = bound.get();
  bound->Right->Parent = bound.get();
  return bound.release();
}

TExpToken* BindNode(const TExpToken* node, const ConstantEvaluator& evaluate) {
  if (node == nullptr) return nullptr;
  if (IsComparisonNode(node)) {
    ExpressionHolder value(EvaluateConstantAs(*node->Right, *node->Child, evaluate));
    if (value->IsNull) return UnknownTruth();
    return BindComparison(node, std::move(value));
  }
  if (node->Kind == ekUnary || (node->Kind == ekBinary && (node->Operator == eoAnd || node->Operator == eoOr))) {
    ExpressionHolder bound(AcquireExpToken());
    bound->Assign(*node);
    bound->Child = nullptr;
    bound->Right = nullptr;
    bound->Arguments.clear();
    bound->Child = BindNode(node->Child, evaluate);
    if (node->Kind == ekBinary) bound->Right = BindNode(node->Right, evaluate);
    return bound.release();
  }
  if (node->Kind == ekFunction) {
    ExpressionHolder bound(AcquireExpToken());
    bound->Assign(*node);
    bound->Child = bound->Right = nullptr;
    bound->Arguments.assign(node->Arguments.size(), nullptr);
    for (size_t i = 0; i < node->Arguments.size(); ++i) {
      const TExpToken* argument = node->Arguments[i];
      bound->Arguments[i] = HasColumnReference(argument) ? BindNode(argument, evaluate)
                                                         : (argument != nullptr ? evaluate(*argument) : nullptr);
    }
    return bound.release();
  }
  return CloneExpression(node);
}

void ReverseNode(TExpToken* node) {
  if (node == nullptr) return;
  if (IsComparisonNode(node)) {
    std::swap(node->Child, node->Right);
    node->Operator = MirroredComparison(node->Operator);
    return;
  }
  ReverseNode(node->Child);
  ReverseNode(node->Right);
}

}  // namespace

TTableJoin::~TTableJoin() { FreeExpression(Condition); }

TExpToken* TTableJoin::BindCondition() const {
  TDataQuery& query = *SourceTable->Query;
  const ConstantEvaluator evaluate =
      BindConstantEvaluator(&query, query.SourceColumns(), query.LanguageId, query.SortId);
  return BindNode(Condition, evaluate);
}

// The target of a plain join gives the same rows whatever the owner's row: its joins
// and conditions reach only its own tree. When it has none, and every joined row
// needs the owner's row (no LEFT join on the way to it), a SELECT has no row left to
// find.
bool TTableJoin::Match() {
  TDataQuery& query = *SourceTable->Query;
  if (query.HoldsJoinReads) ReadForLookup();
  if (JoinType != tjWhere && Condition != nullptr) PlaceBoundCondition();
  const bool found = JoinedTable->First(JoinType, HeldViewRead());
  if (!found && JoinType == tjWhere && query.Kind == skSelect && query.EveryRowNeeds(SourceTable)) {
    query.WalkFoundEmptyTable = true;
  }
  return found || JoinType == tjLeftOuter;
}

// A look-up on its own takes the joined table's read and checks the table's files for
// other processes' changes: several calls of the system around a few cached index
// pages. Runs of look-ups share one read instead; it is given back after each run, so
// that other processes still get to write the table between runs. Most look-ups of a
// run are answered from the slots the join keeps for values met before, so a run
// holds the read for a fraction of a millisecond.
void TTableJoin::ReadForLookup() {
  constexpr int32_t kLookupsPerRead = 256;
  if (readHeld_ && ++lookupsUnderRead_ < kLookupsPerRead) return;
  GiveBackRead();
  TDataCursor& cursor = *JoinedTable->Cursor;
  if (cursor.IsRemote()) return;
  // Marked first: a read whose taking failed is given back as nothing.
  readHeld_ = true;
  lookupsUnderRead_ = 0;
  static std::atomic<uint64_t> readsTaken{0};
  readNumber_ = ++readsTaken;
  cursor.BeginRead();
}

uint64_t TTableJoin::HeldViewRead() const {
  if (!readHeld_ || (JoinType != tjWhere && Condition != nullptr)) return 0;
  return readNumber_;
}

void TTableJoin::GiveBackRead() {
  slotMemo_.Clear();
  if (!readHeld_) return;
  readHeld_ = false;
  JoinedTable->Cursor->EndRead();
}

// An index that answers the bound condition gives the target's matching records
// directly; a filter would mark them among all of the target's records again for every
// row of the owner. Where no index answers an equality of two columns, the memo of
// every target value serves; the filter serves where neither does.
// Under a held read of a target no statement writes, the slots of an owner value met
// before are walked again without binding the condition or searching the index.
void TTableJoin::PlaceBoundCondition() {
  const bool memo = readHeld_ && JoinedTable->Cursor->ReadOnly() && OwnerValueBytes(ownerBytes_);
  if (memo) {
    const std::vector<int32_t>* known = slotMemo_.Find(ownerBytes_);
    if (known != nullptr && JoinedTable->WalkKnownSlots(*known, FilterHandle)) {
      DropFilter();
      return;
    }
  }
  ExpressionHolder owned;
  TExpToken* bound = RebindComparison();
  if (bound == nullptr) {
    owned.reset(BindCondition());
    bound = owned.get();
  }
  if (JoinedTable->WalkJoinedSlots(*bound, FilterHandle)) {
    if (memo) slotMemo_.Keep(ownerBytes_, JoinedTable->WalkedSlots());
    DropFilter();
    return;
  }
  if (memo && KeepEveryTargetValue()) {
    const std::vector<int32_t>* known = slotMemo_.Find(ownerBytes_);
    if (known != nullptr && JoinedTable->WalkKnownSlots(*known, FilterHandle)) return;
  }
  // The filter owns its expression: a kept binding is lent as a copy.
  if (!owned) owned.reset(CloneExpression(bound));
  TDataCursor& cursor = *JoinedTable->Cursor;
  if (FilterHandle != nullptr) {
    cursor.ReplaceFilterExpression(owned.release(), FilterHandle);
  } else {
    FilterHandle = cursor.AddFilter(std::move(owned), TFilterOptions{});
    cursor.ActivateFilter(FilterHandle);
  }
}

namespace {

// A stored value of this type is equal to another of the same type exactly when their
// bytes are: whole numbers, dates and times (not floats, whose zero has two signs, nor
// texts, which compare by the table's language).
bool EqualsByBytes(const TFieldDescriptor& field) {
  switch (field.FieldType) {
    case edtSmallInt:
    case edtWord:
    case edtInteger:
    case edtLargeInt:
    case edtDate:
    case edtTime: return !field.IsAutoIncrement();
    default: return false;
  }
}

// Targets larger than this are left to their filter: the memo of every value would
// take the memory of the whole table's keys.
constexpr int32_t kMostKeptRecords = 1 << 20;

}  // namespace

// An equality of two columns of one such type, which no index of the target answers:
// one walk over the target gives the slots of every value, and each owner row then
// finds its own without testing each of the target's records again.
bool TTableJoin::KeepEveryTargetValue() {
  if (slotMemo_.HoldsEveryValue() || Condition->Operator != eoEqual) return false;
  const TExpToken* owner = Condition->Child;
  const TExpToken* target = Condition->Right;
  if (target == nullptr || target->Kind != ekColumn || target->SourceTable != JoinedTable || target->FieldNumber == 0) {
    return false;
  }
  const auto* ownerTable = static_cast<const TSourceTable*>(owner->SourceTable);
  const TFieldDescriptor* ownerField = ownerTable->Cursor->TableFieldInPlace(owner->FieldNumber);
  TDataCursor& cursor = *JoinedTable->Cursor;
  const TFieldDescriptor* targetField = cursor.TableFieldInPlace(target->FieldNumber);
  if (ownerField == nullptr || targetField == nullptr || !EqualsByBytes(*ownerField) ||
      targetField->FieldType != ownerField->FieldType || targetField->PhysicalSize != ownerField->PhysicalSize ||
      targetField->IsAutoIncrement() || cursor.GetRecordCount() > kMostKeptRecords) {
    return false;
  }
  DropFilter();
  std::unordered_map<std::string, std::vector<int32_t>> slots;
  if (!JoinedTable->SlotsByValue(*targetField, slots)) return false;
  slotMemo_.KeepEvery(std::move(slots));
  return true;
}

bool TTableJoin::OwnerValueBytes(std::string& bytes) const {
  if (!IsComparisonNode(Condition)) return false;
  const TExpToken* owner = Condition->Child;
  if (owner == nullptr || owner->Kind != ekColumn || owner->FieldNumber == 0) return false;
  const auto* table = static_cast<const TSourceTable*>(owner->SourceTable);
  if (table == nullptr || !table->CursorOpen() || table->RecordBuffer.empty()) return false;
  const TFieldDescriptor* field = table->Cursor->TableFieldInPlace(owner->FieldNumber);
  if (field == nullptr || field->FieldType == edtBlob || field->IsAutoIncrement()) return false;
  const size_t size = size_t{1} + field->PhysicalSize;  // the null flag, then the value
  if (size_t{field->Offset} + size > table->RecordBuffer.size()) return false;
  bytes.assign(reinterpret_cast<const char*>(table->RecordBuffer.data()) + field->Offset, size);
  return true;
}

// The first row binds the comparison as BindCondition does; each later row evaluates
// its value and puts it in the kept comparison's place. Nullptr for a condition of
// another shape.
TExpToken* TTableJoin::RebindComparison() {
  if (!IsComparisonNode(Condition)) return nullptr;
  if (boundFrom_ != Condition) {
    ForgetBinding();
    TDataQuery& query = *SourceTable->Query;
    ownerEvaluator_ = BindConstantEvaluator(&query, query.SourceColumns(), query.LanguageId, query.SortId);
    boundFrom_ = Condition;
  }
  ExpressionHolder value(EvaluateConstantAs(*Condition->Right, *Condition->Child, ownerEvaluator_));
  if (value->IsNull) {
    if (!boundUnknown_) boundUnknown_.reset(UnknownTruth());
    return boundUnknown_.get();
  }
  if (!boundComparison_) {
    boundComparison_.reset(BindComparison(Condition, std::move(value)));
    return boundComparison_.get();
  }
  FreeExpression(boundComparison_->Right);
  boundComparison_->Right = value.release();
  boundComparison_->Right->Parent = boundComparison_.get();
  return boundComparison_.get();
}

void TTableJoin::ForgetBinding() {
  slotMemo_.Clear();
  boundComparison_.reset();
  boundUnknown_.reset();
  boundFrom_ = nullptr;
  ownerEvaluator_ = nullptr;
}

void TTableJoin::ReverseCondition() {
  ForgetBinding();
  ReverseNode(Condition);
}

void TTableJoin::DropFilter() {
  if (FilterHandle == nullptr) return;
  if (JoinedTable != nullptr && JoinedTable->CursorOpen()) JoinedTable->Cursor->DropFilter(FilterHandle);
  FilterHandle = nullptr;
}

}  // namespace korvel
