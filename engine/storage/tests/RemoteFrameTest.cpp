/*
 * Checks the framing of remote messages by building frames, copying their bytes and decoding the
 * copies as a receiver would. A message is a 10-byte little-endian header (total, code, body
 * length) and a body of fields, each a 32-bit length word with its bytes. A sender goes through
 * Begin, the writes and Finish; a receiver through Reserve, Decode and reads in the order of
 * writing. A bad header makes Decode return false, while a bad compressed body or a misfit field
 * raises KORVEL_UNCOMPRESS.
 */
#include "engine/storage/RemoteFrame.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/base/EngineCompress.h"
#include "engine/base/EngineErrors.h"
#include "engine/storage/tests/RaisedCode.h"

using namespace korvel;
using korvel::testing::RaisedCode;

namespace {

std::vector<uint8_t> Bytes(const TRemoteFrame& frame) {
  return std::vector<uint8_t>(frame.Data(), frame.Data() + frame.Total());
}

// A received copy of the message: what arrives at the other end.
TRemoteFrame Received(const std::vector<uint8_t>& message) {
  TRemoteFrame frame;
  std::memcpy(frame.Reserve(message.size()), message.data(), message.size());
  return frame;
}

void BuildSample(TRemoteFrame& frame, bool compress) {
  frame.Begin(5);
  frame.WriteText("Database");
  frame.WriteNumber<int64_t>(-2);
  frame.WriteField(std::string(100000, 'x').data(), 100000);
  frame.Finish(compress);
}

}  // namespace

TEST(RemoteFrame, GoldenRequestsByteForByte) {
  TRemoteFrame frame;
  frame.Begin(9);
  frame.Finish(false);
  EXPECT_EQ(Bytes(frame), (std::vector<uint8_t>{10, 0, 0, 0, 9, 0, 0, 0, 0, 0}));

  // Begin on a used frame starts over, so nothing of the first request may show. The body is 8 + 6
  // + 5 + 4 = 23 bytes, the total 33.
  frame.Begin(46);
  frame.WriteNumber<uint32_t>(0x01020304);
  frame.WriteText("Ab");
  frame.WriteNumber<uint8_t>(1);
  frame.WriteText("");
  frame.Finish(false);
  EXPECT_EQ(Bytes(frame), (std::vector<uint8_t>{33, 0, 0, 0, 46, 0, 23, 0, 0, 0,  // header
                                                 4, 0, 0, 0, 4, 3, 2, 1,          // u32
                                                 2, 0, 0, 0, 'A', 'b',            // text
                                                 1, 0, 0, 0, 1,                   // byte
                                                 0, 0, 0, 0}));                   // empty text
}

TEST(RemoteFrame, HeaderChecks) {
  struct Case {
    uint32_t total, bodyLength;
    bool valid;
  } cases[] = {
      {10, 0, true},
      {9, 0, false},
      {0, 0, false},
      {0xFFFFFFF0u, 0xFFFFFFE6u, false},
      {20, 9, false},
      {20, 11, false},
      {20, 10, true},
      {kMaxFrameTotal, kMaxFrameTotal - 10, true},
      {kMaxFrameTotal + 1, kMaxFrameTotal - 9, false},
  };
  // The row with total 0xFFFFFFF0 agrees with its body length and fails for its size alone, as
  // does kMaxFrameTotal + 1. The code 0x1234 has two different bytes, so swapped ones would show.
  for (const Case& c : cases) {
    uint8_t bytes[10];
    WriteFrameHeader(bytes, TFrameHeader{c.total, 0x1234, c.bodyLength});
    TFrameHeader read = ReadFrameHeader(bytes);
    EXPECT_EQ(read.total, c.total);
    EXPECT_EQ(read.code, 0x1234);
    EXPECT_EQ(read.bodyLength, c.bodyLength);
    EXPECT_EQ(FrameHeaderValid(read), c.valid) << c.total << " " << c.bodyLength;
  }
}

TEST(RemoteFrame, RoundTripWithAndWithoutCompression) {
  for (bool compress : {false, true}) {
    TRemoteFrame request;
    BuildSample(request, compress);
    const std::vector<uint8_t> message = Bytes(request);
    TFrameHeader header = ReadFrameHeader(message.data());
    EXPECT_TRUE(FrameHeaderValid(header));
    EXPECT_EQ(header.total, message.size());
    if (compress) {
      // Level 9, one zlib stream over the field sequence.
      TRemoteFrame plain;
      BuildSample(plain, false);
      ByteBuffer packed = CompressBuffer(plain.Data() + 10, plain.Total() - 10);
      EXPECT_EQ(std::vector<uint8_t>(message.begin() + 10, message.end()), packed);
    } else {
      // A field costs its length word too: 4 + 8 for the text, 4 + 8 for the number, 4 + 100000
      // for the block.
      EXPECT_EQ(header.bodyLength, 12u + 12u + 100004u);
    }
    TRemoteFrame reply = Received(message);
    // The header has no mark for compression, so the receiver has to be told.
    ASSERT_TRUE(reply.Decode(compress));
    EXPECT_EQ(reply.Code(), 5);
    EXPECT_EQ(reply.ReadText(), "Database");
    EXPECT_EQ(reply.ReadNumber<int64_t>(), -2);
    EXPECT_EQ(reply.ReadBytes().size(), 100000u);
    EXPECT_EQ(reply.Remaining(), 0u);
  }
}

