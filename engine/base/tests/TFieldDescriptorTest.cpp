/*
 * Checks the fixed-size byte image of a field descriptor in both directions: saving puts the
 * values at set offsets, loading reads them back. Texts are stored as a length byte, the
 * characters and a zero, in slots of fixed width, so a longer text is cut to its slot. A
 * descriptor that has been through the image once must survive a second pass unchanged.
 */
#include "engine/base/TFieldDescriptor.h"

#include <gtest/gtest.h>

#include <vector>

using namespace korvel;

namespace {
// The two bytes of a number differ, so a swapped byte order shows: 0x0102 must be stored as 0x02,
// 0x01.
TFieldDescriptor EveryFieldSet() {
  TFieldDescriptor d;
  d.FieldNo = 0x0102;
  d.Name = "NAME";
  d.Description = "desc";
  d.FieldType = 8;
  d.SubType = 21;
  d.Size = 0x11;
  d.Scale = 2;
  d.PhysicalSize = 34;
  d.PhysicalScale = 2;
  d.Offset = 0x0A0B;
  d.Required = 1;
  d.CharCase = 2;
  d.MinValue = "-1";
  d.MaxValue = "99";
  d.DefaultValue = "7";
  d.Computed = 1;
  d.ExpressionHandle = 0x04030201;
  d.Hidden = 1;
  d.Descending = 1;
  d.OriginName = "T.NAME";
  d.OriginFieldNo = 0x0304;
  d.ListPosition = 0x0506;
  d.OriginDatabase = "DB";
  return d;
}

struct Expected {
  int offset;
  std::vector<uint8_t> bytes;
};
}  // namespace

TEST(TFieldDescriptor, ImageHoldsEveryFieldAtItsOffset) {
  uint8_t image[kFieldDescriptorSize];
  // Filled with a non-zero value first, so the zeros expected from 460 to 767 must have been
  // written by SaveToImage.
  std::fill(std::begin(image), std::end(image), 0xEE);
  EveryFieldSet().SaveToImage(image);
  const Expected expected[] = {
      {0, {0x02, 0x01}},
      {2, {4, 'N', 'A', 'M', 'E', 0}},
      {33, {4, 'd', 'e', 's', 'c', 0}},
      {84, {8, 21, 0x11, 2, 34, 2}},
      {90, {0x0B, 0x0A}},
      {92, {1, 2}},
      {94, {2, '-', '1', 0}},
      {145, {2, '9', '9', 0}},
      {196, {1, '7', 0}},
      {247, {1, 0x01, 0x02, 0x03, 0x04, 1, 1}},
      {254, {6, 'T', '.', 'N', 'A', 'M', 'E', 0}},
      {355, {0x04, 0x03, 0x06, 0x05}},
      {359, {2, 'D', 'B', 0}},
      {460, std::vector<uint8_t>(308, 0)},
  };
  for (const auto& e : expected)
    for (size_t i = 0; i < e.bytes.size(); ++i)
      EXPECT_EQ(image[e.offset + i], e.bytes[i]) << "offset " << e.offset + i;
}

TEST(TFieldDescriptor, ImageRoundTripsAndCutsLongTexts) {
  TFieldDescriptor d = EveryFieldSet();
  d.Name = std::string(40, 'X');
  d.DefaultValue = std::string(60, 'Y');
  uint8_t image[kFieldDescriptorSize];
  d.SaveToImage(image);
  EXPECT_EQ(image[2], 30);
  EXPECT_EQ(image[196], 50);
  TFieldDescriptor back = TFieldDescriptor::LoadFromImage(image);
  EXPECT_EQ(back.Name, std::string(30, 'X'));
  EXPECT_EQ(back.DefaultValue, std::string(50, 'Y'));
  EXPECT_EQ(back.ExpressionHandle, d.ExpressionHandle);
  EXPECT_EQ(back.OriginDatabase, d.OriginDatabase);
  uint8_t again[kFieldDescriptorSize];
  back.SaveToImage(again);
  EXPECT_EQ(0, memcmp(image, again, kFieldDescriptorSize));
}

TEST(TFieldDescriptor, LengthByteBeyondItsSlotIsCut) {
  uint8_t image[kFieldDescriptorSize] = {};
  image[2] = 200;  // name slot holds at most 30 characters
  for (int i = 3; i < 33; ++i) image[i] = 'A';
  // Taking the 200 at its word would run 170 characters into the fields behind the name.
  EXPECT_EQ(TFieldDescriptor::LoadFromImage(image).Name, std::string(30, 'A'));
}
