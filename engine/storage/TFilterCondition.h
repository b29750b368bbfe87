#pragma once
// TFilterCondition: a condition of a filter expression that an index can answer: a
// column (its field number, the first key field of the index) tested against
// constants. The optimiser counts its keys, the filter collects its records.

#include <cstdint>
#include <span>

namespace korvel {

class TExpToken;

struct TFilterCondition {
  // eoIsNull, eoIsNotNull, eoEqual .. eoLessEqual, eoIn, eoNotIn, eoBetween,
  // eoNotBetween (ExpTokenCodes.h).
  uint8_t Operator = 0;
  uint16_t FieldNumber = 0;
  bool IgnoreCase = false;
  // IS NULL and IS NOT NULL accept an index of either case option.
  bool AnyCase = false;
  // Leading characters compared of a string (0: the whole value).
  int32_t PartialLength = 0;
  // The compared values: one, the IN list, or the two BETWEEN bounds; never null. They
  // are the operands of the condition's node as it holds them, which the condition
  // does not outlive: a filter switch reads a condition several times, and a list of
  // its own would be made and freed each time.
  std::span<TExpToken* const> Constants;
};

// The condition with the opposite answer for records whose column has a value
// (= and <>, < and >=, IN and NOT IN ...); records whose column is null answer
// neither.
uint8_t OppositeConditionOperator(uint8_t op);

}  // namespace korvel
