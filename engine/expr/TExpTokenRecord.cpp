// The record of one node in an expression image: writing it in the short or the
// argument form, and reading either form back with every length checked.
// The item layout is documented in TExpToken.h.

#include <algorithm>
#include <cstring>

#include "engine/expr/ExpressionImage.h"
#include "engine/expr/TExpToken.h"

namespace korvel {
namespace {

constexpr int32_t kLengthWidth = 4;
constexpr size_t kMaxColumnName = 255;
// Fixed items: kind, operator, level (1 each), field number (2), data size (4), null
// flag (1), prefix length (4), ignore-case, type, subtype, scale (1 each), child and
// right offsets (4 each).
constexpr int32_t kFixedBytes = 1 + 1 + 1 + 2 + 4 + 1 + 4 + 1 + 1 + 1 + 1 + 4 + 4;
// Items written by both forms: text, kind, operator, level, column name, field
// number, data size, value, null flag, prefix length, ignore-case, type, subtype,
// scale, child offset, right offset.
constexpr int32_t kCommonItems = 16;
constexpr int32_t kShortFormFixed = kCommonItems * kLengthWidth + kFixedBytes + (kLengthWidth + 4);
constexpr int32_t kArgumentFormFixed = kCommonItems * kLengthWidth + kFixedBytes + 2 * (kLengthWidth + 4);
static_assert(kShortFormFixed == 98 && kArgumentFormFixed == 106);

void PutLE(uint8_t* at, uint64_t value, int width) {
  for (int i = 0; i < width; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

// Appends one item (length, then the bytes) at `position`; the buffer grows to
// exactly the item's end. `bytes` may be shorter than `length`: the rest stays zero.
int32_t WriteItem(ByteBuffer& buffer, int32_t position, const uint8_t* bytes, size_t available, int32_t length) {
  int32_t end = position + kLengthWidth + length;
  ResizeBuffer(end, 1, buffer);
  uint8_t* at = buffer.data() + position;
  PutLE(at, static_cast<uint32_t>(length), kLengthWidth);
  size_t copied = std::min(available, static_cast<size_t>(length));
  if (copied > 0) std::memcpy(at + kLengthWidth, bytes, copied);
  std::fill(at + kLengthWidth + copied, at + kLengthWidth + length, 0);
  return end;
}

int32_t WriteNumber(ByteBuffer& buffer, int32_t position, uint64_t value, int width) {
  uint8_t bytes[8];
  PutLE(bytes, value, width);
  return WriteItem(buffer, position, bytes, static_cast<size_t>(width), width);
}

int32_t WriteText(ByteBuffer& buffer, int32_t position, const std::string& text, size_t maxLength) {
  size_t length = std::min(text.size(), maxLength);
  return WriteItem(buffer, position, reinterpret_cast<const uint8_t*>(text.data()), length,
                   static_cast<int32_t>(length));
}

// Reads items of one record, refusing any length that does not fit.
class RecordReader {
 public:
  RecordReader(const uint8_t* buffer, size_t size, int32_t position)
      : buffer_(buffer), size_(size), position_(position) {
    if (position < 0 || static_cast<size_t>(position) > size) RaiseDamagedExpressionImage();
  }

  // An item of any length up to `maxLength`; returns its bytes.
  std::string_view Bytes(size_t maxLength) {
    int64_t length = Length();
    if (static_cast<uint64_t>(length) > maxLength) RaiseDamagedExpressionImage();
    return Take(static_cast<size_t>(length));
  }

  // An item of exactly `width` bytes (1, 2 or 4), read as a little-endian number.
  uint32_t Number(int width) {
    if (Length() != width) RaiseDamagedExpressionImage();
    std::string_view bytes = Take(static_cast<size_t>(width));
    uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i) value = (value << 8) | static_cast<uint8_t>(bytes[static_cast<size_t>(i)]);
    return value;
  }

  int32_t Position() const { return position_; }
  size_t Remaining() const { return size_ - static_cast<size_t>(position_); }

 private:
  int64_t Length() {
    std::string_view bytes = Take(kLengthWidth);
    int32_t length = static_cast<int32_t>(static_cast<uint8_t>(bytes[0]) | (static_cast<uint8_t>(bytes[1]) << 8) |
                                          (static_cast<uint8_t>(bytes[2]) << 16) |
                                          (static_cast<uint32_t>(static_cast<uint8_t>(bytes[3])) << 24));
    if (length < 0 || static_cast<size_t>(length) > Remaining()) RaiseDamagedExpressionImage();
    return length;
  }

  std::string_view Take(size_t count) {
    if (count > Remaining()) RaiseDamagedExpressionImage();
    std::string_view bytes(reinterpret_cast<const char*>(buffer_) + position_, count);
    position_ += static_cast<int32_t>(count);
    return bytes;
  }

  const uint8_t* buffer_;
  size_t size_;
  int32_t position_;
};

}  // namespace

int32_t TExpToken::StreamSizeOfCommonItems() const {
  int32_t text = static_cast<int32_t>(Text.size());
  int32_t name = static_cast<int32_t>(std::min(ColumnName.size(), kMaxColumnName));
  return text + name + std::max(DataSize, 0);
}

int32_t TExpToken::StreamSize() const { return kShortFormFixed + StreamSizeOfCommonItems(); }

int32_t TExpToken::StreamSizeWithArguments() const { return kArgumentFormFixed + StreamSizeOfCommonItems(); }

int32_t TExpToken::WriteCommonItems(ByteBuffer& buffer, int32_t position) {
  int32_t valueSize = std::max(DataSize, 0);
  StreamWritePos = position;
  position = WriteText(buffer, position, Text, Text.size());
  position = WriteNumber(buffer, position, Kind, 1);
  position = WriteNumber(buffer, position, Operator, 1);
  position = WriteNumber(buffer, position, OptimizeLevel, 1);
  position = WriteText(buffer, position, ColumnName, kMaxColumnName);
  position = WriteNumber(buffer, position, FieldNumber, 2);
  position = WriteNumber(buffer, position, static_cast<uint32_t>(valueSize), 4);
  position = WriteItem(buffer, position, Value.data(), Value.size(), valueSize);
  position = WriteNumber(buffer, position, IsNull, 1);
  position = WriteNumber(buffer, position, static_cast<uint32_t>(PrefixLength), 4);
  position = WriteNumber(buffer, position, CaseInsensitive, 1);
  position = WriteNumber(buffer, position, DataType, 1);
  position = WriteNumber(buffer, position, SubType, 1);
  position = WriteNumber(buffer, position, Scale, 1);
  position = WriteNumber(buffer, position, static_cast<uint32_t>(ChildOffset), 4);
  position = WriteNumber(buffer, position, static_cast<uint32_t>(RightOffset), 4);
  return position;
}

int32_t TExpToken::WriteToStream(ByteBuffer& buffer, int32_t position) {
  position = WriteCommonItems(buffer, position);
  return WriteNumber(buffer, position, static_cast<uint32_t>(ThirdOffset), 4);
}

int32_t TExpToken::WriteToStreamWithArguments(ByteBuffer& buffer, int32_t position) {
  position = WriteCommonItems(buffer, position);
  position = WriteNumber(buffer, position, static_cast<uint32_t>(ArgumentCount()), 4);
  return WriteNumber(buffer, position, static_cast<uint32_t>(ArgumentsOffset), 4);
}

namespace {

// The items both forms begin with, up to the right offset.
void ReadCommonItems(TExpToken& node, RecordReader& reader) {
  node.Text = reader.Bytes(SIZE_MAX);
  node.Kind = static_cast<uint8_t>(reader.Number(1));
  node.Operator = static_cast<uint8_t>(reader.Number(1));
  node.OptimizeLevel = static_cast<uint8_t>(reader.Number(1));
  node.ColumnName = reader.Bytes(kMaxColumnName);
  node.FieldNumber = static_cast<uint16_t>(reader.Number(2));
  uint32_t valueSize = reader.Number(4);
  std::string_view value = reader.Bytes(valueSize);
  if (value.size() != valueSize) RaiseDamagedExpressionImage();
  node.SetDataSize(static_cast<int32_t>(valueSize));
  std::copy(value.begin(), value.end(), node.Value.begin());
  node.IsNull = static_cast<uint8_t>(reader.Number(1));
  node.PrefixLength = static_cast<int32_t>(reader.Number(4));
  node.CaseInsensitive = static_cast<uint8_t>(reader.Number(1));
  node.DataType = static_cast<uint8_t>(reader.Number(1));
  node.SubType = static_cast<uint8_t>(reader.Number(1));
  node.Scale = static_cast<uint8_t>(reader.Number(1));
  node.ChildOffset = static_cast<int32_t>(reader.Number(4));
  node.RightOffset = static_cast<int32_t>(reader.Number(4));
}

}  // namespace

int32_t TExpToken::ReadFromStream(const uint8_t* buffer, size_t size, int32_t position) {
  RecordReader reader(buffer, size, position);
  StreamReadPos = position;
  ReadCommonItems(*this, reader);
  uint32_t argumentCount = reader.Number(4);
  ArgumentsOffset = static_cast<int32_t>(reader.Number(4));
  // Every argument is a record of at least the fixed size that must still follow.
  if (argumentCount > reader.Remaining() / kArgumentFormFixed) RaiseDamagedExpressionImage();
  Arguments.assign(argumentCount, nullptr);
  return reader.Position();
}

int32_t TExpToken::ReadFromShortStream(const uint8_t* buffer, size_t size, int32_t position) {
  RecordReader reader(buffer, size, position);
  StreamReadPos = position;
  ReadCommonItems(*this, reader);
  ThirdOffset = static_cast<int32_t>(reader.Number(4));
  return reader.Position();
}

}  // namespace korvel
