// The parameter block of the remote statement requests, against bytes written by hand
// from its layout: count, descriptors, one field per value, a blob's bytes after its
// slot; and the values a block cannot be made from.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/EngineErrors.h"
#include "engine/base/FieldTypes.h"
#include "engine/sql/RemoteParamBlock.h"
#include "engine/storage/RemoteFrame.h"
#include "engine/storage/tests/GoldenFrame.h"
#include "engine/storage/tests/RaisedCode.h"

using namespace korvel;
using namespace korvel::test;
using korvel::testing::RaisedCode;

namespace {

using Bytes = std::vector<uint8_t>;

// The 768-byte descriptor image with the bytes a parameter sets: number at 0, name
// (length byte and characters) at 2, type 84, subtype 85, physical size 88, offset 90.
Bytes DescriptorImage(uint16_t number, const std::string& name, uint8_t type, uint8_t subType, uint8_t size,
                      uint16_t offset) {
  Bytes image(768, 0);
  image[0] = static_cast<uint8_t>(number);
  image[2] = static_cast<uint8_t>(name.size());
  std::copy(name.begin(), name.end(), image.begin() + 3);
  image[84] = type;
  image[85] = subType;
  image[88] = size;
  image[90] = static_cast<uint8_t>(offset);
  image[91] = static_cast<uint8_t>(offset >> 8);
  return image;
}

TFieldDescriptor Param(uint16_t number, const std::string& name, uint8_t type, uint8_t subType, uint8_t size,
                       uint16_t offset) {
  TFieldDescriptor descriptor;
  descriptor.FieldNo = number;
  descriptor.Name = name;
  descriptor.FieldType = type;
  descriptor.SubType = subType;
  descriptor.PhysicalSize = size;
  descriptor.Offset = offset;
  return descriptor;
}

// The body of the block as the frame holds it.
Bytes Written(uint16_t count, const std::vector<TFieldDescriptor>& descriptors, const Bytes& values,
              const std::vector<std::string>& blobs) {
  TRemoteFrame frame;
  frame.Begin(78);
  WriteRemoteParamBlock(frame, count, descriptors, values, blobs);
  frame.Finish(false);
  return Bytes(frame.Data() + kFrameHeaderSize, frame.Data() + frame.Total());
}

}  // namespace

TEST(RemoteParamBlock, MatchesItsLayoutByteForByte) {
  // An integer 42, a NULL text of 3 bytes, a memo "abc" (handle 1) and a NULL blob.
  const Bytes values = {1, 42, 0, 0, 0,                    // offset 0: integer
                        0, 'x', 'y', 'z',                  // offset 5: NULL text
                        1, 3, 0, 0, 0, 1, 0, 0, 0,         // offset 9: memo, length 3, handle 1
                        0, 0, 0, 0, 0, 0, 0, 0, 0};        // offset 18: NULL blob
  const std::vector<TFieldDescriptor> descriptors = {
      Param(1, "Age", edtInteger, 0, 4, 0), Param(2, "Name", edtString, 0, 3, 5),
      Param(3, "Note", edtBlob, edsMemo, 8, 9), Param(4, "Pic", edtBlob, edsGraphic, 8, 18)};
  Bytes expected;
  AppendGoldenField(expected, {4, 0});
  AppendGoldenField(expected, DescriptorImage(1, "Age", edtInteger, 0, 4, 0));
  AppendGoldenField(expected, DescriptorImage(2, "Name", edtString, 0, 3, 5));
  AppendGoldenField(expected, DescriptorImage(3, "Note", edtBlob, edsMemo, 8, 9));
  AppendGoldenField(expected, DescriptorImage(4, "Pic", edtBlob, edsGraphic, 8, 18));
  AppendGoldenField(expected, {1, 42, 0, 0, 0});
  AppendGoldenField(expected, {0, 'x', 'y', 'z'});
  AppendGoldenField(expected, {1, 3, 0, 0, 0, 1, 0, 0, 0});
  AppendGoldenField(expected, {'a', 'b', 'c'});
  AppendGoldenField(expected, {0, 0, 0, 0, 0, 0, 0, 0, 0});
  AppendGoldenField(expected, {});
  EXPECT_EQ(Written(4, descriptors, values, {"abcdef"}), expected);

  // Only the first `count` parameters travel; no parameters is a count of 0 alone.
  EXPECT_EQ(Written(1, descriptors, values, {"abcdef"}).size(), 4u + 2 + (4 + 768) + (4 + 5));
  EXPECT_EQ(Written(0, {}, {}, {}), (Bytes{2, 0, 0, 0, 0, 0}));
}

TEST(RemoteParamBlock, RefusesValuesOutsideTheirBuffer) {
  struct Case {
    const char* what;
    TFieldDescriptor descriptor;
    Bytes values;
    std::vector<std::string> blobs;
    uint16_t code;
  } cases[] = {
      {"offset past the end", Param(1, "A", edtInteger, 0, 4, 10), Bytes(5, 1), {}, KORVEL_OUTOFRANGE},
      {"value runs past the end", Param(1, "A", edtInteger, 0, 4, 2), Bytes(5, 1), {}, KORVEL_OUTOFRANGE},
      {"blob slot cut short", Param(1, "B", edtBlob, edsMemo, 8, 0), {1, 3, 0, 0}, {"abc"}, KORVEL_OUTOFRANGE},
      {"unknown blob handle", Param(1, "B", edtBlob, edsMemo, 8, 0), {1, 3, 0, 0, 0, 2, 0, 0, 0}, {"abc"},
       KORVEL_INVALIDBLOBHANDLE},
      {"blob length beyond its value", Param(1, "B", edtBlob, edsMemo, 8, 0), {1, 4, 0, 0, 0, 1, 0, 0, 0}, {"abc"},
       KORVEL_INVALIDBLOBLEN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TRemoteFrame frame;
    frame.Begin(78);
    EXPECT_EQ(RaisedCode([&] { WriteRemoteParamBlock(frame, 1, {&c.descriptor, 1}, c.values, c.blobs); }), c.code);
  }
}
