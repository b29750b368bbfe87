#pragma once
// Building parser nodes: a new node from the pool with its kind, operator and text,
// the constants in their stored value forms (little-endian), and the cut of names to
// short strings.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/base/ByteImage.h"
#include "engine/expr/ExpressionTree.h"

namespace korvel {

ExpressionHolder NewExpToken(uint8_t kind, uint8_t op, std::string_view text);

// The characters and a zero byte; DataSize = length + 1.
void SetStringConstant(TExpToken& node, std::string_view bytes);
void SetBooleanConstant(TExpToken& node, bool value);        // 16-bit 1 or 0
void SetIntegerConstant(TExpToken& node, int32_t value);     // 32-bit
void SetLargeIntConstant(TExpToken& node, int64_t value);    // 64-bit
void SetFloatConstant(TExpToken& node, double value);        // IEEE double
void SetDateConstant(TExpToken& node, int32_t dayNumber);    // 32-bit day number
void SetTimeConstant(TExpToken& node, int32_t milliseconds); // 32-bit
void SetTimeStampConstant(TExpToken& node, double value);    // double

// The first `limit` bytes of `text` without splitting a GBK character: names and
// messages are short strings of at most 255 bytes.
std::string_view CutGbkText(std::string_view text, size_t limit);

}  // namespace korvel
