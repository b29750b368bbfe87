/*
 * Resets, copies and resizes expression nodes so that one object can serve many trees in turn. The
 * size of Value is its capacity, while DataSize is the length in use: SetDataSize handles both,
 * whereas Clear sets DataSize to 0 yet normally leaves a block in place. The node pointers are
 * plain links, so clearing, copying or replacing them frees nothing.
 */
#include "engine/expr/TExpToken.h"

#include <algorithm>

namespace korvel {

TExpToken::TExpToken() { ResizeBuffer(kExpValueRoom, kExpValueBlock, Value); }

void TExpToken::Clear() {
  Text.clear();
  Kind = Operator = OptimizeLevel = 0;
  OptimizeSkipped = OptimizeSkippedLevel = 0;
  EstimatedCount = EstimatedCost = -1;
  JoinMark = JoinCondition = 0;
  ColumnName.clear();
  CorrelationName.clear();
  FieldNumber = 0;
  SourceTable = nullptr;
  SubQuery = nullptr;
  // A pooled node must not hoard a large blob buffer: it keeps (or gets) a block of
  // 256 zero bytes. A node whose buffer was released stays without one.
  if (static_cast<int64_t>(Value.size()) == kExpValueBlock) {  // 251 bytes round up to one block
    std::fill(Value.begin(), Value.end(), 0);  // the usual case: no new allocation
  } else if (!Value.empty()) {
    // Swapping with an empty buffer gives the memory back, and the resize then builds a zeroed
    // block from nothing; resizing alone would not shrink a 4096-byte buffer.
    ByteBuffer().swap(Value);
    ResizeBuffer(kExpValueRoom, kExpValueBlock, Value);
  }
  IsNull = IsParameter = 0;
  PrefixLength = 0;
  CaseInsensitive = DataType = SubType = Scale = 0;
  DataSize = 0;
  PriorSaved = PriorType = PriorSubType = PriorScale = 0;
  PriorSize = 0;
  Parent = Child = Right = Third = nullptr;
  Arguments.clear();
  ChildOffset = RightOffset = ThirdOffset = ArgumentsOffset = 0;
  StreamWritePos = StreamReadPos = 0;
}

void TExpToken::Assign(const TExpToken& source) {
  if (&source == this) return;
  Text = source.Text;
  Kind = source.Kind;
  Operator = source.Operator;
  OptimizeLevel = source.OptimizeLevel;
  OptimizeSkipped = source.OptimizeSkipped;
  OptimizeSkippedLevel = source.OptimizeSkippedLevel;
  EstimatedCount = source.EstimatedCount;
  EstimatedCost = source.EstimatedCost;
  JoinMark = source.JoinMark;
  JoinCondition = source.JoinCondition;
  ColumnName = source.ColumnName;
  FieldNumber = source.FieldNumber;
  CorrelationName = source.CorrelationName;
  SourceTable = source.SourceTable;
  SubQuery = source.SubQuery;
  // Block size 1 asks for exactly the source's capacity, which makes room for the copy below. A
  // larger buffer is not shrunk: with 512 bytes here and 256 in the source, the last 256 keep
  // their old content.
  ResizeBuffer(source.ValueCapacity(), 1, Value);
  std::copy(source.Value.begin(), source.Value.end(), Value.begin());
  IsNull = source.IsNull;
  IsParameter = source.IsParameter;
  PrefixLength = source.PrefixLength;
  CaseInsensitive = source.CaseInsensitive;
  DataType = source.DataType;
  SubType = source.SubType;
  DataSize = source.DataSize;
  Scale = source.Scale;
  PriorSaved = source.PriorSaved;
  PriorType = source.PriorType;
  PriorSubType = source.PriorSubType;
  PriorSize = source.PriorSize;
  PriorScale = source.PriorScale;
  Parent = source.Parent;
  Child = source.Child;
  Right = source.Right;
  Arguments = source.Arguments;
}

void TExpToken::SetDataSize(int32_t size) {
  if (size == DataSize) return;
  ResizeBuffer(size, kExpValueBlock, Value);
  DataSize = size;
}

TExpToken* TExpToken::GetArgument(int32_t index) const {
  if (index < 0 || index >= ArgumentCount()) return nullptr;
  return Arguments[static_cast<size_t>(index)];
}

void TExpToken::SetArgument(int32_t index, TExpToken* node) {
  if (index < 0) return;
  // Index 3 on a list of one gives four entries, with 1 and 2 null; GetArgument answers such gaps
  // and an index out of range alike.
  if (index >= ArgumentCount()) Arguments.resize(static_cast<size_t>(index) + 1, nullptr);
  Arguments[static_cast<size_t>(index)] = node;
}

}  // namespace korvel
