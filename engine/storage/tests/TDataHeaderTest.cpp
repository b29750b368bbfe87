/*
 * Pins the 127-byte image of TDataHeader: each field gets a value that is easy to recognise,
 * SaveToImage writes the image, and its bytes are compared with literal ones by offset. The image
 * is then loaded and saved again, and both images must be equal, so loading and saving have to
 * agree on the layout.
 */
#include "engine/storage/TDataHeader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace korvel;

TEST(TDataHeader, ImageHoldsEveryFieldAtItsOffset) {
  TDataHeader h;
  // Negative on purpose: as a little-endian 32-bit number it becomes FE FF FF FF.
  h.ChangeCounter = -2;
  h.BlobBlockSize = 0x0400;
  h.Version = 5;
  h.DeletedHead = 0x01020304;
  h.NextNewSlot = 0x0A0B0C0D;
  h.LastRecordId = 0x7FFFFFFF;
  h.RecordSize = 0x1234;
  h.FieldCount = 0x0400;
  h.BlobFieldCount = 0x80;
  h.LastWriteTime = 1.5;  // 3F F8 00 00 00 00 00 00
  h.Description = "abc";
  h.Encrypted = 1;
  h.Password = "pw";
  h.LanguageId = 0x0804;
  h.SortId = 0x0001;
  h.UserMajor = 3;
  h.UserMinor = 4;
  h.HeaderDirty = 1;
  h.LastBlobId = 0x11223344;
  h.EngineVersion = 32400;
  uint8_t image[kDataHeaderSize];
  // Filled with a nonzero value, so a byte that SaveToImage skips shows up where zero is expected.
  std::memset(image, 0xEE, sizeof image);
  h.SaveToImage(image);
  const std::vector<uint8_t> expected = {
      0xFE, 0xFF, 0xFF, 0xFF, 0x00, 0x04, 0x00, 0x00, 0x05, 0x04, 0x03, 0x02, 0x01,  // 0..12
      0x0D, 0x0C, 0x0B, 0x0A, 0xFF, 0xFF, 0xFF, 0x7F, 0x34, 0x12, 0x00, 0x04, 0x80, 0x00,  // 13..26
      0, 0, 0, 0, 0, 0, 0xF8, 0x3F,  // 27..34
      3, 'a', 'b', 'c'};
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(image[i], expected[i]) << "offset " << i;
  for (int i = 39; i < 86; ++i) EXPECT_EQ(image[i], 0) << "offset " << i;
  const std::vector<uint8_t> tail = {1, 2, 'p', 'w'};
  for (size_t i = 0; i < tail.size(); ++i) EXPECT_EQ(image[86 + i], tail[i]);
  for (int i = 91; i < 103; ++i) EXPECT_EQ(image[i], 0) << "offset " << i;
  // 32400 is 0x7E90, stored from offset 116 with the low byte first.
  const std::vector<uint8_t> rest = {0x04, 0x08, 0x01, 0x00, 3, 0, 4, 0, 1, 0x44, 0x33, 0x22, 0x11,
                                     0x90, 0x7E, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  for (size_t i = 0; i < rest.size(); ++i) EXPECT_EQ(image[103 + i], rest[i]) << "offset " << 103 + i;

  TDataHeader back = TDataHeader::LoadFromImage(image);
  uint8_t again[kDataHeaderSize];
  back.SaveToImage(again);
  EXPECT_EQ(0, std::memcmp(image, again, kDataHeaderSize));
  EXPECT_EQ(back.LastWriteTime, 1.5);
  EXPECT_EQ(back.Password, "pw");
  EXPECT_EQ(TDataHeader::ChangeCounterOf(image), h.ChangeCounter);
}
