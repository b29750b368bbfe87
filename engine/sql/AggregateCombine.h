#pragma once
// The routine that adds one row's value of an aggregate column into its group's row,
// chosen once per run from the column's kind and type, so that folding a row into its
// group costs no decision per value. Both operands are given at the field's null byte
// in their record images.

#include <cstddef>
#include <cstdint>

namespace korvel {

// Combines a non-null entering value into the accumulator: a null accumulator takes
// the value as it is (COUNT counts from 0), a non-null one the sum, the smaller or
// larger value, or one more. The accumulator is non-null after.
using TAggregateCombine = void (*)(uint8_t* accumulator, const uint8_t* value);

// The routine for an aggregate of `kind` whose result field has type `type` and
// `physicalSize` value bytes; nullptr where the general routine must do it (packed
// decimals and any type no routine is made for).
TAggregateCombine PlanAggregateCombine(uint8_t kind, uint8_t type, size_t physicalSize);

// The general routine: combines `value` into the accumulator of a column of `type`
// (the result type), both plain value bytes with room for the widest value; a null
// accumulator takes the value as it is. (TDataQueryAggregates.cpp)
void CombineAggregateValue(uint8_t kind, uint8_t type, bool accumulatorNull, uint8_t* accumulator,
                           const uint8_t* value, uint8_t scale);

// Adds the hidden count of an average's row into the group's, a null count being 0.
void AddAverageCount(uint8_t* accumulator, const uint8_t* count);

}  // namespace korvel
