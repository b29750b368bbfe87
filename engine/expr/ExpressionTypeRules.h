#pragma once
// The type rules of expressions: which operand types each operator accepts, the type,
// subtype, size and scale of its result, and which types CAST converts between. The
// checker applies them once per tree; the evaluator relies on them and sets its
// result nodes' types by the same rules.

#include <cstdint>

#include "engine/expr/StoredValueConversion.h"  // IsNumberType
#include "engine/expr/TExpToken.h"

namespace korvel {

// Unary operators: IS NULL, IS NOT NULL and NOT take a boolean; minus takes numbers
// (no word), dates, times, timestamps and the NULL type; plus also a word.
bool IsValidUnaryOperand(uint8_t op, uint8_t operandType);
uint8_t UnaryResultType(uint8_t op, uint8_t operandType);
uint8_t UnaryResultSubType(uint8_t op, uint8_t operandSubType);

// Binary operators (comparisons, AND, OR, + - * /). Type 0 is a NULL constant's.
bool IsValidBinaryOperands(uint8_t op, uint8_t leftType, uint8_t leftSubType, uint8_t rightSubType,
                           uint8_t rightType);
// Boolean for comparisons, AND and OR; the arithmetic result type; 0 for a pair
// without one (a NULL constant among them).
uint8_t BinaryResultType(uint8_t op, uint8_t leftType, uint8_t rightType);
// 21 (money) when money takes part in arithmetic, 22 (memo) for concatenation with
// a memo, else 0.
uint8_t BinaryResultSubType(uint8_t op, uint8_t leftType, uint8_t leftSubType, uint8_t rightSubType,
                            uint8_t rightType);
// Sets the type, subtype, size and scale of a binary node from its typed operands.
void SetBinaryResultType(TExpToken& node);

// True when CAST may convert a value of `sourceType` into `targetType`.
bool IsValidCast(uint8_t targetType, uint8_t sourceType);

// Type classes the rules speak of (besides IsNumberType: 5 to 8, 12, 18).
bool IsIntegerType(uint8_t type);       // 5, 6, 12 (32-bit arithmetic)
bool IsDateTimeType(uint8_t type);      // 2, 10, 11
bool IsStringOrMemo(uint8_t type, uint8_t subType);  // 1, or 3 with subtype 22
// Bytes of the stored value of a fixed-size result type; `otherwise` for the rest.
int32_t FixedResultSize(uint8_t type, int32_t otherwise);
// The size of a result that takes its type from an operand of `operandSize`: the
// stored size for fixed-size types, since a column's declared size is 0 for them; the
// operand's size for strings, bytes and blobs.
int32_t OperandValueSize(uint8_t type, int32_t operandSize);

}  // namespace korvel
