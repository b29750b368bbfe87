#pragma once
// Test helpers for frames written by hand: fields and messages put together byte by
// byte or written out in hex, and a request as it was sent checked against its frame
// in the plain (LAN) form. On the Internet transport the header must describe the sent
// bytes, the body must be a zlib stream of the best compression, and it must inflate
// to the plain body.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/EngineCompress.h"
#include "engine/storage/RemoteFrame.h"

namespace korvel::test {

// A u32 as it travels: four bytes, least significant first.
inline std::vector<uint8_t> GoldenU32(uint32_t value) {
  return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16),
          static_cast<uint8_t>(value >> 24)};
}

// Appends a field as it travels: u32 length, then the bytes.
inline void AppendGoldenField(std::vector<uint8_t>& to, const std::vector<uint8_t>& bytes) {
  const uint32_t length = static_cast<uint32_t>(bytes.size());
  for (int i = 0; i < 4; ++i) to.push_back(static_cast<uint8_t>(length >> (8 * i)));
  to.insert(to.end(), bytes.begin(), bytes.end());
}

// A plain message: total, code and body length, then the fields.
inline std::vector<uint8_t> GoldenMessage(uint16_t code, const std::vector<std::vector<uint8_t>>& fields) {
  std::vector<uint8_t> body;
  for (const std::vector<uint8_t>& field : fields) AppendGoldenField(body, field);
  const uint32_t total = static_cast<uint32_t>(kFrameHeaderSize + body.size());
  const uint32_t length = static_cast<uint32_t>(body.size());
  const uint8_t header[kFrameHeaderSize] = {
      static_cast<uint8_t>(total),        static_cast<uint8_t>(total >> 8),  static_cast<uint8_t>(total >> 16),
      static_cast<uint8_t>(total >> 24),  static_cast<uint8_t>(code),        static_cast<uint8_t>(code >> 8),
      static_cast<uint8_t>(length),       static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length >> 16),
      static_cast<uint8_t>(length >> 24)};
  std::vector<uint8_t> message(total);
  std::copy(std::begin(header), std::end(header), message.begin());
  std::copy(body.begin(), body.end(), message.begin() + kFrameHeaderSize);
  return message;
}

// Bytes written out in hex, one field or a few to a line: on each line the hex digits
// before "--" count (blanks between them do not), the rest is a comment. "{name}"
// stands for the bytes given under that name (a descriptor image, a record).
inline std::vector<uint8_t> GoldenHex(std::string_view text,
                                      const std::map<std::string, std::vector<uint8_t>>& parts = {}) {
  std::vector<uint8_t> bytes;
  int pending = -1;
  bool comment = false;
  for (size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    if (c == '\n') {
      comment = false;
      continue;
    }
    if (comment || c == ' ' || c == '\t') continue;
    if (c == '-' && at + 1 < text.size() && text[at + 1] == '-') {
      comment = true;
      continue;
    }
    if (c == '{') {
      const size_t close = text.find('}', at);
      const auto part = parts.find(std::string(text.substr(at + 1, close - at - 1)));
      if (close == std::string_view::npos || part == parts.end()) throw std::invalid_argument("unknown part");
      bytes.insert(bytes.end(), part->second.begin(), part->second.end());
      at = close;
      continue;
    }
    const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (digit < 0) throw std::invalid_argument(std::string("not a hex digit: ") + c);
    if (pending < 0) {
      pending = digit;
    } else {
      bytes.push_back(static_cast<uint8_t>(pending * 16 + digit));
      pending = -1;
    }
  }
  if (pending >= 0) throw std::invalid_argument("odd number of hex digits");
  return bytes;
}

// The bytes as one hex string: a failed comparison shows two lines that differ where
// the bytes do.
inline std::string GoldenHexOf(const std::vector<uint8_t>& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  for (uint8_t byte : bytes) {
    text.push_back(digits[byte >> 4]);
    text.push_back(digits[byte & 15]);
  }
  return text;
}

// A zlib stream of the best compression (level 9) starts with these two bytes.
constexpr uint8_t kZlibMethod = 0x78;
constexpr uint8_t kZlibBestCompressionFlags = 0xDA;

inline void ExpectGoldenFrame(const std::vector<uint8_t>& sent, const std::vector<uint8_t>& plain, bool lan) {
  ASSERT_GE(sent.size(), kFrameHeaderSize);
  ASSERT_GE(plain.size(), kFrameHeaderSize);
  if (lan) {
    EXPECT_EQ(GoldenHexOf(sent), GoldenHexOf(plain));
    return;
  }
  // Total and body length describe the compressed body; the code is the plain one.
  const uint32_t total = static_cast<uint32_t>(sent.size());
  const uint32_t length = total - static_cast<uint32_t>(kFrameHeaderSize);
  const std::vector<uint8_t> header = {static_cast<uint8_t>(total),       static_cast<uint8_t>(total >> 8),
                                       static_cast<uint8_t>(total >> 16), static_cast<uint8_t>(total >> 24),
                                       plain[4],                          plain[5],
                                       static_cast<uint8_t>(length),      static_cast<uint8_t>(length >> 8),
                                       static_cast<uint8_t>(length >> 16), static_cast<uint8_t>(length >> 24)};
  EXPECT_EQ(GoldenHexOf(std::vector<uint8_t>(sent.begin(), sent.begin() + kFrameHeaderSize)), GoldenHexOf(header));
  ASSERT_GE(sent.size(), kFrameHeaderSize + 2);
  EXPECT_EQ(sent[kFrameHeaderSize], kZlibMethod);
  EXPECT_EQ(sent[kFrameHeaderSize + 1], kZlibBestCompressionFlags);
  const ByteBuffer body = DecompressBuffer(sent.data() + kFrameHeaderSize, length);
  EXPECT_EQ(GoldenHexOf(std::vector<uint8_t>(body.begin(), body.end())),
            GoldenHexOf(std::vector<uint8_t>(plain.begin() + kFrameHeaderSize, plain.end())));
}

}  // namespace korvel::test
