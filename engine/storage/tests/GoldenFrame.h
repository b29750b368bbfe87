#pragma once
// Test helper: a request as it was sent, checked against its frame written by hand in
// its plain (LAN) form. On the Internet transport the header must describe the sent
// bytes and the body must inflate to the plain body.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/base/EngineCompress.h"
#include "engine/storage/RemoteFrame.h"

namespace korvel::test {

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
