#pragma once
// Reading and writing the value of an expression node in its stored form (the field
// type's form: little-endian integers, IEEE doubles, packed decimals, zero-ended
// texts). The checker and the evaluator see values only through these.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/base/EngineNumbers.h"
#include "engine/expr/TExpToken.h"

namespace korvel {

// The text of a string or memo value: the bytes up to the first zero byte (within
// the size for other blobs). A NULL string reads as its stored text.
std::string_view ValueText(const TExpToken& node);
// The text a text search reads: a memo value whole, zero bytes included, as the
// full-text index reads the memo (its value holds the bytes and one zero byte after
// them); any other value as ValueText gives it.
std::string_view SearchedValueText(const TExpToken& node);
// Makes the node's value the text and a zero byte (size = length + 1).
void SetValueText(TExpToken& node, std::string_view text);

// Whole numbers, dates, times, booleans and words by their type's width and sign.
int64_t IntegerValue(const TExpToken& node);
// Floats and timestamps.
double FloatValue(const TExpToken& node);
// A number as a float (a BCD as its currency / 10,000).
double NumberAsFloat(const TExpToken& node);
// A BCD's currency form (a BCD beyond its range raises the overflow error); a whole
// number * 10,000.
Currency CurrencyValue(const TExpToken& node);
// The same without overflow: a large integer * 10,000 may lie beyond 64 bits.
using WideCurrency = __int128;
WideCurrency WideCurrencyValue(const TExpToken& node);

// A timestamp value split into day number and milliseconds of the day, after
// rounding it to whole milliseconds. A value that is no timestamp at all (not finite,
// beyond 64-bit milliseconds) raises the invalid-operation error.
struct TimeStampParts {
  int64_t day;
  int64_t milliseconds;
};
TimeStampParts SplitTimeStampValue(double value);

// Whole-number arithmetic wraps as the processor does: to 32 bits for small
// integers, integers and words, to 64 bits for large integers.
inline int32_t WrapToInteger(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); }
inline int64_t NegateLargeInt(int64_t value) { return static_cast<int64_t>(0 - static_cast<uint64_t>(value)); }
// Currency does not wrap: the negation of its smallest value lies beyond its range
// and raises the overflow error, as other currency overflows do.
Currency NegateCurrency(Currency value);

// Writers in the node's own type (DataType): the width of the type, sign-truncated.
void SetIntegerValue(TExpToken& node, int64_t value);
void SetFloatValue(TExpToken& node, double value);
// A BCD of the node's scale from a currency value.
void SetCurrencyValue(TExpToken& node, Currency value);
void SetBooleanValue(TExpToken& node, bool value);
// A boolean result: 1 or 0, not NULL.
void SetBooleanResult(TExpToken& node, bool value);

// A string or blob value, compared and joined as text.
inline bool IsTextValue(const TExpToken& node) { return node.DataType == edtString || node.DataType == edtBlob; }

// NULL: the null flag set and an all-zero value of the node's size.
void SetNullValue(TExpToken& node);

}  // namespace korvel
