/*
 * Builds and parses length-prefixed messages in one reusable byte buffer. A sender calls Begin,
 * appends fields and ends with Finish, which fills in the header space that Begin left free. A
 * receiver fills the memory from Reserve, and Decode must return true before fields are read in
 * order. Separate write and read positions move through the buffer, and end_ bounds the reads.
 */
#include "engine/storage/RemoteFrame.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "engine/base/EngineCompress.h"
#include "engine/base/EngineErrors.h"

namespace korvel {
namespace {

// The volatile pointer keeps the compiler from dropping these stores when the memory is released
// straight afterwards.
void WipeBytes(uint8_t* data, size_t length) {
  volatile uint8_t* bytes = data;
  for (size_t i = 0; i < length; ++i) bytes[i] = 0;
}

[[noreturn]] void RaiseShortReply() { RaiseErrorWithContext(KORVEL_UNCOMPRESS, ErrorContext{}); }

}  // namespace

void WriteFrameHeader(uint8_t* at, const TFrameHeader& header) {
  // Low byte first: code 15002 (0x3A9A) is stored as 9A 3A.
  PutU32(at, header.total);
  at[4] = static_cast<uint8_t>(header.code);
  at[5] = static_cast<uint8_t>(header.code >> 8);
  PutU32(at + 6, header.bodyLength);
}

TFrameHeader ReadFrameHeader(const uint8_t* at) {
  TFrameHeader header;
  header.total = GetU32(at);
  header.code = static_cast<uint16_t>(at[4] | at[5] << 8);
  header.bodyLength = GetU32(at + 6);
  return header;
}

uint32_t ReadFrameTotal(const uint8_t* at) { return GetU32(at); }

bool FrameHeaderValid(const TFrameHeader& header) {
  // The lower bound is tested first, so the subtraction cannot wrap below zero.
  return header.total >= kFrameHeaderSize && header.total <= kMaxFrameTotal &&
         header.bodyLength == header.total - kFrameHeaderSize;
}

void TRemoteFrame::Grow(size_t size) { ResizeBuffer(static_cast<int64_t>(size), kFrameBufferBlock, buffer_); }

void TRemoteFrame::Begin(uint16_t code) {
  header_ = TFrameHeader{0, code, 0};
  writePosition_ = kFrameHeaderSize;
  Grow(kFrameHeaderSize);
}

void TRemoteFrame::WriteField(const void* data, size_t length) {
  Grow(writePosition_ + 4 + length);
  PutU32(buffer_.data() + writePosition_, static_cast<uint32_t>(length));
  if (length > 0) std::memcpy(buffer_.data() + writePosition_ + 4, data, length);
  writePosition_ += 4 + length;
}

void TRemoteFrame::Finish(bool compress) {
  // A single four-byte number gives 4 + 4 = 8 body bytes, hence a total of 18 when not compressed.
  size_t bodyLength = writePosition_ - kFrameHeaderSize;
  if (compress) {
    ByteBuffer packed = CompressBuffer(buffer_.data() + kFrameHeaderSize, bodyLength);
    Grow(kFrameHeaderSize + packed.size());
    std::copy(packed.begin(), packed.end(), buffer_.begin() + kFrameHeaderSize);
    bodyLength = packed.size();
    // The packed copy may carry a password: it goes the way the buffer's bytes go.
    WipeBytes(packed.data(), packed.size());
  }
  header_.bodyLength = static_cast<uint32_t>(bodyLength);
  header_.total = static_cast<uint32_t>(kFrameHeaderSize + bodyLength);
  WriteFrameHeader(buffer_.data(), header_);
  end_ = header_.total;
}

namespace {

std::atomic<size_t> g_inflatedBodyBound{kMaxInflatedBody};

}  // namespace

size_t InflatedBodyBound() { return g_inflatedBodyBound; }

void SetInflatedBodyBound(size_t bytes) { g_inflatedBodyBound = bytes; }

uint8_t* TRemoteFrame::Reserve(size_t total) {
  Grow(total);
  return buffer_.data();
}

bool TRemoteFrame::Decode(bool inflate, size_t maxInflated) {
  if (buffer_.size() < kFrameHeaderSize) return false;
  TFrameHeader header = ReadFrameHeader(buffer_.data());
  if (!FrameHeaderValid(header) || header.total > buffer_.size()) return false;
  // Stored only after the checks, so a false return leaves the header and positions as they were.
  header_ = header;
  readPosition_ = kFrameHeaderSize;
  end_ = header.total;
  if (inflate && header.bodyLength > 0) {
    ByteBuffer body = DecompressBuffer(buffer_.data() + kFrameHeaderSize, header.bodyLength, maxInflated);
    Grow(kFrameHeaderSize + body.size());
    std::copy(body.begin(), body.end(), buffer_.begin() + kFrameHeaderSize);
    // The header keeps the compressed lengths, so the end of the readable fields must come from
    // the inflated size.
    end_ = kFrameHeaderSize + body.size();
  }
  return true;
}

size_t TRemoteFrame::NextFieldLength() {
  // This test must come first: with fewer than 4 bytes left, the subtraction below would wrap.
  // With 10 left, a length of up to 6 passes. The position stays put; the callers advance it.
  if (Remaining() < 4) RaiseShortReply();
  size_t length = GetU32(buffer_.data() + readPosition_);
  if (length > Remaining() - 4) RaiseShortReply();
  return length;
}

void TRemoteFrame::ReadFixed(void* to, size_t width) {
  if (NextFieldLength() != width) RaiseShortReply();
  if (width > 0) std::memcpy(to, buffer_.data() + readPosition_ + 4, width);
  readPosition_ += 4 + width;
}

std::string TRemoteFrame::ReadText(size_t maxLength) {
  std::string_view bytes = ReadBytes();
  if (bytes.size() > maxLength) RaiseShortReply();
  return std::string(bytes);
}

// The view points into the buffer, so it must not be used after Free or anything that regrows the
// buffer.
std::string_view TRemoteFrame::ReadBytes() {
  size_t length = NextFieldLength();
  std::string_view bytes(reinterpret_cast<const char*>(buffer_.data()) + readPosition_ + 4, length);
  readPosition_ += 4 + length;
  return bytes;
}

// Covers the whole buffer rather than stopping at end_, since a longer uncompressed body can leave
// bytes beyond a packed one.
void TRemoteFrame::Wipe() { WipeBytes(buffer_.data(), buffer_.size()); }

void TRemoteFrame::Free() {
  Wipe();
  // Swapping with an empty temporary gives up the storage, so the wipe has to come before it.
  ByteBuffer().swap(buffer_);
  header_ = TFrameHeader{};
  writePosition_ = readPosition_ = end_ = kFrameHeaderSize;
}

}  // namespace korvel
