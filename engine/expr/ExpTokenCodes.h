#pragma once
// The codes an expression node carries: what kind of node it is, which operator,
// function or predicate it stands for, and the data type of its value. The type and
// subtype numbers are the engine's field type numbers, so a node's type can be
// compared with a field descriptor's directly.

#include <cstdint>

#include "engine/base/FieldTypes.h"

namespace korvel {

// TExpToken.Kind
enum ExpTokenKind : uint8_t {
  ekUnary = 1,           // operand in Child
  ekBinary = 2,          // operands in Child (left) and Right
  ekPartialCompare = 3,  // a comparison turned into a prefix compare by constant folding
  ekColumn = 4,          // ColumnName, CorrelationName, FieldNumber
  ekConstant = 5,        // Value, IsNull, IsParameter
  ekSubSelect = 6,       // SubQuery
  ekFunction = 10,       // Arguments
  ekPredicate = 12,      // Arguments, the tested operand first
};

// TExpToken.Operator: operators, functions and predicates.
enum ExpOperator : uint8_t {
  eoNone = 0,
  eoIsNull = 1,
  eoIsNotNull = 2,
  eoEqual = 3,
  eoNotEqual = 4,
  eoGreater = 5,
  eoLess = 6,
  eoGreaterEqual = 7,
  eoLessEqual = 8,
  eoNot = 9,
  eoAnd = 10,
  eoOr = 11,
  eoNegate = 15,
  eoPositive = 16,
  eoAdd = 17,  // also the concatenation "||"
  eoSubtract = 18,
  eoMultiply = 19,
  eoDivide = 20,
  eoSum = 23,
  eoRunSum = 24,
  eoCount = 25,
  eoMin = 26,
  eoMax = 27,
  eoAvg = 28,
  eoLike = 32,
  eoIn = 33,
  eoInSelect = 34,
  eoUpper = 36,
  eoLower = 37,
  eoBetween = 41,
  eoNotBetween = 42,
  eoNotLike = 43,
  eoNotIn = 44,
  eoNotInSelect = 45,
  eoSubstring = 46,
  eoReplace = 47,
  eoPos = 48,
  eoOccurs = 49,
  eoTrimLeading = 50,
  eoTrimTrailing = 51,
  eoTrimBoth = 52,
  eoLength = 53,
  eoCast = 54,
  eoExtractYear = 55,
  eoExtractMonth = 56,
  eoExtractWeek = 57,
  eoExtractDay = 58,
  eoExtractDayOfWeek = 59,
  eoExtractDayOfYear = 60,
  eoExtractHour = 61,
  eoExtractMinute = 62,
  eoExtractSecond = 63,
  eoIf = 64,
  eoCoalesce = 65,
  eoIfNull = 66,
  eoAbs = 67,
  eoRound = 68,
  eoTextSearch = 69,
  eoTextOccurs = 70,
  eoLastAutoInc = 71,
  eoIdentCurrent = 72,
};

}  // namespace korvel
