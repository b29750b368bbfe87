#pragma once
// Questions and changes the statement grammars apply to parsed nodes: a quoted
// column name in a column list is parsed as a string constant and becomes a column
// reference here, and aggregates are told apart in select items.

#include "engine/base/TFieldDescriptor.h"
#include "engine/expr/TExpToken.h"

namespace korvel {

// A string constant that is not a "?" parameter.
bool IsStringConstant(const TExpToken& node);
// Turns such a constant into a column reference named by its text; the constant's
// type, subtype, size and scale are kept as the node's prior type.
void MakeColumnOfStringConstant(TExpToken& node);
// The node takes the field's number, type, subtype, declared size and scale.
void TakeFieldType(TExpToken& node, const TFieldDescriptor& field);
// A call of SUM, RUNSUM, COUNT, MIN, MAX or AVG.
bool IsAggregateCall(const TExpToken& node);

}  // namespace korvel
