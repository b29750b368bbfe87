// Conditions of filter expressions answered from the active index: which nodes are
// such conditions, and the key ranges of their records.
//
// The ranges are built in the index's own order (a descending index, or a descending
// first key field, reverses the order of values): the records whose first key field
// has a given prefix lie between that prefix padded with the lowest and with the
// highest bytes of the order. The other operators combine such prefix ranges: "<"
// is "<=" less the equal values, "<>" the records with a value less the equal ones.
// Null keys have null flag 0 and lie outside every range but that of IS NULL.

#include <algorithm>
#include <array>
#include <cstring>

#include "engine/base/EngineRelease.h"
#include "engine/base/EngineText.h"
#include "engine/base/FieldKeys.h"
#include "engine/base/TRecordsBitmapStack.h"
#include "engine/expr/ExpressionPredicates.h"
#include "engine/expr/ExpressionTree.h"
#include "engine/expr/ExpressionValues.h"
#include "engine/storage/TDataCursor.h"
#include "platform/text/Gbk.h"

namespace korvel {

uint8_t OppositeConditionOperator(uint8_t op) {
  switch (op) {
    case eoIsNull: return eoIsNotNull;
    case eoIsNotNull: return eoIsNull;
    case eoEqual: return eoNotEqual;
    case eoNotEqual: return eoEqual;
    case eoGreater: return eoLessEqual;
    case eoLessEqual: return eoGreater;
    case eoLess: return eoGreaterEqual;
    case eoGreaterEqual: return eoLess;
    case eoIn: return eoNotIn;
    case eoNotIn: return eoIn;
    case eoBetween: return eoNotBetween;
    default: return eoBetween;  // eoNotBetween
  }
}

namespace {

// A column, or UPPER of a column (compared without regard to case).
const TExpToken* ConditionColumn(const TExpToken* node, bool& ignoreCase) {
  if (node == nullptr) return nullptr;
  if (node->Kind == ekColumn) {
    ignoreCase = false;
    return node;
  }
  if (IsUpperColumnCall(node)) {
    ignoreCase = true;
    return node->GetArgument(0);
  }
  return nullptr;
}


// Types whose values the evaluator orders; the others compare only for equality.
bool IsOrderedType(uint8_t type) {
  switch (type) {
    case edtString: case edtDate: case edtSmallInt: case edtInteger: case edtFloat: case edtTime:
    case edtTimeStamp: case edtWord: case edtLargeInt:
      return true;
    default:
      return false;
  }
}

bool IsNullTest(uint8_t op) { return op == eoIsNull || op == eoIsNotNull; }

bool IsOrdering(uint8_t op) {
  return op == eoGreater || op == eoLess || op == eoGreaterEqual || op == eoLessEqual || op == eoBetween ||
         op == eoNotBetween;
}

}  // namespace

// A node is a condition when it compares a column with constants of the column's own
// type in a way whose key range holds exactly the records the evaluator accepts.
// Left to the records: a constant of another type (the fraction kept against an
// integer column), a null other than the null tests, a text longer than the field
// (its key would be cut), in a table with a language prefix and case-blind string
// compares, whose records do not lie together in the collation's order, and string
// orderings where texts and keys are ordered differently.
bool TDataCursor::ConditionOfNode(const TExpToken& node, TFilterCondition& condition) const {
  condition = TFilterCondition();
  const TExpToken* column = nullptr;
  bool ignoreCase = false;
  // UPPER of a column never equals a text with small letters, whose case-blind key
  // would still find records.
  bool upperColumn = false;
  if (node.Kind == ekUnary && (node.Operator == eoIsNull || node.Operator == eoIsNotNull)) {
    column = ConditionColumn(node.Child, ignoreCase);
    condition.Operator = node.Operator;
    condition.AnyCase = true;
  } else if ((node.Kind == ekBinary || node.Kind == ekPartialCompare) && node.Operator >= eoEqual &&
             node.Operator <= eoLessEqual) {
    column = ConditionColumn(node.Child, ignoreCase);
    upperColumn = ignoreCase;
    condition.Operator = node.Operator;
    if (IsNullTestOperand(node.Right) && (node.Operator == eoEqual || node.Operator == eoNotEqual)) {
      condition.Operator = node.Operator == eoEqual ? eoIsNull : eoIsNotNull;
      condition.AnyCase = true;
    } else {
      condition.Constants = std::span(&node.Right, 1);
    }
    if (node.Kind == ekPartialCompare) {
      ignoreCase = ignoreCase || node.CaseInsensitive != 0;
      condition.PartialLength = std::max(node.PrefixLength, 0);
    }
  } else if (node.Kind == ekPredicate &&
             (node.Operator == eoIn || node.Operator == eoNotIn || node.Operator == eoBetween ||
              node.Operator == eoNotBetween)) {
    column = ConditionColumn(node.GetArgument(0), ignoreCase);
    upperColumn = ignoreCase;
    condition.Operator = node.Operator;
    if (node.ArgumentCount() > 1) condition.Constants = std::span(node.Arguments).subspan(1);
    const bool between = node.Operator == eoBetween || node.Operator == eoNotBetween;
    if (condition.Constants.empty() || (between && condition.Constants.size() != 2)) return false;
  } else {
    return false;
  }
  if (column == nullptr || column->FieldNumber == 0) return false;
  const TFieldDescriptor& field = TableFieldByNumber(column->FieldNumber);
  if (field.FieldNo == 0 || field.FieldType == edtBlob) return false;
  condition.FieldNumber = field.FieldNo;
  condition.IgnoreCase = ignoreCase && field.FieldType == edtString;
  const bool isString = field.FieldType == edtString;
  if (!isString) condition.PartialLength = 0;
  if (isString && LanguageId() != 0 && (condition.IgnoreCase || condition.PartialLength > 0)) return false;
  if (IsOrdering(condition.Operator) && !IsOrderedType(field.FieldType)) return false;
  // Release 3.12 compares the texts of a table without a language under the US English
  // locale, its keys by their bytes. That comparison passes over accents, control
  // characters and the soft hyphen, so texts that differ in their bytes can be equal
  // (on either side: the constant or the stored value) and orders differ: only the
  // null tests keep to the keys.
  if (isString && LanguageId() == 0 && !IsRelease324() && !IsNullTest(condition.Operator)) return false;
  for (const TExpToken* constant : condition.Constants) {
    if (constant == nullptr || constant->Kind != ekConstant || constant->IsNull) return false;
    if (constant->DataType != field.FieldType) return false;
    if (isString && ValueText(*constant).size() > field.Size) return false;
    if (isString && upperColumn && platform::GbkUpperAscii(ValueText(*constant)) != ValueText(*constant)) return false;
    // Case-blind keys fold ASCII letters only, the records' comparison folds the
    // letters of the locale too (a lone 0xE9 is "é", whose capital 0xC9 it then
    // equals): a constant with such bytes goes by records.
    if (isString && condition.IgnoreCase && HasByteAboveAscii(ValueText(*constant))) return false;
  }
  return true;
}

// The first key field's null flag and, with a constant, its key bytes, in a key
// buffer of kKeyBufferSize bytes; `length` is the count of bytes that matter (a
// partial compare's leading characters).
void TDataCursor::ConditionPrefix(const TCursorIndex& index, const TFilterCondition& condition,
                                  const TExpToken* constant, uint8_t nullFlag, uint8_t* key, int& length) const {
  std::memset(key, 0, kKeyBufferSize);
  const TCursorKeyField& first = index.Fields.front();
  // The value and a zero after it: a key field's physical size is below 256.
  std::array<uint8_t, 257> value;
  const size_t room = std::max<size_t>(first.Shape.physicalSize, 1) + 1;
  std::memset(value.data(), 0, room);
  if (constant != nullptr) {
    const size_t count =
        std::min<size_t>({room - 1, constant->Value.size(), static_cast<size_t>(std::max(constant->DataSize, 0))});
    std::memcpy(value.data(), constant->Value.data(), count);
  }
  key[0] = nullFlag;
  EncodeFieldKey(first.Shape, value.data(), key, index.Descriptor.CaseInsensitive,
                 first.Descending && !index.Descriptor.Descending, index.LanguageId(), index.SortId());
  if (constant == nullptr) {
    length = 1;
  } else if (condition.PartialLength > 0) {
    length = 1 + std::min<int>(condition.PartialLength, FieldKeySize(first.Shape));
  } else {
    length = 1 + FieldKeySize(first.Shape);
  }
}

void TDataCursor::ValueKey(const TCursorIndex& index, const TFilterCondition& condition, const TExpToken* constant,
                           uint8_t nullFlag, bool lowest, uint8_t* key) const {
  int length = 0;
  ConditionPrefix(index, condition, constant, nullFlag, key, length);
  PadIndexOrder(index, key, length, lowest);
}

// Fills the key from byte `from` with what sorts lowest (highest) in the index's
// order: each part as its field's direction and type want it.
void TDataCursor::PadIndexOrder(const TCursorIndex& index, uint8_t* key, int from, bool lowest) const {
  const auto fill = [&](int start, int end, uint8_t value) {
    start = std::max(start, from);
    if (end > start) std::memset(key + start, value, static_cast<size_t>(end - start));
  };
  const auto plain = [](bool small) -> uint8_t { return small ? 0x00 : 0xFF; };
  if (index.LanguageId() == 0) {
    fill(0, index.Descriptor.KeyLength, plain(lowest != index.Descriptor.Descending));
    return;
  }
  int start = 0;
  for (const TCursorKeyField& field : index.Fields) {
    const int end = start + FieldKeySize(field.Shape) + 1;
    const bool small = lowest != (index.Descriptor.Descending || field.Descending);
    fill(start, start + 1, plain(small));
    // A text ends at its first zero byte: the shortest text sorts first.
    const uint8_t text = small ? 0x00 : index.HighestChar();
    fill(start + 1, end, field.Shape.type == edtString ? text : plain(small));
    start = end;
  }
  fill(start, index.Descriptor.KeyLength, plain(lowest != index.Descriptor.Descending));
}

// Each range is built from the keys of single values: those of a constant, those of
// any value (a null constant, null flag 1) and those of null (null flag 0). Only the
// ranges the operator needs are built, each in place.
void TDataCursor::ConditionRanges(const TCursorIndex& index, const TFilterCondition& condition,
                                  std::vector<TKeyRange>& include, std::vector<TKeyRange>& exclude) const {
  BuildConditionRanges(index, condition, nullptr, &include, exclude);
}

void TDataCursor::ConditionRange(const TCursorIndex& index, const TFilterCondition& condition, TKeyRange& bound,
                                 std::vector<TKeyRange>& exclude) const {
  BuildConditionRanges(index, condition, &bound, nullptr, exclude);
}

size_t TDataCursor::IncludedRangeCount(const TFilterCondition& condition) {
  return condition.Operator == eoIn ? condition.Constants.size() : 1;
}

void TDataCursor::BuildConditionRanges(const TCursorIndex& index, const TFilterCondition& condition,
                                       TKeyRange* single, std::vector<TKeyRange>* include,
                                       std::vector<TKeyRange>& exclude) const {
  // From the lower value's lowest key to the upper value's highest: values below the
  // first (above the second) come first in a reversed order.
  const bool reversed = index.Descriptor.Descending || index.Fields.front().Descending;
  const auto span = [&](TKeyRange& range, const TExpToken* lower, uint8_t lowerFlag, const TExpToken* upper,
                        uint8_t upperFlag) {
    if (reversed) {
      std::swap(lower, upper);
      std::swap(lowerFlag, upperFlag);
    }
    ValueKey(index, condition, lower, lowerFlag, true, range.Low.data());
    ValueKey(index, condition, upper, upperFlag, false, range.High.data());
  };
  const auto included = [&]() -> TKeyRange& { return single != nullptr ? *single : include->emplace_back(); };
  // The two ends of one value's keys share their prefix: it is encoded once.
  const auto keysOf = [&](TKeyRange& range, const TExpToken* constant, uint8_t nullFlag) {
    int length = 0;
    ConditionPrefix(index, condition, constant, nullFlag, range.Low.data(), length);
    range.High = range.Low;
    PadIndexOrder(index, range.Low.data(), length, true);
    PadIndexOrder(index, range.High.data(), length, false);
  };
  const auto anyValue = [&](TKeyRange& range) { keysOf(range, nullptr, 1); };
  const std::span<TExpToken* const> constants = condition.Constants;
  switch (condition.Operator) {
    case eoIsNull: keysOf(included(), nullptr, 0); break;
    case eoIsNotNull: anyValue(included()); break;
    case eoEqual: keysOf(included(), constants[0], 1); break;
    case eoNotEqual:
      anyValue(included());
      keysOf(exclude.emplace_back(), constants[0], 1);
      break;
    case eoLessEqual: span(included(), nullptr, 1, constants[0], 1); break;
    case eoLess:
      span(included(), nullptr, 1, constants[0], 1);
      keysOf(exclude.emplace_back(), constants[0], 1);
      break;
    case eoGreaterEqual: span(included(), constants[0], 1, nullptr, 1); break;
    case eoGreater:
      span(included(), constants[0], 1, nullptr, 1);
      keysOf(exclude.emplace_back(), constants[0], 1);
      break;
    case eoIn:
      for (const TExpToken* constant : constants) keysOf(included(), constant, 1);
      break;
    case eoNotIn:
      anyValue(included());
      for (const TExpToken* constant : constants) keysOf(exclude.emplace_back(), constant, 1);
      break;
    default:  // BETWEEN, NOT BETWEEN
      if (condition.Operator == eoBetween) {
        span(included(), constants[0], 1, constants[1], 1);
      } else {
        anyValue(included());
        span(exclude.emplace_back(), constants[0], 1, constants[1], 1);
      }
      break;
  }
}

bool TDataCursor::CollectConditionRecords(const TFilterCondition& condition, TRecordsBitmap& bitmap) {
  return CollectConditionRecords(std::span(&condition, 1), bitmap);
}

bool TDataCursor::CollectConditionRecords(std::span<const TFilterCondition> conditions, TRecordsBitmap& bitmap) {
  const TFilterCondition& first = conditions.front();
  const int number = FindIndexForField(first.FieldNumber, first.IgnoreCase, first.AnyCase);
  if (number < 0) return false;
  TIndexHandle& index = Handle(static_cast<uint8_t>(number));
  std::vector<TKeyRange> include, exclude;
  ConditionRanges(index.Order(), first, include, exclude);
  for (const TFilterCondition& condition : conditions.subspan(1)) {
    if (FindIndexForField(condition.FieldNumber, condition.IgnoreCase, condition.AnyCase) != number) return false;
    std::vector<TKeyRange> also;
    ConditionRanges(index.Order(), condition, also, exclude);
    if (include.size() != 1 || also.size() != 1) return false;
    NarrowKeyRange(index.Order(), include.front(), also.front());
  }
  // Keys outside a single range need no walk to be excluded.
  if (include.size() == 1) {
    for (TKeyRange& range : exclude) NarrowKeyRange(index.Order(), range, include.front());
  }
  // The keys of one range of several, taken from the pool when first needed.
  std::unique_ptr<TRecordsBitmap> part;
  const auto rangePart = [&]() -> TRecordsBitmap& {
    if (!part) {
      part = AcquireRecordsBitmap();
      part->SetRecordCount(bitmap.RecordCount());
    }
    return *part;
  };
  if (include.size() == 1) {
    // One range's keys go straight into the cleared bitmap.
    index.CollectKeyRange(files_, include.front().Low.data(), include.front().High.data(), bitmap);
  } else {
    bitmap.ClearAll();
    for (const TKeyRange& range : include) {
      index.CollectKeyRange(files_, range.Low.data(), range.High.data(), rangePart());
      bitmap.OrWith(rangePart());
    }
  }
  if (!exclude.empty()) {
    std::unique_ptr<TRecordsBitmap> excluded = AcquireRecordsBitmap();
    excluded->SetRecordCount(bitmap.RecordCount());
    for (const TKeyRange& range : exclude) {
      index.CollectKeyRange(files_, range.Low.data(), range.High.data(), rangePart());
      excluded->OrWith(rangePart());
    }
    excluded->Invert();
    bitmap.AndWith(*excluded);
    ReleaseRecordsBitmap(excluded);
  }
  if (part) ReleaseRecordsBitmap(part);
  return true;
}

// The slots a member of the bitmap keeps are gathered in place; a slot past the
// bitmap's records is the same error as when its bit is set.
bool TDataCursor::NarrowToConditionSlots(const TFilterCondition& condition, TRecordsBitmap& bitmap) {
  return NarrowToConditionSlots(condition, [&bitmap](int32_t slot) { return bitmap.HasRecord(slot); }, bitmap);
}

bool TDataCursor::NarrowToConditionSlots(const TFilterCondition& condition, const TFilter::TSlotTest& candidate,
                                         TRecordsBitmap& bitmap) {
  const int number = FindIndexForField(condition.FieldNumber, condition.IgnoreCase, condition.AnyCase);
  if (number < 0) return false;
  std::vector<int32_t> slots;
  if (!TakeCountedSlots(number, condition, slots)) {
    TIndexHandle& index = Handle(static_cast<uint8_t>(number));
    TConditionRanges ranges = TakeConditionRanges();
    ConditionRanges(index.Order(), condition, ranges.Include, ranges.Exclude);
    if (ranges.Include.size() != 1 || !ranges.Exclude.empty()) {
      KeepConditionRanges(std::move(ranges));
      return false;
    }
    const TKeyRange& range = ranges.Include.front();
    index.CollectKeyRange(files_, range.Low.data(), range.High.data(), slots);
    KeepConditionRanges(std::move(ranges));
  }
  size_t kept = 0;
  for (const int32_t slot : slots) {
    if (candidate(slot)) slots[kept++] = slot;
  }
  bitmap.ClearAll();
  for (size_t i = 0; i < kept; ++i) bitmap.IncludeRecord(slots[i]);
  // The list's room goes back to the counted slots, which the next count fills in
  // place instead of growing a new list.
  if (countedSlots_.Index < 0 && countedSlots_.Slots.capacity() < slots.capacity()) {
    slots.clear();
    countedSlots_.Slots.swap(slots);
  }
  return true;
}

// The keys in both ranges: the higher of the lows to the lower of the highs (a low
// above the high is an empty range).
void TDataCursor::NarrowKeyRange(const TCursorIndex& index, TKeyRange& range, const TKeyRange& within) {
  if (index.CompareKeys(within.Low.data(), range.Low.data()) > 0) range.Low = within.Low;
  if (index.CompareKeys(within.High.data(), range.High.data()) < 0) range.High = within.High;
}

int32_t TDataCursor::CountKeysInRange(const uint8_t* low, const uint8_t* high) {
  return ActiveHandle().CountKeysInRange(files_, low, high);
}

// The records of the condition counted from the subtree counts of the index: the
// keys of its ranges less those of its excluded ranges.
int32_t TDataCursor::CountRangeForCondition(const TFilterCondition& condition) {
  const int number = FindIndexForField(condition.FieldNumber, condition.IgnoreCase, condition.AnyCase);
  if (number < 0) return GetTableRecordCount();
  TIndexHandle& index = Handle(static_cast<uint8_t>(number));
  int64_t count = 0;
  if (CountsBySlots(index, condition)) {
    // One value's keys: a single range without excluded keys, built where it is kept.
    TCountedSlots& counted = countedSlots_;
    counted.Index = counted.RangeIndex = -1;
    std::vector<TKeyRange> none;
    ConditionRange(index.Order(), condition, counted.Range, none);
    CollectCountedSlots(index, counted.Range, counted.Slots);
    counted.Index = number;
    counted.Mark = index.PageMark();
    counted.Condition.Take(index.Order(), condition);
    counted.RangeIndex = number;
    count = static_cast<int64_t>(counted.Slots.size());
  } else {
    TConditionRanges ranges = TakeConditionRanges();
    ConditionRanges(index.Order(), condition, ranges.Include, ranges.Exclude);
    for (const TKeyRange& range : ranges.Include) {
      count += index.CountKeysInRange(files_, range.Low.data(), range.High.data());
    }
    for (const TKeyRange& range : ranges.Exclude) {
      count -= index.CountKeysInRange(files_, range.Low.data(), range.High.data());
    }
    KeepConditionRanges(std::move(ranges));
  }
  return static_cast<int32_t>(std::clamp<int64_t>(count, 0, GetTableRecordCount()));
}

// A filter on one value of a field that a unique index of that field alone keys has one
// record at most: collecting its slot costs what counting its keys costs, and the
// bitmap built when the filter is switched on takes the slot without a second look at
// the index.
bool TDataCursor::CountsBySlots(const TIndexHandle& index, const TFilterCondition& condition) {
  const TIndexDescriptor& descriptor = index.Order().Descriptor;
  return condition.Operator == eoEqual && condition.PartialLength == 0 && descriptor.Unique &&
         descriptor.FieldCount == 1;
}

// On the active index the range's keys are read from a copy of the leaf its low end lies
// in, and the copy is kept as the next walk's leaf (KeepAsSpare): the filter switched on
// next moves the cursor to the range's first record, or near it, and that descent ends
// inside the copy (DescendInCopiedLeaf) instead of going down the tree again. A range
// that reaches past that leaf is collected from the tree.
void TDataCursor::CollectCountedSlots(TIndexHandle& index, const TKeyRange& range, std::vector<int32_t>& slots) {
  bool whole = false;
  if (!IsRecordOrder() && &index == active_) {
    while (!CollectInLeafCopy(range, slots, whole)) {
    }
  }
  if (!whole) index.CollectKeyRange(files_, range.Low.data(), range.High.data(), slots);
}

// False to start again; `whole` when the copied leaf held the range's every key.
bool TDataCursor::CollectInLeafCopy(const TKeyRange& range, std::vector<int32_t>& slots, bool& whole) {
  slots.clear();
  whole = false;
  const uint8_t* low = range.Low.data();
  const uint8_t* high = range.High.data();
  const auto search = [&](const TPage& page, int64_t& total) { return page.FindLowerBound(low, Active(), total); };
  TLeafWalk walk = NewWalk();
  bool empty = false;
  const bool descended = DescendAimed({low}, search, walk, empty);
  if (descended && (empty || walk.Leaf.Count == 0)) {
    whole = true;
  } else if (descended) {
    const TPage& leaf = walk.Leaf;
    int entry = walk.Entry;
    // The search ends on the leaf's last entry when every key of the leaf is below the low end.
    if (Active().CompareKeys(leaf.Key(entry), low) < 0) ++entry;
    const int last = leaf.LastAtMost(high, Active());
    for (; entry <= last; ++entry) slots.push_back(leaf.Link(entry));
    whole = last < leaf.Count || leaf.Next == 0;
  }
  KeepAsSpare(walk);
  return descended;
}

// The slots counted for the same condition on the same index, while that index holds
// what it held then; they are taken once.
bool TDataCursor::TakeCountedSlots(int index, const TFilterCondition& condition, std::vector<int32_t>& slots) {
  TCountedSlots& counted = countedSlots_;
  if (counted.Index != index || !Handle(static_cast<uint8_t>(index)).UnchangedSince(counted.Mark) ||
      CountedRangeOf(index, condition) == nullptr) {
    return false;
  }
  counted.Index = -1;
  slots.swap(counted.Slots);
  return true;
}

// The key range counted last, where it was built for the same condition on an index of
// the same order; nullptr otherwise.
const TDataCursor::TKeyRange* TDataCursor::CountedRangeOf(int index, const TFilterCondition& condition) const {
  const TCountedSlots& counted = countedSlots_;
  if (counted.RangeIndex != index ||
      !counted.Condition.Matches(Handle(static_cast<uint8_t>(index)).Order(), condition)) {
    return nullptr;
  }
  return &counted.Range;
}

void TDataCursor::TConditionImage::Take(const TCursorIndex& index, const TFilterCondition& condition) {
  Condition = condition;
  Condition.Constants = {};
  Constants.resize(condition.Constants.size());
  for (size_t i = 0; i < Constants.size(); ++i) {
    const TExpToken& constant = *condition.Constants[i];
    Constants[i].DataType = constant.DataType;
    Constants[i].DataSize = constant.DataSize;
    Constants[i].Value.assign(constant.Value.begin(), constant.Value.end());
  }
  KeyLength = index.Descriptor.KeyLength;
  Descending = index.Descriptor.Descending;
  CaseInsensitive = index.Descriptor.CaseInsensitive;
  LanguageId = index.LanguageId();
  SortId = index.SortId();
  Fields.assign(index.Fields.begin(), index.Fields.end());
}

bool TDataCursor::TConditionImage::Matches(const TCursorIndex& index, const TFilterCondition& condition) const {
  const auto sameField = [](const TCursorKeyField& a, const TCursorKeyField& b) {
    return a.Shape.type == b.Shape.type && a.Shape.size == b.Shape.size && a.Shape.scale == b.Shape.scale &&
           a.Shape.physicalSize == b.Shape.physicalSize && a.Shape.physicalScale == b.Shape.physicalScale &&
           a.Descending == b.Descending;
  };
  const auto sameConstant = [](const TExpToken* a, const TConstant& b) {
    return a->DataType == b.DataType && a->DataSize == b.DataSize && a->Value == b.Value;
  };
  return condition.Operator == Condition.Operator && condition.FieldNumber == Condition.FieldNumber &&
         condition.IgnoreCase == Condition.IgnoreCase && condition.AnyCase == Condition.AnyCase &&
         condition.PartialLength == Condition.PartialLength && index.Descriptor.KeyLength == KeyLength &&
         index.Descriptor.Descending == Descending && index.Descriptor.CaseInsensitive == CaseInsensitive &&
         index.LanguageId() == LanguageId && index.SortId() == SortId &&
         std::equal(index.Fields.begin(), index.Fields.end(), Fields.begin(), Fields.end(), sameField) &&
         std::equal(condition.Constants.begin(), condition.Constants.end(), Constants.begin(), Constants.end(),
                    sameConstant);
}

TDataCursor::TConditionRanges TDataCursor::TakeConditionRanges() {
  TConditionRanges ranges = std::move(keptRanges_);
  keptRanges_ = TConditionRanges();
  ranges.Include.clear();
  ranges.Exclude.clear();
  return ranges;
}

void TDataCursor::KeepConditionRanges(TConditionRanges ranges) { keptRanges_ = std::move(ranges); }

}  // namespace korvel
