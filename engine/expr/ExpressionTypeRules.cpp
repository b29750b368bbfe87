/*
 * Decides which operand types each operator and cast accepts, and which type, subtype, size and
 * scale the result has. Validity and result are separate tables: a result function does not report
 * a bad pair as an error but gives 0, so the validity check has to come first. A change to what an
 * operator accepts usually needs the matching change in its result function. SetBinaryResultType
 * brings the result side together and writes it into the node.
 */
#include "engine/expr/ExpressionTypeRules.h"

#include <algorithm>
#include <initializer_list>

namespace korvel {
namespace {

bool OneOf(uint8_t value, std::initializer_list<uint8_t> set) {
  return std::find(set.begin(), set.end(), value) != set.end();
}

bool IsLargeInt(uint8_t type) { return type == edtLargeInt; }
bool IsWhole(uint8_t type) { return IsIntegerType(type) || IsLargeInt(type); }  // I or L
bool NumberOrNull(uint8_t type) { return type == edtUnknown || IsNumberType(type); }
// A string on the right of a string operator: NULL, a string or a memo.
bool StringOnRight(uint8_t type, uint8_t subType) { return type == edtUnknown || IsStringOrMemo(type, subType); }
bool IsOtherBlob(uint8_t type, uint8_t subType) { return type == edtBlob && subType != edsMemo; }

// Relies on the comparison codes lying together, with eoEqual first and eoLessEqual last.
bool IsComparison(uint8_t op) { return op >= eoEqual && op <= eoLessEqual; }

// Left operands shared by = <> and the ordering operators.
bool IsValidCompared(uint8_t left, uint8_t leftSub, uint8_t rightSub, uint8_t right, bool equality) {
  if (IsStringOrMemo(left, leftSub)) return StringOnRight(right, rightSub);
  // A blob that is not a memo can be compared with NULL and nothing else.
  if (IsOtherBlob(left, leftSub)) return right == edtUnknown;
  // Dates and timestamps compare with each other, but a time compares only with a time.
  if (left == edtDate || left == edtTimeStamp) return OneOf(right, {0, edtDate, edtTimeStamp});
  if (IsNumberType(left)) return NumberOrNull(right);
  if (left == edtTime) return OneOf(right, {0, edtTime});
  // Booleans and bytes can be equal or different but have no order, so "<" and its kin refuse
  // them.
  if (equality && (left == edtBoolean || left == edtBytes)) return right == edtUnknown || right == left;
  return false;
}

bool IsValidAddition(uint8_t left, uint8_t leftSub, uint8_t rightSub, uint8_t right) {
  if (IsStringOrMemo(left, leftSub)) return StringOnRight(right, rightSub);
  if (IsOtherBlob(left, leftSub)) return right == edtUnknown;
  // A date or time moves by whole numbers only; a float or BCD on the right is refused, and so is
  // a second date.
  if (IsDateTimeType(left)) return right == edtUnknown || IsWhole(right);
  // The mirrored form, such as 5 + date, is allowed for whole numbers; AdditionResult then returns
  // the type of the right operand.
  if (IsWhole(left)) return NumberOrNull(right) || IsDateTimeType(right);
  if (left == edtFloat || left == edtBCD) return NumberOrNull(right);
  return false;
}

// The order of the operands matters here: a timestamp minus a date is valid, a date minus a
// timestamp is not. There is no mirrored form as in addition, so 5 - date is refused.
bool IsValidSubtraction(uint8_t left, uint8_t right) {
  switch (left) {
    case edtDate: return right == edtUnknown || right == edtDate || IsWhole(right);
    case edtTime: return right == edtUnknown || right == edtTime || IsWhole(right);
    case edtTimeStamp: return right == edtUnknown || IsDateTimeType(right) || IsWhole(right);
    default: return IsNumberType(left) && NumberOrNull(right);
  }
}

// Result of arithmetic between two numbers when neither is a date or time: a float
// wins, then BCD, then a large integer; two integers give an integer.
uint8_t NumberResult(uint8_t left, uint8_t right) {
  if (left == edtFloat || right == edtFloat) return edtFloat;
  if (left == edtBCD || right == edtBCD) return edtBCD;
  if (IsLargeInt(left) || IsLargeInt(right)) return edtLargeInt;
  return edtInteger;
}

uint8_t AdditionResult(uint8_t left, uint8_t right) {
  // A blob on either side makes the joined text a blob; two strings stay a string.
  if (left == edtString) return right == edtString ? edtString : right == edtBlob ? edtBlob : 0;
  if (left == edtBlob) return right == edtString || right == edtBlob ? edtBlob : 0;
  if (IsDateTimeType(left)) return IsWhole(right) ? left : 0;
  if (IsWhole(left) && IsDateTimeType(right)) return right;
  if (IsNumberType(left) && IsNumberType(right)) return NumberResult(left, right);
  return 0;
}

uint8_t SubtractionResult(uint8_t left, uint8_t right) {
  switch (left) {
    case edtDate:
      return right == edtDate ? edtInteger : IsWhole(right) ? edtDate : 0;
    case edtTime:
      return right == edtTime ? edtInteger : IsWhole(right) ? edtTime : 0;
    case edtTimeStamp:
      // Taking a date or a time from a timestamp gives an integer, but the difference of two
      // timestamps is a float.
      if (right == edtDate || right == edtTime) return edtInteger;
      if (right == edtTimeStamp) return edtFloat;
      return IsWhole(right) ? edtTimeStamp : 0;
    default:
      return IsNumberType(left) && IsNumberType(right) ? NumberResult(left, right) : 0;
  }
}

uint8_t DivisionResult(uint8_t left, uint8_t right) {
  if (!IsNumberType(left) || !IsNumberType(right)) return 0;
  if (left == edtFloat || right == edtFloat) return edtFloat;
  if (left == edtBCD || right == edtBCD) return edtBCD;
  return edtFloat;  // integers divide into a float quotient
}

}  // namespace

bool IsIntegerType(uint8_t type) { return OneOf(type, {5, 6, 12}); }
bool IsDateTimeType(uint8_t type) { return OneOf(type, {2, 10, 11}); }
// The subtype counts only for blobs; a string qualifies whatever its subtype.
bool IsStringOrMemo(uint8_t type, uint8_t subType) {
  return type == edtString || (type == edtBlob && subType == edsMemo);
}

bool IsValidUnaryOperand(uint8_t op, uint8_t operandType) {
  switch (op) {
    case eoIsNull:
    case eoIsNotNull:
    case eoNot:
      return operandType == edtBoolean;
    case eoNegate:
      return OneOf(operandType, {0, 2, 5, 6, 7, 8, 10, 11, 18});
    case eoPositive:
      return OneOf(operandType, {0, 2, 5, 6, 7, 8, 10, 11, 12, 18});
    default:
      return false;
  }
}

uint8_t UnaryResultType(uint8_t op, uint8_t operandType) {
  // The null tests and NOT give a boolean; the signs keep the type of their operand.
  // UnaryResultSubType splits the operators the same way, and the two must stay in step.
  return op == eoIsNull || op == eoIsNotNull || op == eoNot ? static_cast<uint8_t>(edtBoolean) : operandType;
}

uint8_t UnaryResultSubType(uint8_t op, uint8_t operandSubType) {
  return op == eoIsNull || op == eoIsNotNull || op == eoNot ? static_cast<uint8_t>(edsNone) : operandSubType;
}

// The right operand's subtype comes before its type, the reverse of the left pair. All of them are
// uint8_t, so the compiler accepts swapped arguments without a word.
bool IsValidBinaryOperands(uint8_t op, uint8_t leftType, uint8_t leftSubType, uint8_t rightSubType,
                           uint8_t rightType) {
  switch (op) {
    case eoEqual:
    case eoNotEqual:
      return IsValidCompared(leftType, leftSubType, rightSubType, rightType, true);
    case eoGreater:
    case eoLess:
    case eoGreaterEqual:
    case eoLessEqual:
      return IsValidCompared(leftType, leftSubType, rightSubType, rightType, false);
    case eoAnd:
    case eoOr:
      // The left side must already be boolean, while the right may also be an untyped NULL.
      return leftType == edtBoolean && (rightType == edtUnknown || rightType == edtBoolean);
    case eoAdd:
      return IsValidAddition(leftType, leftSubType, rightSubType, rightType);
    case eoSubtract:
      return IsValidSubtraction(leftType, rightType);
    case eoMultiply:
    case eoDivide:
      return IsNumberType(leftType) && NumberOrNull(rightType);
    default:
      return false;
  }
}

uint8_t BinaryResultType(uint8_t op, uint8_t leftType, uint8_t rightType) {
  // Decided before the test for untyped operands, so "x = NULL" is still a boolean while "x +
  // NULL" has type 0.
  if (IsComparison(op) || op == eoAnd || op == eoOr) return edtBoolean;
  if (leftType == edtUnknown || rightType == edtUnknown) return 0;
  switch (op) {
    case eoAdd: return AdditionResult(leftType, rightType);
    case eoSubtract: return SubtractionResult(leftType, rightType);
    case eoMultiply: return IsNumberType(leftType) && IsNumberType(rightType) ? NumberResult(leftType, rightType) : 0;
    case eoDivide: return DivisionResult(leftType, rightType);
    default: return 0;
  }
}

uint8_t BinaryResultSubType(uint8_t op, uint8_t leftType, uint8_t leftSubType, uint8_t rightSubType,
                            uint8_t rightType) {
  if (op == eoAdd && leftType == edtString) return rightType == edtBlob ? edsMemo : edsNone;
  if (op == eoAdd && leftType == edtBlob) return edsMemo;
  // A plain left operand takes over money from the right in a sum or product: 2 * price is money.
  // For minus and divide a plain left operand gives no subtype.
  if ((op == eoAdd || op == eoMultiply) && leftSubType == edsNone) {
    return rightSubType == edsMoney ? edsMoney : edsNone;
  }
  // Money on the left survives all four operations with a number; the range test needs the codes
  // from eoAdd to eoDivide to be consecutive.
  if (op >= eoAdd && op <= eoDivide && leftSubType == edsMoney && IsNumberType(rightType)) return edsMoney;
  return edsNone;
}

// Types that are not listed have no fixed size, so the caller's own value comes back unchanged.
int32_t FixedResultSize(uint8_t type, int32_t otherwise) {
  switch (type) {
    case 2: case 6: case 10: case 13: return 4;
    case 3: case 7: case 11: case 18: return 8;
    case 4: case 5: case 12: return 2;
    case 14: return 10;
    case 8: return 34;
    default: return otherwise;
  }
}

int32_t OperandValueSize(uint8_t type, int32_t operandSize) {
  // A blob bypasses the size table and keeps the size of its operand.
  return type == edtBlob ? operandSize : FixedResultSize(type, operandSize);
}

// Both operands must be present and already typed, since their types, sizes and scales are read
// here. A tree is therefore typed from the leaves up.
void SetBinaryResultType(TExpToken& node) {
  const TExpToken& left = *node.Child;
  const TExpToken& right = *node.Right;
  node.DataType = BinaryResultType(node.Operator, left.DataType, right.DataType);
  node.SubType = BinaryResultSubType(node.Operator, left.DataType, left.SubType, right.SubType, right.DataType);
  // Cleared first because only a BCD result sets a scale; a scale left from earlier typing would
  // otherwise remain.
  node.Scale = 0;
  bool textJoin = node.Operator == eoAdd && OneOf(left.DataType, {1, 3}) && OneOf(right.DataType, {1, 3});
  if (textJoin) {
    // The joined size is one less than the sum: sizes 11 and 6 give 16.
    node.SetDataSize(left.DataSize + right.DataSize - 1);
  } else if (node.DataType == edtString) {
    node.SetDataSize(std::max(left.DataSize, right.DataSize));
  } else {
    // The node's present size is the fallback, so a result of type 0 keeps the size it had.
    node.SetDataSize(FixedResultSize(node.DataType, node.DataSize));
    // The finer operand decides: scales 2 and 4 give 4.
    if (node.DataType == edtBCD) node.Scale = std::max(left.Scale, right.Scale);
  }
}

// The target comes first, and the table is not symmetric: target 4 accepts source 6, but target 6
// refuses source 4. Source type 0 appears in none of the lists, so an untyped value casts only to
// the four targets that accept anything.
bool IsValidCast(uint8_t targetType, uint8_t sourceType) {
  switch (targetType) {
    case 1: case 3: case 9: case 15: return true;
    case 2: return OneOf(sourceType, {1, 2, 9, 11, 15});
    case 4: return OneOf(sourceType, {1, 4, 5, 6, 8, 9, 12, 15, 18});
    case 5: case 12: return OneOf(sourceType, {1, 4, 5, 6, 7, 8, 9, 12, 15, 18});
    case 6: case 7: case 8: case 18: return OneOf(sourceType, {1, 5, 6, 7, 8, 9, 12, 15, 18});
    case 10: return OneOf(sourceType, {1, 9, 10, 11, 15});
    case 11: return OneOf(sourceType, {1, 2, 9, 10, 11, 15});
    default: return false;
  }
}

}  // namespace korvel
