#pragma once
// Test helpers for frames written by hand: fields and messages put together byte by
// byte, and a request as it was sent checked against its frame in the plain (LAN) form.
// On the Internet transport the header must describe the sent bytes and the body must
// inflate to the plain body.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/base/EngineCompress.h"
#include "engine/storage/RemoteFrame.h"

namespace korvel::test {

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
  std::vector<uint8_t> message = {static_cast<uint8_t>(total),       static_cast<uint8_t>(total >> 8),
                                  static_cast<uint8_t>(total >> 16), static_cast<uint8_t>(total >> 24),
                                  static_cast<uint8_t>(code),        static_cast<uint8_t>(code >> 8),
                                  static_cast<uint8_t>(length),      static_cast<uint8_t>(length >> 8),
                                  static_cast<uint8_t>(length >> 16), static_cast<uint8_t>(length >> 24)};
  message.insert(message.end(), body.begin(), body.end());
  return message;
}

inline void ExpectGoldenFrame(const std::vector<uint8_t>& sent, const std::vector<uint8_t>& plain, bool lan) {
  ASSERT_GE(sent.size(), kFrameHeaderSize);
  ASSERT_GE(plain.size(), kFrameHeaderSize);
  if (lan) {
    EXPECT_EQ(sent, plain);
    return;
  }
  const TFrameHeader header = ReadFrameHeader(sent.data());
  EXPECT_EQ(header.code, ReadFrameHeader(plain.data()).code);
  EXPECT_EQ(header.total, sent.size());
  EXPECT_EQ(header.bodyLength, sent.size() - kFrameHeaderSize);
  const ByteBuffer body = DecompressBuffer(sent.data() + kFrameHeaderSize, header.bodyLength);
  EXPECT_EQ(body, std::vector<uint8_t>(plain.begin() + kFrameHeaderSize, plain.end()));
}

}  // namespace korvel::test
