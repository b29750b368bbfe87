#pragma once
// RemoteFrame: one message between a remote session and the engine server, as built
// for sending or as received.
//
// Byte layout of every message, request and reply alike (integers little-endian):
//
//   offset  width  field
//   0       u32    total length of the message, these 10 header bytes included
//   4       u16    request code (request), or result code (reply: 0 success, else an
//                  engine error code)
//   6       u32    body length in bytes as sent
//   10      ...    body: a sequence of fields, each a u32 length and that many bytes
//
// A number travels as its 1, 2, 4 or 8 little-endian bytes, a text as its bytes
// without length byte or terminator. A compressed body ("Internet" transport) is the
// whole field sequence as one zlib stream; the header's lengths then describe the
// compressed form.
//
// Received messages are checked before anything is sized from them: the total lies
// between 10 bytes and 1 GiB and the body length is exactly total - 10; an inflated
// body is at most 1 GiB; every field read lies within the body and has the width its
// reader asks for.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/base/ByteImage.h"
#include "engine/base/ResizeBuffer.h"

namespace korvel {

constexpr size_t kFrameHeaderSize = 10;
constexpr uint32_t kMaxFrameTotal = 1u << 30;
constexpr size_t kMaxInflatedBody = size_t{1} << 30;
// Buffers grow in steps of this size.
constexpr size_t kFrameBufferBlock = 32768;
// Sockets carry a message in pieces of at most this size.
constexpr size_t kFramePieceSize = 65536;

// The bound that Decode puts on an inflated body unless told another: kMaxInflatedBody.
// Only tests lower it, to show the bound end to end without inflating a gigabyte.
size_t InflatedBodyBound();
void SetInflatedBodyBound(size_t bytes);

struct TFrameHeader {
  uint32_t total = 0;
  uint16_t code = 0;
  uint32_t bodyLength = 0;
};

void WriteFrameHeader(uint8_t* at, const TFrameHeader& header);
TFrameHeader ReadFrameHeader(const uint8_t* at);
// The total length alone, from the first four bytes of a message.
uint32_t ReadFrameTotal(const uint8_t* at);
// 10 <= total <= 1 GiB and body length = total - 10.
bool FrameHeaderValid(const TFrameHeader& header);

class TRemoteFrame {
 public:
  // --- Building ---
  // Starts a message with that code and no fields.
  void Begin(uint16_t code);
  void WriteField(const void* data, size_t length);
  void WriteText(std::string_view text) { WriteField(text.data(), text.size()); }
  template <typename Number>
  void WriteNumber(Number value);
  // Compresses the body when asked, then writes the header at the start.
  void Finish(bool compress);

  // --- Receiving ---
  // Room for a message of `total` bytes (growing as they arrive) at the buffer's start.
  uint8_t* Reserve(size_t total);
  // Takes the header of a complete received message, inflates its body when asked and
  // starts reading at the first field. False (nothing taken) for a header that breaks
  // the layout; a bad compressed body, or one that inflates past `maxInflated` bytes,
  // raises 15002.
  bool Decode(bool inflate, size_t maxInflated = InflatedBodyBound());

  // --- Reading fields ---
  // The next field, which must be exactly `width` bytes; else 15002.
  void ReadFixed(void* to, size_t width);
  template <typename Number>
  Number ReadNumber();
  // The next field as text of at most `maxLength` bytes; else 15002.
  std::string ReadText(size_t maxLength = kMaxShortString);
  // The next field of any length within the message, as a view into the buffer.
  std::string_view ReadBytes();
  void SkipField() { ReadBytes(); }
  // Reading starts again at the first field.
  void Rewind() { readPosition_ = kFrameHeaderSize; }
  // Bytes of fields not read yet.
  size_t Remaining() const { return end_ - readPosition_; }

  // --- The message as a whole ---
  uint16_t Code() const { return header_.code; }
  uint32_t Total() const { return header_.total; }
  const TFrameHeader& Header() const { return header_; }
  const uint8_t* Data() const { return buffer_.data(); }
  size_t Capacity() const { return buffer_.size(); }
  // Overwrites every byte the buffer holds (a message that carried a password).
  void Wipe();
  void Free();

 private:
  void Grow(size_t size);
  // The length word of the next field, checked against what is left.
  size_t NextFieldLength();

  ByteBuffer buffer_;
  TFrameHeader header_;
  size_t writePosition_ = kFrameHeaderSize;
  size_t readPosition_ = kFrameHeaderSize;
  size_t end_ = kFrameHeaderSize;
};

template <typename Number>
void TRemoteFrame::WriteNumber(Number value) {
  uint8_t bytes[sizeof(Number)];
  for (size_t i = 0; i < sizeof(Number); ++i) {
    bytes[i] = static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * i));
  }
  WriteField(bytes, sizeof bytes);
}

template <typename Number>
Number TRemoteFrame::ReadNumber() {
  uint8_t bytes[sizeof(Number)];
  ReadFixed(bytes, sizeof bytes);
  uint64_t value = 0;
  for (size_t i = 0; i < sizeof(Number); ++i) value |= static_cast<uint64_t>(bytes[i]) << (8 * i);
  return static_cast<Number>(value);
}

}  // namespace korvel
