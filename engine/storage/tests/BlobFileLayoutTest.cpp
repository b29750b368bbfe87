/*
 * Pins the stored bytes of the blob file header, block headers and blob fields, and where blocks
 * start. Values are encoded and compared with literal little-endian bytes, then block headers and
 * blob fields are decoded from those bytes. The literals catch a layout change made alike in
 * encoder and decoder, which a round trip would pass.
 */
#include "engine/storage/BlobFileLayout.h"

#include <gtest/gtest.h>

#include <vector>

using namespace korvel;

TEST(BlobFileLayout, NewHeaderBytes) {
  TBlobHeader header = TBlobHeader::NewFile();
  std::vector<uint8_t> expected(512, 0);
  expected[8] = 5;   // version
  expected[13] = 1;  // block counter 1
  expected[17] = 1;  // header changed
  EXPECT_EQ(std::vector<uint8_t>(header.bytes().begin(), header.bytes().end()), expected);
}

TEST(BlobFileLayout, HeaderFieldsAtTheirOffsets) {
  TBlobHeader header;
  header.SetChangeCounter(-2);
  header.SetFreeBlockHead(0x01020304);
  header.SetBlockCounter(0x0A0B0C0D);
  const auto& b = header.bytes();
  // Byte 8, the version, stays 0 here because only NewFile fills it in.
  EXPECT_EQ(std::vector<uint8_t>(b.begin(), b.begin() + 18),
            (std::vector<uint8_t>{0xFE, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0x04, 0x03, 0x02, 0x01, 0x0D, 0x0C, 0x0B,
                                  0x0A, 0}));
  EXPECT_EQ(TBlobHeader::ChangeCounterOf(b.data()), -2);
}

TEST(BlobFileLayout, BlockHeaderRoundTripsThroughGoldenBytes) {
  // 494 is what a 512-byte block holds after its 18-byte header; it takes two bytes, so the
  // identifier starts at offset 10, unaligned.
  TBlockHeader header{7, 9, 494, 0x11223344, 1000};
  uint8_t bytes[18];
  header.Encode(bytes);
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 18),
            (std::vector<uint8_t>{7, 0, 0, 0, 9, 0, 0, 0, 0xEE, 0x01, 0x44, 0x33, 0x22, 0x11, 0xE8, 0x03, 0, 0}));
  TBlockHeader back = TBlockHeader::Decode(bytes);
  EXPECT_EQ(back.prior, 7);
  EXPECT_EQ(back.next, 9);
  EXPECT_EQ(back.usedBytes, 494);
  EXPECT_EQ(back.identifier, 0x11223344);
  EXPECT_EQ(back.totalSize, 1000);
}

TEST(BlobFileLayout, BlockOffsets) {
  EXPECT_EQ(BlobBlockOffset(1, 512), 512);
  EXPECT_EQ(BlobBlockOffset(3, 512), 512 + 2 * 512);
  // This offset is 4,000,000,000, past the signed 32-bit range, so the product must be computed in
  // 64 bits.
  EXPECT_EQ(BlobBlockOffset(7812500, 512), 512 + int64_t{7812499} * 512);
}

TEST(BlobFileLayout, BlobFieldHoldsChainOrOpenBlobHandle) {
  uint8_t field[9];
  TBlobFieldValue stored{true, 42, 77};
  stored.Encode(field);
  EXPECT_EQ(std::vector<uint8_t>(field, field + 9), (std::vector<uint8_t>{1, 42, 0, 0, 0, 77, 0, 0, 0}));
  TBlobFieldValue chain = TBlobFieldValue::Decode(field);
  EXPECT_FALSE(chain.IsOpenBlob());
  EXPECT_EQ(chain.FirstBlock(), 42);

  // Handle 3 is stored as -3: the sign tells an open blob from a chain's first block.
  TBlobFieldValue open{true, OpenBlobReference(3), 77};
  open.Encode(field);
  EXPECT_EQ(std::vector<uint8_t>(field, field + 5), (std::vector<uint8_t>{1, 0xFD, 0xFF, 0xFF, 0xFF}));
  TBlobFieldValue back = TBlobFieldValue::Decode(field);
  EXPECT_TRUE(back.IsOpenBlob());
  EXPECT_EQ(back.OpenBlobHandle(), 3);
  EXPECT_EQ(back.FirstBlock(), 0);
  EXPECT_EQ(back.identifier, 77);
}
