/*
 * Types an expression tree in place, from the leaves up, and raises an engine error at the first
 * rule a node breaks. CheckExpression bounds the depth and enters the recursive Check, which sets
 * a node's parent link, may try a string constant as a column name, then dispatches on the node's
 * kind. Operators check their operands first, because the result type is worked out from theirs.
 * Nodes are rewritten where they stand: constants become columns and sometimes constants again,
 * date texts become stored values, and a bare boolean becomes a comparison with True. That last
 * step looks at the parent's operator, so the link has to be in place before a node's own rule
 * runs.
 */
#include "engine/expr/CheckExpression.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/base/EngineErrors.h"
#include "engine/base/EngineTextValidators.h"
#include "engine/expr/ExpTokenBuilders.h"
#include "engine/expr/ExpressionPredicates.h"
#include "engine/expr/ExpressionTree.h"
#include "engine/expr/ExpressionTypeRules.h"
#include "engine/expr/ExpressionValues.h"
#include "engine/expr/StoredValueForms.h"
#include "engine/expr/TExpTokenStack.h"

namespace korvel {
namespace {

// A boolean stands as a condition of its own at the top of the tree or directly under NOT, AND or
// OR. Anywhere else it is an operand or argument: wrapping the column in `Flag = True` would give
// `(Flag = True) = True`.
bool TakesBooleanTest(const TExpToken& node) {
  const TExpToken* parent = node.Parent;
  return parent == nullptr || parent->Operator == eoNot || parent->Operator == eoAnd || parent->Operator == eoOr;
}

// Matches only a NULL that has no type yet (DataType 0). A null constant that does carry a type is
// not counted, so it can still give a conditional its result type.
bool IsNullConstant(const TExpToken& node) { return node.Kind == ekConstant && node.IsNull && node.DataType == 0; }

}  // namespace

std::string QuotedText(std::string_view text) { return "'" + std::string(text) + "'"; }

std::string_view KindWord(const TExpToken& node) {
  switch (node.Kind) {
    case ekUnary:
    case ekBinary: return "expression";
    case ekColumn: return "column";
    case ekConstant: return "constant";
    case ekFunction: return "function";
    default: return "";
  }
}

TExpressionChecker::TExpressionChecker(uint16_t errorCode, std::string_view databaseName,
                                       std::string_view tableName, ColumnResolver columns, TExpressionLinks* owner,
                                       std::string_view context)
    : errorCode_(errorCode),
      databaseName_(databaseName),
      tableName_(tableName),
      columns_(std::move(columns)),
      owner_(owner),
      context_(context) {}

// Messages quote operand texts of any length, so the finished message is cut here to
// kMaxShortString; what a long one loses is its tail, the place of the expression included.
void TExpressionChecker::RaiseMessage(std::string_view message) const {
  ErrorContext context;
  context.database = databaseName_;
  context.table = tableName_;
  context.message = CutGbkText(message, kMaxShortString);
  RaiseErrorWithContext(errorCode_, context);
}

void TExpressionChecker::Fail(std::string_view message) const {
  RaiseMessage(std::string(message).append(" in ").append(context_));
}

// A null node is accepted, so optional operands and arguments can be passed on untested. Kinds
// without a case, plain constants among them, keep the type they came with.
void TExpressionChecker::Check(bool resolveStrings, bool booleanTests, TExpToken* parent, TExpToken* node) {
  if (node == nullptr) return;
  node->Parent = parent;
  // Read before the resolution below, which may change Kind to ekColumn. Parameters are left out
  // of that resolution: their text is a value, even when a column has the same name.
  bool wasConstant = node->Kind == ekConstant;
  if (resolveStrings && wasConstant && node->DataType == edtString && !node->IsParameter) {
    ResolveStringAsColumn(*node);
  }
  switch (node->Kind) {
    case ekUnary: CheckUnary(*node, resolveStrings, booleanTests); break;
    case ekBinary: CheckBinary(*node, resolveStrings, booleanTests); break;
    case ekColumn:
      // A string constant just turned into a column has been resolved already.
      if (!wasConstant) CheckColumn(*node);
      // In `Flag AND Total > 1` the column Flag becomes `(Flag = True)`, so AND gets comparisons
      // on both sides.
      ApplyBooleanTest(*node, booleanTests);
      break;
    case ekSubSelect: CheckSubSelect(*node); break;
    case ekFunction: CheckFunction(*node, resolveStrings, booleanTests); break;
    case ekPredicate: CheckPredicate(*node, resolveStrings, booleanTests); break;
    default: break;
  }
}

// A string constant naming a column becomes a reference to it; its constant form is
// kept so that a comparison with another column can turn it back.
void TExpressionChecker::ResolveStringAsColumn(TExpToken& node) {
  node.ColumnName = CutGbkText(node.Text, kMaxShortString);
  if (node.ColumnName.empty() || node.ColumnName == "*") return;
  // Saved before the callback runs, because a successful lookup gives the node the column's type
  // and size. PriorSaved is set only after success and so marks the nodes that
  // RevertStringConstant may turn back.
  node.PriorType = node.DataType;
  node.PriorSubType = node.SubType;
  node.PriorSize = static_cast<uint32_t>(node.DataSize);
  node.PriorScale = node.Scale;
  ByteBuffer text = node.Value;
  if (columns_ && columns_(node)) {
    node.Kind = ekColumn;
    node.PriorSaved = 1;
    // Sized as a column of size 0 (a memo), the node has lost its value buffer; the
    // text stays in it for a comparison that turns the column back into a text.
    if (node.ValueCapacity() < static_cast<int32_t>(text.size())) node.Value.swap(text);
    return;
  }
  // No callback, or a name it does not know: the node stays the string constant it was, and the
  // name put in for the lookup is taken out again.
  node.ColumnName.clear();
}

// `*` and a checker without a callback pass with no lookup; the node then keeps the type it came
// with.
void TExpressionChecker::CheckColumn(TExpToken& node) {
  if (node.ColumnName == "*" || !columns_) return;
  if (!columns_(node)) {
    Fail("Invalid column name " + QuotedText(node.ColumnName) + " or table correlation name " +
         QuotedText(node.CorrelationName) + " specified");
  }
}

void TExpressionChecker::CheckSubSelect(TExpToken& node) {
  if (owner_ == nullptr) return;
  // Asked before the column is resolved, so a select with several columns gets this message and
  // not one about a column name.
  if (owner_->SubSelectColumnCount(node.SubQuery) > 1) Fail("More than 1 column for sub-select  specified");
  if (!owner_->ResolveSubSelectColumn(node.SubQuery, node)) {
    Fail("Invalid column name " + QuotedText(node.ColumnName) + " or table correlation name " +
         QuotedText(node.CorrelationName) + " specified");
  }
}

// Needs a Child, which is dereferenced after its check. A boolean operand of NOT may have been
// rewritten by then, but in place, so the same pointer now leads to the comparison and its boolean
// type.
void TExpressionChecker::CheckUnary(TExpToken& node, bool resolveStrings, bool booleanTests) {
  Check(resolveStrings, booleanTests, &node, node.Child);
  const TExpToken& operand = *node.Child;
  if (!IsValidUnaryOperand(node.Operator, operand.DataType)) {
    Fail("Type mismatch between " + QuotedText(node.Text) + " operator and " + QuotedText(operand.Text));
  }
  node.DataType = UnaryResultType(node.Operator, operand.DataType);
  node.SubType = UnaryResultSubType(node.Operator, operand.SubType);
  node.SetDataSize(operand.DataSize);
  node.Scale = operand.Scale;
}

// Call only on a node with PriorSaved set; otherwise the Prior fields hold nothing to go back to.
// The value is not restored here, since ResolveStringAsColumn already sees to it that the text
// stays in the node.
void TExpressionChecker::RevertStringConstant(TExpToken& node) {
  node.Kind = ekConstant;
  node.ColumnName.clear();
  node.PriorSaved = 0;
  node.DataType = node.PriorType;
  node.SubType = node.PriorSubType;
  node.SetDataSize(static_cast<int32_t>(node.PriorSize));
  node.Scale = node.PriorScale;
}

// The text value of `text` becomes the stored value of `dated`'s type.
void TExpressionChecker::ConvertDateText(const TExpToken& dated, TExpToken& text) {
  // The parser overwrites what it reads, so it works on a copy and the node is untouched if the
  // text is refused. The extra byte keeps a zero behind the text however full the value is.
  std::vector<uint8_t> buffer(static_cast<size_t>(std::max(text.ValueCapacity(), kExpValueBlock)) + 1, 0);
  std::copy(text.Value.begin(), text.Value.end(), buffer.begin());
  if (!ParseDateTimeField(buffer.data(), buffer.size(), dated.DataType)) {
    Fail("Date, time, or timestamp expression expected, instead found " + QuotedText(text.Text));
  }
  text.DataType = dated.DataType;
  text.SetDataSize(dated.DataSize);
  text.Scale = dated.Scale;
  // A column sized 0 by its callback must not take the stored value's room with it.
  ResizeBuffer(StoredValueSize(dated.DataType), kExpValueBlock, text.Value);
  std::copy(buffer.begin(), buffer.begin() + text.ValueCapacity(), text.Value.begin());
}

// The order of steps matters: both operands are typed, a string wrongly taken for a column is
// turned back, date texts are converted, and only then are the two types tested against each
// other. Both operands must be present.
void TExpressionChecker::CheckBinary(TExpToken& node, bool resolveStrings, bool booleanTests) {
  Check(resolveStrings, booleanTests, &node, node.Child);
  Check(resolveStrings, booleanTests, &node, node.Right);
  TExpToken& left = *node.Child;
  TExpToken& right = *node.Right;

  // Two columns compared: a string that was taken for a column name is a text after
  // all ('Smith' stays a text even when a column Smith exists).
  bool columnLike = (left.Kind == ekColumn || left.Kind == ekFunction) &&
                    (right.Kind == ekColumn || right.Kind == ekFunction);
  // The range test relies on the comparison operators having consecutive values from eoEqual to
  // eoLessEqual.
  bool revertible = (node.Operator >= eoEqual && node.Operator <= eoLessEqual) || node.Operator == eoAdd;
  if (columnLike && revertible && node.JoinMark == 0 && HasColumnReference(&left) && HasColumnReference(&right)) {
    TExpToken* leftColumn = FirstColumnReference(&left);
    TExpToken* rightColumn = FirstColumnReference(&right);
    // At most one side is turned back, the right one first. With `'Smith' = 'Jones'` and columns
    // of both names, Jones becomes a text again and Smith stays a column.
    if (rightColumn->PriorSaved) {
      RevertStringConstant(*rightColumn);
    } else if (leftColumn->PriorSaved) {
      RevertStringConstant(*leftColumn);
    }
  }

  // Comes after the reversal above, which can make a constant of a side that was a column.
  // `HireDate = '2024-01-05'` reaches the type test below as two values of the same date type.
  if (left.Kind == ekConstant || right.Kind == ekConstant) {
    if (IsDateTimeType(left.DataType) && right.DataType == edtString) {
      ConvertDateText(left, right);
    } else if (IsDateTimeType(right.DataType) && left.DataType == edtString) {
      ConvertDateText(right, left);
    }
  }

  // The subtypes stand between the types: left type, left subtype, right subtype, right type.
  // Swapping the last two would still compile.
  if (!IsValidBinaryOperands(node.Operator, left.DataType, left.SubType, right.SubType, right.DataType)) {
    Fail("Type mismatch between " + std::string(KindWord(left)) + " " + QuotedText(left.Text) + " and " +
         std::string(KindWord(right)) + " " + QuotedText(right.Text));
  }
  SetBinaryResultType(node);
}

// Checking a tree a second time does not wrap twice: the boolean then sits under the `=` made the
// first time, which TakesBooleanTest turns down.
void TExpressionChecker::ApplyBooleanTest(TExpToken& node, bool booleanTests) {
  if (booleanTests && node.DataType == edtBoolean && TakesBooleanTest(node)) MakeBooleanTest(node);
}

// Returns nullptr for a missing argument. The pointer is still right after the check, because
// rewrites keep the node's address; callers read the argument's new type through it.
TExpToken* TExpressionChecker::CheckArgument(TExpToken& node, int32_t index, bool resolveStrings,
                                             bool booleanTests) {
  TExpToken* argument = node.GetArgument(index);
  Check(resolveStrings, booleanTests, &node, argument);
  return argument;
}

void TExpressionChecker::UnifyArgumentTypes(std::string_view name, TExpToken& node, int32_t firstAlternative) {
  std::vector<TExpToken*> alternatives;
  for (int32_t i = firstAlternative; i < node.ArgumentCount(); ++i) {
    if (node.GetArgument(i) != nullptr) alternatives.push_back(node.GetArgument(i));
  }
  // Also true for an empty list, so a call without alternatives ends here and front() below always
  // has an element.
  if (std::all_of(alternatives.begin(), alternatives.end(), [](TExpToken* a) { return IsNullConstant(*a); })) {
    RaiseMessage("At least one of the " + std::string(name) + " expression " + "arguments in " +
                 std::string(context_) + " must be a non-NULL value");
  }
  for (size_t i = 1; i < alternatives.size(); ++i) {
    const TExpToken& a = *alternatives[i - 1];
    const TExpToken& b = *alternatives[i];
    if (!IsValidBinaryOperands(eoEqual, a.DataType, a.SubType, b.SubType, b.DataType)) {
      Fail("Type mismatch between " + std::string(name) + " expression arguments");
    }
  }
  // The first alternative decides the type; CastValue later brings the value actually chosen into
  // it.
  const TExpToken& first = *alternatives.front();
  node.DataType = first.DataType;
  node.SubType = first.SubType;
  node.SetDataSize(OperandValueSize(first.DataType, first.DataSize));
  node.Scale = first.Scale;
  bool anyBlob = std::any_of(alternatives.begin(), alternatives.end(),
                             [](TExpToken* a) { return a->DataType == edtBlob; });
  // CastValue cuts a text to the node's size, so the widest alternative has to set it: sizes 3 and
  // 6, ending zero included, give 6. With a blob among them the first alternative's size stands.
  if (first.DataType == edtString && !anyBlob) {
    for (const TExpToken* a : alternatives) {
      node.SetDataSize(std::max(node.DataSize, a->DataSize));
      node.Scale = std::max(node.Scale, a->Scale);
    }
  }
  if (node.DataType == edtBoolean && TakesBooleanTest(node)) MakeBooleanTest(node);
}

// On entry node.DataType is already the target type. Argument 0 is the value and must have been
// checked, since its size may be taken over; arguments 1 and 2 belong to the target type.
void TExpressionChecker::CheckCastTarget(TExpToken& node) {
  const TExpToken* source = node.GetArgument(0);
  const TExpToken* first = node.GetArgument(1);
  const TExpToken* second = node.GetArgument(2);
  auto isInteger = [](const TExpToken* argument) {
    return argument != nullptr && argument->DataType == edtInteger && !argument->IsNull;
  };
  const std::string lengthRange = "Length argument must be an integer greater than 0 and less than or equal to " +
                                  std::to_string(250);
  node.Scale = 0;
  switch (node.DataType) {
    case edtString:
    case edtBytes:
    case 15: {
      // Without a length the source's size is used as it is. A given length of 20 makes a string
      // of size 21, for the ending zero, but 20 for the other types here; the range is tested
      // before that zero is added, so 250 is allowed and gives 251.
      int64_t size = source != nullptr ? source->DataSize : 0;
      if (first != nullptr) {
        if (!isInteger(first)) Fail("Length argument must be an integer");
        size = IntegerValue(*first);
        if (node.DataType == edtString && (size < 1 || size > 250)) Fail(lengthRange);
        if (node.DataType == edtString) ++size;
      }
      if (node.DataType != edtString && (size < 1 || size > 250)) Fail(lengthRange);
      node.SetDataSize(static_cast<int32_t>(size));
      break;
    }
    case edtBCD:
      // The scale is read only when both arguments are given; with fewer it stays at the 0 set
      // above.
      if (first != nullptr && second != nullptr) {
        if (!isInteger(second)) Fail("Scale argument must be an integer");
        int64_t scale = IntegerValue(*second);
        if (scale < 0 || scale > 4) {
          RaiseMessage("Scale argument must be an integer less than or equal to 4 but greater than or equal to 0 "
                       "for the BCD data type " + std::string(context_));
        }
        node.Scale = static_cast<uint8_t>(scale);
      }
      node.SetDataSize(34);
      break;
    case edtBlob:
      // A target that already has a subtype needs no arguments. Otherwise the number is shifted by
      // 21 into the subtype: 1 gives 22, 2 gives 23 and 7 gives 28, while 4 and 6 are refused. The
      // first argument must be an integer, but its value is not used.
      if (node.SubType == edsNone) {
        if (!isInteger(first)) Fail("First BLOB type argument must be an integer");
        if (!isInteger(second)) Fail("BLOB type argument must be an integer");
        int64_t blobType = IntegerValue(*second);
        if (blobType != 1 && blobType != 2 && blobType != 3 && blobType != 5 && blobType != 7) {
          Fail("BLOB type argument must be an integer with a value of 1,2,3,5, or 7");
        }
        node.SubType = static_cast<uint8_t>(blobType + 21);
      }
      node.SetDataSize(source != nullptr ? source->DataSize : 0);
      break;
    default:
      node.SetDataSize(FixedResultSize(node.DataType, node.DataSize));
      break;
  }
}

// Because the node keeps its address, the parent's link and pointers held by callers stay valid
// and now lead to the comparison.
void MakeBooleanTest(TExpToken& node) {
  TExpToken* moved = AcquireExpToken();
  moved->Assign(node);
  moved->Third = node.Third;
  moved->Parent = &node;
  // Operands and arguments must name the moved node as parent. Left alone they would point at the
  // new `=`, and a rule that looks upwards would read the wrong operator.
  if (moved->Child != nullptr) moved->Child->Parent = moved;
  if (moved->Right != nullptr) moved->Right->Parent = moved;
  for (TExpToken* argument : moved->Arguments) {
    if (argument != nullptr) argument->Parent = moved;
  }
  TExpToken* parent = node.Parent;
  node.Clear();
  node.Parent = parent;
  node.Text = "=";
  node.Kind = ekBinary;
  node.Operator = eoEqual;
  node.DataType = edtBoolean;
  node.SetDataSize(2);
  node.Child = moved;
  TExpToken* truth = AcquireExpToken();
  truth->Text = "True";
  SetBooleanConstant(*truth, true);
  truth->Parent = &node;
  node.Right = truth;
}

void CheckExpression(uint16_t errorCode, std::string_view databaseName, std::string_view tableName,
                     bool resolveStrings, bool booleanTests, const ColumnResolver& columns, TExpressionLinks* owner,
                     TExpToken* parent, TExpToken* node, std::string_view context) {
  TExpressionChecker checker(errorCode, databaseName, tableName, columns, owner, context);
  // The parser never makes a deeper tree; one put together elsewhere is refused here,
  // before the recursive check, preparation and evaluation meet it.
  if (ExpressionDepth(node) > kMaxExpressionDepth) checker.Fail("Expression is nested too deeply");
  checker.Check(resolveStrings, booleanTests, parent, node);
}

}  // namespace korvel