TEST(RemoteFrame, ReceivedFramesThatBreakTheLayoutAreRefused) {
  TRemoteFrame request;
  request.Begin(1);
  request.WriteText("user");
  request.Finish(false);
  std::vector<uint8_t> message = Bytes(request);

  std::vector<uint8_t> offByOne = message;
  // Byte 6 is the low byte of the body length: 8 becomes 9, while the total of 18 still calls for
  // 8.
  offByOne[6] += 1;
  TRemoteFrame wrongBody = Received(offByOne);
  EXPECT_FALSE(wrongBody.Decode(false));

  // A total that claims more than has arrived.
  std::vector<uint8_t> claimsMore = message;
  claimsMore[0] = 200;
  claimsMore[6] = 190;
  TRemoteFrame cut;
  std::memcpy(cut.Reserve(message.size()), claimsMore.data(), claimsMore.size());
  EXPECT_EQ(cut.Capacity(), kFrameBufferBlock);  // grown in blocks, never to a claimed size
  // Total 0x8010 and body 0x8006 differ by the header's 10, so the header agrees with itself; the
  // claim of 32784 bytes fails against the 18 received.
  claimsMore[0] = 0x10;
  claimsMore[1] = 0x80;
  claimsMore[6] = 0x06;
  claimsMore[7] = 0x80;
  TRemoteFrame huge = Received(claimsMore);
  EXPECT_FALSE(huge.Decode(false));
}

TEST(RemoteFrame, CompressedBodiesThatCannotBeInflatedRaise15002) {
  TRemoteFrame request;
  request.Begin(3);
  request.WriteField(std::string(5000, '\0').data(), 5000);
  request.Finish(true);
  std::vector<uint8_t> message = Bytes(request);

  TRemoteFrame oversized = Received(message);
  // The field inflates to 4 + 5000 = 5004 bytes. A limit of 4000 raises, and 5004 is still
  // accepted below, so the limit is inclusive.
  EXPECT_EQ(RaisedCode([&] { oversized.Decode(true, 4000); }), KORVEL_UNCOMPRESS);
  TRemoteFrame exact = Received(message);
  EXPECT_EQ(RaisedCode([&] { exact.Decode(true, 5004); }), 0);

  std::vector<uint8_t> damaged = message;
  // Offsets 10 and 11 hold the zlib header; the damage starts behind it and leaves the frame
  // header valid.
  damaged[12] ^= 0xFF;
  damaged[13] ^= 0xFF;
  TRemoteFrame bad = Received(damaged);
  EXPECT_EQ(RaisedCode([&] { bad.Decode(true); }), KORVEL_UNCOMPRESS);
}

TEST(RemoteFrame, FieldsMustFitTheirReaders) {
  TRemoteFrame request;
  request.Begin(0);
  request.WriteNumber<uint16_t>(7);        // read as u32: too short
  request.WriteText(std::string(256, 'a')); // read as a short string: too long
  request.WriteText("");                    // an empty text is a field
  request.Finish(false);
  std::vector<uint8_t> message = Bytes(request);

  TRemoteFrame reply = Received(message);
  ASSERT_TRUE(reply.Decode(false));
  // A number of the wrong width leaves the field unread, so the next read still gets 7. A text
  // that is too long is passed over: the read after it finds the empty text.
  EXPECT_EQ(RaisedCode([&] { reply.ReadNumber<uint32_t>(); }), KORVEL_UNCOMPRESS);
  EXPECT_EQ(reply.ReadNumber<uint16_t>(), 7);
  EXPECT_EQ(RaisedCode([&] { reply.ReadText(); }), KORVEL_UNCOMPRESS);
  EXPECT_EQ(reply.ReadText(), "");
  EXPECT_EQ(RaisedCode([&] { reply.ReadText(); }), KORVEL_UNCOMPRESS);  // nothing left

  // A length word that runs past the message.
  std::vector<uint8_t> pastEnd = message;
  // The first length word, at offsets 10 to 13, goes from 2 to 0x00FF0002. Decode lets this pass;
  // the read of the field has to notice.
  pastEnd[12] = 0xFF;
  TRemoteFrame broken = Received(pastEnd);
  ASSERT_TRUE(broken.Decode(false));
  EXPECT_EQ(RaisedCode([&] { broken.ReadBytes(); }), KORVEL_UNCOMPRESS);
}
