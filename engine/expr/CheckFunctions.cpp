// The type rules of function calls and predicates.
#include <string>

#include "engine/base/EngineRelease.h"
#include "engine/base/EngineTextValidators.h"
#include "engine/expr/CheckExpression.h"
#include "engine/expr/ExpressionTypeRules.h"
#include "engine/expr/ExpressionValues.h"

namespace korvel {
namespace {

// A missing argument fails this test like one of the wrong type. As Fail does not return, callers
// can pass the result of CheckArgument straight in and use the pointer afterwards.
bool IsStringOrMemoNode(const TExpToken* node) {
  return node != nullptr && IsStringOrMemo(node->DataType, node->SubType);
}
bool IsStringNode(const TExpToken* node) { return node != nullptr && node->DataType == edtString; }

// A memo argument makes the result a memo; otherwise it keeps its parser-given type.
void PassMemoOn(TExpToken& node, const TExpToken& argument) {
  if (argument.DataType == edtBlob && argument.SubType == edsMemo) {
    node.DataType = edtBlob;
    node.SubType = edsMemo;
  }
}

// Subtype and scale are reset as well, so nothing given to the node earlier survives beside the
// new type.
void SetResult(TExpToken& node, uint8_t type, int32_t size) {
  node.DataType = type;
  node.SubType = edsNone;
  node.SetDataSize(size);
  node.Scale = 0;
}

// The scale comes along too: SUM or ABS over a BCD value with scale 2 is again a BCD with scale 2.
void TakeTypeOf(TExpToken& node, const TExpToken& argument) {
  node.DataType = argument.DataType;
  node.SubType = argument.SubType;
  node.SetDataSize(OperandValueSize(argument.DataType, argument.DataSize));
  node.Scale = argument.Scale;
}

const char* AggregateName(uint8_t op) {
  switch (op) {
    case eoSum: return "SUM";
    case eoRunSum: return "RUNSUM";
    case eoMin: return "MIN";
    case eoMax: return "MAX";
    case eoAvg: return "AVG";
    default: return "COUNT";
  }
}

const char* PredicateName(uint8_t op) {
  switch (op) {
    case eoLike: return "LIKE";
    case eoNotLike: return "NOT LIKE";
    case eoIn:
    case eoInSelect: return "IN";
    case eoNotIn:
    case eoNotInSelect: return "NOT IN";
    case eoBetween: return "BETWEEN";
    default: return "NOT BETWEEN";
  }
}

// Release 3.24 reads a string given to EXTRACT as a date, else a time, else a
// timestamp. Each attempt parses a fresh copy: a failed parse overwrites its buffer.
bool ReadStringAsDateTime(TExpToken& argument) {
  static const uint8_t kTypes[] = {edtDate, edtTime, edtTimeStamp};
  for (uint8_t type : kTypes) {
    std::string text(ValueText(argument));
    std::vector<uint8_t> buffer(text.begin(), text.end());
    // At least 16 bytes, so that even a very short text leaves room for the 8 bytes of a timestamp
    // copied below, and always one zero behind the text.
    buffer.resize(std::max<size_t>(buffer.size() + 1, 16), 0);
    if (!ParseDateTimeField(buffer.data(), buffer.size(), type)) continue;
    // The argument is changed only after a parse succeeds. When all three types refuse the text,
    // the node is still the string it was. A timestamp takes 8 bytes, a date or a time 4.
    argument.DataType = type;
    argument.SetDataSize(type == edtTimeStamp ? 8 : 4);
    std::copy(buffer.begin(), buffer.begin() + argument.DataSize, argument.Value.begin());
    return true;
  }
  return false;
}

}  // namespace

// Each group of operators has its own rule, which checks the arguments itself, because which of
// them may be read as column names differs by function. An operator without a group passes with
// the type it already has.
void TExpressionChecker::CheckFunction(TExpToken& node, bool resolveStrings, bool booleanTests) {
  switch (node.Operator) {
    case eoSum: case eoRunSum: case eoCount: case eoMin: case eoMax: case eoAvg:
      CheckAggregate(node, resolveStrings, booleanTests);
      break;
    case eoUpper: case eoLower: case eoSubstring: case eoReplace:
    case eoTrimLeading: case eoTrimTrailing: case eoTrimBoth:
      CheckTextFunction(node, resolveStrings, booleanTests);
      break;
    case eoPos: case eoOccurs: case eoLength:
      CheckSearchFunction(node, resolveStrings, booleanTests);
      break;
    case eoCast:
      CheckCast(node, resolveStrings, booleanTests);
      break;
    case eoIf: case eoCoalesce: case eoIfNull:
      CheckConditional(node, resolveStrings, booleanTests);
      break;
    case eoAbs: case eoRound:
      CheckNumberFunction(node, resolveStrings, booleanTests);
      break;
    case eoTextSearch: case eoTextOccurs:
      CheckTextSearch(node, resolveStrings, booleanTests);
      break;
    case eoLastAutoInc: case eoIdentCurrent:
      CheckAutoInc(node);
      break;
    default:
      // The EXTRACT parts are taken as a range, so their operators must keep consecutive values
      // from eoExtractYear to eoExtractSecond.
      if (node.Operator >= eoExtractYear && node.Operator <= eoExtractSecond) {
        CheckExtract(node, resolveStrings, booleanTests);
      }
      break;
  }
}

// The argument is checked for COUNT as well, so columns in it are resolved, but its type does not
// matter and it may be missing. The other aggregates return the type of what they aggregate.
void TExpressionChecker::CheckAggregate(TExpToken& node, bool resolveStrings, bool booleanTests) {
  TExpToken* argument = CheckArgument(node, 0, resolveStrings, booleanTests);
  if (node.Operator == eoCount) {
    SetResult(node, edtInteger, 4);
    return;
  }
  // A missing argument is tested as type 0. The refusal below has to catch it, because the
  // argument is dereferenced afterwards.
  uint8_t type = argument != nullptr ? argument->DataType : 0;
  if (!IsNumberType(type) && !IsDateTimeType(type)) {
    Fail(std::string(AggregateName(node.Operator)) + " aggregate function " +
         "must contain a numeric, date, time, or timestamp expression");
  }
  TakeTypeOf(node, *argument);
}

// The text being worked on is argument 0 for UPPER, LOWER and SUBSTRING, 2 for REPLACE and 1 for
// TRIM. Only that one may turn from a quoted name into a column. The result takes its size, and
// becomes a memo if it is one.
void TExpressionChecker::CheckTextFunction(TExpToken& node, bool resolveStrings, bool booleanTests) {
  switch (node.Operator) {
    case eoUpper:
    case eoLower: {
      TExpToken* text = CheckArgument(node, 0, resolveStrings, booleanTests);
      if (!IsStringOrMemoNode(text)) {
        Fail(std::string("Type mismatch between ") + (node.Operator == eoUpper ? "UPPER" : "LOWER") +
             " function and function argument");
      }
      PassMemoOn(node, *text);
      node.SetDataSize(text->DataSize);
      break;
    }
    case eoSubstring: {
      TExpToken* text = CheckArgument(node, 0, resolveStrings, booleanTests);
      if (!IsStringOrMemoNode(text)) Fail("Expression argument of SUBSTRING function must be a string or memo");
      PassMemoOn(node, *text);
      TExpToken* from = CheckArgument(node, 1, false, booleanTests);
      if (from == nullptr || from->DataType != edtInteger) {
        Fail("FROM argument of SUBSTRING function must be an integer value");
      }
      TExpToken* count = CheckArgument(node, 2, false, booleanTests);
      // FOR may be left out, FROM may not. Both can be integer expressions and need not be
      // constants.
      if (count != nullptr && count->DataType != edtInteger) {
        Fail("FOR argument of SUBSTRING function must be an integer value");
      }
      node.SetDataSize(text->DataSize);
      break;
    }
    case eoReplace: {
      TExpToken* text = CheckArgument(node, 2, resolveStrings, booleanTests);
      if (!IsStringOrMemoNode(text)) Fail("IN argument of REPLACE function must be a string or memo");
      PassMemoOn(node, *text);
      // Checked with resolveStrings off: in `REPLACE('a' WITH 'b' IN Name)` the 'a' stays a text
      // even when a column named a exists. A memo is not accepted for either string.
      if (!IsStringNode(CheckArgument(node, 0, false, booleanTests))) {
        Fail("Type mismatch between REPLACE function and search string argument");
      }
      if (!IsStringNode(CheckArgument(node, 1, false, booleanTests))) {
        Fail("Type mismatch between REPLACE function and replacement string argument");
      }
      node.SetDataSize(text->DataSize);
      break;
    }
    default: {  // TRIM LEADING, TRAILING, BOTH
      TExpToken* text = CheckArgument(node, 1, resolveStrings, booleanTests);
      if (!IsStringOrMemoNode(text)) Fail("FROM argument of TRIM function must be a string or memo");
      PassMemoOn(node, *text);
      // Read as it stands, without a check, so it cannot turn into a column. Size 2 is one byte
      // and the ending zero: 'x' passes, while 'xy' with size 3 is refused.
      const TExpToken* character = node.GetArgument(0);
      if (character == nullptr || character->Kind != ekConstant || character->DataType != edtString ||
          character->DataSize != 2) {
        Fail("Trim character argument of TRIM function must be a single character constant");
      }
      node.SetDataSize(text->DataSize);
      break;
    }
  }
  node.Scale = 0;
}

// LENGTH has its text in argument 0. POS and OCCURS have the search string there and the searched
// text in argument 1. The text may be a memo, the search string must be a plain string and is
// never taken for a column name.
void TExpressionChecker::CheckSearchFunction(TExpToken& node, bool resolveStrings, bool booleanTests) {
  if (node.Operator == eoLength) {
    if (!IsStringOrMemoNode(CheckArgument(node, 0, resolveStrings, booleanTests))) {
      Fail("Type mismatch between LENGTH function and function argument");
    }
  } else {
    std::string name = node.Operator == eoPos ? "POS" : "OCCURS";
    if (!IsStringOrMemoNode(CheckArgument(node, 1, resolveStrings, booleanTests))) {
      Fail("Type mismatch between " + name + " function and IN argument");
    }
    if (!IsStringNode(CheckArgument(node, 0, false, booleanTests))) {
      Fail("Type mismatch between " + name + " function and search string argument");
    }
  }
  SetResult(node, edtInteger, 4);
}

// The source is checked first, since both the type test and CheckCastTarget read its type or size.
// A NULL constant may be cast to any type, as CastValue gives null for it whatever the target.
void TExpressionChecker::CheckCast(TExpToken& node, bool resolveStrings, bool booleanTests) {
  TExpToken* source = CheckArgument(node, 0, resolveStrings, booleanTests);
  bool nullConstant = source->Kind == ekConstant && source->IsNull;
  if (!nullConstant && !IsValidCast(node.DataType, source->DataType)) {
    Fail("Type mismatch between " + std::string(KindWord(*source)) + " " + QuotedText(source->Text) +
         " and AS argument");
  }
  CheckCastTarget(node);
  // A cast to boolean used as a condition becomes `CAST(...) = True`, like a bare boolean column.
  ApplyBooleanTest(node, booleanTests);
}

void TExpressionChecker::CheckExtract(TExpToken& node, bool resolveStrings, bool booleanTests) {
  TExpToken* argument = CheckArgument(node, 0, resolveStrings, booleanTests);
  const char* message = "FROM argument of EXTRACT function must be a date, time, or timestamp";
  // Only a constant can be read this way; a string column still fails the test below. After a
  // successful read the argument has a date, time or timestamp type and passes it.
  if (IsRelease324() && argument->DataType == edtString && argument->Kind == ekConstant) {
    if (!ReadStringAsDateTime(*argument)) Fail(message);
  }
  if (!IsDateTimeType(argument->DataType)) Fail(message);
  SetResult(node, edtInteger, 4);
}

// COALESCE takes its type from all its arguments. IF and IFNULL have one leading argument that is
// tested and two alternatives after it, and only the alternatives decide the type.
void TExpressionChecker::CheckConditional(TExpToken& node, bool resolveStrings, bool booleanTests) {
  if (node.Operator == eoCoalesce) {
    // Strings here are never tried as column names, so in `COALESCE(Name, 'None')` the 'None'
    // stays a text even beside a column None.
    for (int32_t i = 0; i < node.ArgumentCount(); ++i) CheckArgument(node, i, false, booleanTests);
    UnifyArgumentTypes("COALESCE", node, 0);
    return;
  }
  // Boolean tests are switched on whatever the caller asked, so Flag in `IF(Flag AND Total > 1,
  // ...)` becomes `(Flag = True)`. A Flag standing alone is left bare, because its parent is the
  // function and not NOT, AND or OR. IFNULL may test a value of any type.
  TExpToken* condition = CheckArgument(node, 0, resolveStrings, true);
  if (node.Operator == eoIf && (condition == nullptr || condition->DataType != edtBoolean)) {
    Fail("First expression argument of IF function must be a boolean type");
  }
  // The alternatives are values, so boolean tests are off, and a quoted column name among them is
  // resolved whatever the caller's resolveStrings says.
  CheckArgument(node, 1, true, false);
  CheckArgument(node, 2, true, false);
  UnifyArgumentTypes(node.Operator == eoIf ? "IF" : "IFNULL", node, 1);
}

// Argument 0 must be present. ABS takes integers too, while ROUND refuses them.
void TExpressionChecker::CheckNumberFunction(TExpToken& node, bool resolveStrings, bool booleanTests) {
  TExpToken* value = CheckArgument(node, 0, resolveStrings, booleanTests);
  if (node.Operator == eoAbs) {
    if (!IsNumberType(value->DataType)) {
      Fail("Expression argument of ABS function must be an integer, floating-point, or BCD type");
    }
    TakeTypeOf(node, *value);
    return;
  }
  if (value->DataType != edtFloat && value->DataType != edtBCD) {
    Fail("Expression argument of ROUND function must be a floating-point or BCD type");
  }
  // The number of places may be left out. If given it must be a non-null integer constant from 0
  // to 32, so its range can be settled here.
  if (const TExpToken* places = node.GetArgument(1)) {
    if (places->Kind != ekConstant || places->IsNull || !IsIntegerType(places->DataType)) {
      Fail("Decimal places argument of ROUND function must be an integer constant");
    }
    int64_t count = IntegerValue(*places);
    if (count < 0 || count > 32) {
      Fail("Decimal places argument of ROUND function must be an integer constant between 0 and 32");
    }
  }
  // The scale is that of the value, not the number of places: rounding a BCD of scale 4 to 1 place
  // still gives scale 4.
  node.DataType = value->DataType;
  node.SetDataSize(OperandValueSize(value->DataType, value->DataSize));
  node.Scale = value->Scale;
}

void TExpressionChecker::CheckTextSearch(TExpToken& node, bool resolveStrings, bool booleanTests) {
  std::string name = node.Operator == eoTextSearch ? "TEXTSEARCH" : "TEXTOCCURS";
  // Checked with resolveStrings off, because the search text must still be a constant two tests
  // further on; a column of the same name would otherwise replace it.
  TExpToken* search = CheckArgument(node, 0, false, booleanTests);
  if (!IsStringOrMemoNode(search)) {
    Fail("Type mismatch between " + name + " function and search text function argument");
  }
  if (search->Kind != ekConstant) Fail(name + " search text function argument must be a string constant");
  TExpToken* column = CheckArgument(node, 1, resolveStrings, booleanTests);
  // The kind is tested after the check, so with resolveStrings on a quoted column name counts as
  // well: it has become a column by then. An expression over a column does not.
  if (column == nullptr || column->Kind != ekColumn) {
    Fail(name + " function column argument must be a valid column name");
  }
  if (!IsStringOrMemoNode(column)) Fail("Type mismatch between " + name + " function and column function argument");
  if (node.Operator == eoTextOccurs) {
    SetResult(node, edtInteger, 4);
    return;
  }
  // TEXTSEARCH is a condition and may be wrapped as `TEXTSEARCH(...) = True`; TEXTOCCURS has left
  // above with an integer.
  SetResult(node, edtBoolean, 2);
  ApplyBooleanTest(node, booleanTests);
}

void TExpressionChecker::CheckAutoInc(TExpToken& node) {
  std::string name = node.Operator == eoLastAutoInc ? "LASTAUTOINC" : "IDENT_CURRENT";
  // Both switches are off, so a table name that is also a column name stays a text.
  TExpToken* table = CheckArgument(node, 0, false, false);
  if (!IsStringNode(table)) Fail("Type mismatch between " + name + " function and " + "table name function argument");
  if (table->Kind != ekConstant) Fail(name + " table name function argument must " + "be a string constant");
  // Comes after both tests, so a refused argument never reaches the owner. Without an owner
  // SourceTable keeps what it had.
  if (owner_ != nullptr) node.SourceTable = owner_->AddAutoIncSource(ValueText(*table));
  SetResult(node, edtInteger, 4);
}

void TExpressionChecker::CheckPredicate(TExpToken& node, bool resolveStrings, bool booleanTests) {
  std::string name = PredicateName(node.Operator);
  auto mismatch = [&](const TExpToken* argument) {
    Fail("Type mismatch between " + name + " operator and expression " + QuotedText(argument->Text));
  };
  // Typed before the other arguments, because each of them is measured against its type below.
  TExpToken* tested = CheckArgument(node, 0, resolveStrings, booleanTests);
  switch (node.Operator) {
    case eoLike:
    case eoNotLike: {
      if (!IsStringOrMemoNode(tested)) mismatch(tested);
      // The pattern must be a string, never a memo, and is not tried as a column name.
      TExpToken* pattern = CheckArgument(node, 1, false, booleanTests);
      if (!IsStringNode(pattern)) mismatch(pattern);
      break;
    }
    case eoInSelect:
    case eoNotInSelect: {
      // Checking a sub-select gives it the type of its single column, which then has to be
      // comparable with the tested value by the rules of `=`.
      TExpToken* select = CheckArgument(node, 1, resolveStrings, booleanTests);
      if (!IsValidBinaryOperands(eoEqual, tested->DataType, tested->SubType, select->SubType, select->DataType)) {
        mismatch(select);
      }
      break;
    }
    default:  // IN and NOT IN with a list, BETWEEN, NOT BETWEEN
      // Argument 0 is the tested value, so the list or the two bounds start at 1. In `HireDate
      // BETWEEN '2024-01-01' AND '2024-12-31'` each text is converted on its own before its type
      // test, which then sees two dates. Missing entries are skipped.
      for (int32_t i = 1; i < node.ArgumentCount(); ++i) {
        TExpToken* value = CheckArgument(node, i, false, booleanTests);
        if (value == nullptr) continue;
        if (IsDateTimeType(tested->DataType) && value->Kind == ekConstant && value->DataType == edtString) {
          ConvertDateText(*tested, *value);
        }
        if (!IsValidBinaryOperands(eoEqual, tested->DataType, tested->SubType, value->SubType, value->DataType)) {
          mismatch(value);
        }
      }
      break;
  }
  // No boolean test is applied: a predicate is already a condition and is not compared with True.
  SetResult(node, edtBoolean, 2);
}

}  // namespace korvel
