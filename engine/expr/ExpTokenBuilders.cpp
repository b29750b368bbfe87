/*
 * Creates expression nodes and turns them into typed constants. The fixed-width setters all pass
 * their value as raw bits to SetNumber, which sets kind, type and size and then writes the bytes;
 * strings are written separately with a closing zero. The setters do not set IsNull or Scale
 * themselves, so a reused node needs those put right by its user.
 */
#include "engine/expr/ExpTokenBuilders.h"

#include <bit>
#include <cstring>

#include "engine/expr/TExpTokenStack.h"
#include "platform/text/Gbk.h"

namespace korvel {
namespace {

void SetNumber(TExpToken& node, uint8_t type, uint64_t bits, int width) {
  node.Kind = ekConstant;
  node.DataType = type;
  // The size is set before the loop because the loop writes into Value by index and needs the
  // room.
  node.SetDataSize(width);
  // The lowest byte goes first, whatever the byte order of the machine: 258 in 4 bytes becomes 2,
  // 1, 0, 0.
  for (int i = 0; i < width; ++i) node.Value[static_cast<size_t>(i)] = static_cast<uint8_t>(bits >> (8 * i));
}

}  // namespace

ExpressionHolder NewExpToken(uint8_t kind, uint8_t op, std::string_view text) {
  ExpressionHolder node(AcquireExpToken());
  node->Kind = kind;
  node->Operator = op;
  node->Text = text;
  return node;
}

void SetStringConstant(TExpToken& node, std::string_view bytes) {
  node.Kind = ekConstant;
  node.DataType = edtString;
  node.SetDataSize(static_cast<int32_t>(bytes.size()) + 1);
  // An empty view may hold a null data pointer, which memcpy must not be given even for 0 bytes.
  if (!bytes.empty()) std::memcpy(node.Value.data(), bytes.data(), bytes.size());
  node.Value[bytes.size()] = 0;
}

void SetBooleanConstant(TExpToken& node, bool value) { SetNumber(node, edtBoolean, value ? 1 : 0, 2); }
void SetIntegerConstant(TExpToken& node, int32_t value) {
  SetNumber(node, edtInteger, static_cast<uint32_t>(value), 4);
}
void SetLargeIntConstant(TExpToken& node, int64_t value) {
  SetNumber(node, edtLargeInt, static_cast<uint64_t>(value), 8);
}
// The bit pattern of the double is kept; an ordinary cast to an integer would drop the fraction.
void SetFloatConstant(TExpToken& node, double value) { SetNumber(node, edtFloat, std::bit_cast<uint64_t>(value), 8); }
void SetDateConstant(TExpToken& node, int32_t dayNumber) {
  SetNumber(node, edtDate, static_cast<uint32_t>(dayNumber), 4);
}
void SetTimeConstant(TExpToken& node, int32_t milliseconds) {
  SetNumber(node, edtTime, static_cast<uint32_t>(milliseconds), 4);
}
void SetTimeStampConstant(TExpToken& node, double value) {
  SetNumber(node, edtTimeStamp, std::bit_cast<uint64_t>(value), 8);
}

std::string_view CutGbkText(std::string_view text, size_t limit) {
  return text.substr(0, platform::GbkCutLength(text, limit));
}

}  // namespace korvel
