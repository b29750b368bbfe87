#pragma once
// TExpToken: one node of an expression tree. Filters, SQL conditions, select lists,
// update values and computed fields are all trees of these nodes. Every field exists
// in every node; the kind says which of them carry meaning (ExpTokenCodes.h).
//
// Nodes come from the process-wide pool (TExpTokenStack.h) and go back to it when a
// tree is freed (ExpressionTree.h); a node never owns its operands or arguments.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/ResizeBuffer.h"
#include "engine/expr/ExpTokenCodes.h"

namespace korvel {

// The statement object of a sub-select. It belongs to the SQL layer, which creates,
// parses and frees it; the expression layer only carries the link.
class TDataQuery;

class TExpToken {
 public:
  // A node with an empty argument list and a zeroed 256-byte value buffer.
  TExpToken();
  virtual ~TExpToken() = default;
  TExpToken(const TExpToken&) = delete;
  TExpToken& operator=(const TExpToken&) = delete;

  // Resets every field for reuse by the pool: texts empty, codes and flags 0,
  // estimates -1, links empty, argument list emptied, value buffer back to 256 zero
  // bytes (a node whose buffer was released keeps none until its next size is set).
  void Clear();
  // Shallow copy of `source`: operands and arguments are shared, not copied; the
  // value buffer grows to the source's capacity and takes all of its bytes. The
  // third operand and the stream offsets are not copied.
  void Assign(const TExpToken& source);
  // Records the value size and makes the buffer hold it (blocks of 256, zero-filled,
  // never shrinking); a size below 1 releases the buffer.
  void SetDataSize(int32_t size);

  // Argument `index` (0-based), nullptr when the index is not below the count.
  TExpToken* GetArgument(int32_t index) const;
  // Stores `node` at `index`, first lengthening the list with empty entries.
  void SetArgument(int32_t index, TExpToken* node);
  int32_t ArgumentCount() const { return static_cast<int32_t>(Arguments.size()); }

  int32_t ValueCapacity() const { return static_cast<int32_t>(Value.size()); }

  // ---- Stream form of one node (the expression image of ExpressionImage.h) ----
  //
  // A node is written as items, each a 32-bit little-endian length L and L bytes:
  //   Text (no zero byte)          its length
  //   Kind, Operator, OptimizeLevel  1 each
  //   ColumnName characters        0..255
  //   FieldNumber                  2
  //   DataSize                     4
  //   value bytes                  DataSize
  //   IsNull                       1
  //   PrefixLength                 4
  //   CaseInsensitive, DataType, SubType, Scale  1 each
  //   child offset, right offset   4 each
  //   short form: third offset     4
  //   argument form: argument count, arguments offset   4, 4
  // The short form is sent to servers before version 30400; the argument form to
  // later servers and read back from them. Table names, the parameter flag and the
  // prior-type fields do not travel.

  // Bytes of the node's record: 98 (short form) or 106 (argument form) plus the
  // lengths of the text, the column name and the value.
  int32_t StreamSize() const;
  int32_t StreamSizeWithArguments() const;
  // Write the node's record at `position` of `buffer`, growing it to exactly the end
  // of each item written; the offsets written are the node's ChildOffset,
  // RightOffset and ThirdOffset or ArgumentCount/ArgumentsOffset. Return the position
  // after the record.
  int32_t WriteToStream(ByteBuffer& buffer, int32_t position);
  int32_t WriteToStreamWithArguments(ByteBuffer& buffer, int32_t position);
  // Reads one record of the argument form at `position` of the `size` bytes at
  // `buffer`; the argument list gets the stored count of empty entries. Every length
  // is checked against the bytes that remain and the field's width: a damaged image
  // raises an engine error and never reads past the buffer. Returns the position
  // after the record.
  int32_t ReadFromStream(const uint8_t* buffer, size_t size, int32_t position);
  // The same for a record of the short form: its third offset is read and the argument
  // list stays empty.
  int32_t ReadFromShortStream(const uint8_t* buffer, size_t size, int32_t position);

  std::string Text;
  uint8_t Kind = 0;
  uint8_t Operator = 0;
  uint8_t OptimizeLevel = 0;  // filter optimiser: 0 none, 1 partial, 2 full
  uint8_t OptimizeSkipped = 0;       // left out because it would select too many records
  uint8_t OptimizeSkippedLevel = 0;  // the level it would otherwise have had
  int32_t EstimatedCount = -1;
  int32_t EstimatedCost = -1;
  uint8_t JoinMark = 0;       // join side: 0 none, 1 inner, 2 left, 3 right
  uint8_t JoinCondition = 0;  // 1 when taken as a join condition
  std::string ColumnName;     // at most 255 bytes; "*" for all columns
  uint16_t FieldNumber = 0;
  std::string CorrelationName;  // at most 255 bytes
  void* SourceTable = nullptr;  // an SQL source table or a cursor; not owned
  TDataQuery* SubQuery = nullptr;  // owned by the enclosing statement
  ByteBuffer Value;  // the value buffer; its size is the capacity
  uint8_t IsNull = 0;
  uint8_t IsParameter = 0;
  int32_t PrefixLength = 0;
  uint8_t CaseInsensitive = 0;
  uint8_t DataType = 0;
  uint8_t SubType = 0;
  int32_t DataSize = 0;
  uint8_t Scale = 0;
  uint8_t PriorSaved = 0;
  uint8_t PriorType = 0;
  uint8_t PriorSubType = 0;
  uint32_t PriorSize = 0;
  uint8_t PriorScale = 0;
  TExpToken* Parent = nullptr;
  TExpToken* Child = nullptr;
  TExpToken* Right = nullptr;
  TExpToken* Third = nullptr;
  std::vector<TExpToken*> Arguments;
  int32_t ChildOffset = 0;
  int32_t RightOffset = 0;
  int32_t ThirdOffset = 0;
  int32_t ArgumentsOffset = 0;
  int32_t StreamWritePos = 0;
  int32_t StreamReadPos = 0;

 private:
  int32_t StreamSizeOfCommonItems() const;
  int32_t WriteCommonItems(ByteBuffer& buffer, int32_t position);
};

// Block size of value buffers and the room of a new or cleared node: 251 bytes, the
// largest non-blob value (a 250-byte string and its zero byte), in one block.
constexpr int32_t kExpValueBlock = 256;
constexpr int32_t kExpValueRoom = 251;

}  // namespace korvel
