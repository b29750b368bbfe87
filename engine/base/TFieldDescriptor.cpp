/*
 * Converts a field descriptor to and from its fixed 768-byte image. Saving zeroes the image and
 * then puts every member at a named offset; loading reads the same offsets back into a fresh
 * descriptor. The two directions share the offset and slot constants and nothing else, so a member
 * added or moved has to change in both. Numbers and short strings go through the ByteImage
 * helpers, single bytes directly.
 */
#include "engine/base/TFieldDescriptor.h"

#include <cstring>

#include "engine/base/ByteImage.h"

namespace korvel {
namespace {
// Offsets in the image.
constexpr int kOffFieldNo = 0, kOffName = 2, kOffDescription = 33, kOffType = 84, kOffSubType = 85,
              kOffSize = 86, kOffScale = 87, kOffPhysicalSize = 88, kOffPhysicalScale = 89,
              kOffOffset = 90, kOffRequired = 92, kOffCharCase = 93, kOffMin = 94, kOffMax = 145,
              kOffDefault = 196, kOffComputed = 247, kOffExpression = 248, kOffHidden = 252,
              kOffDescending = 253, kOffOriginName = 254, kOffOriginFieldNo = 355,
              kOffListPosition = 357, kOffOriginDatabase = 359;
// Each slot is one length byte plus the longest text, and the next offset follows from it: the
// name at 2 takes 31 bytes and ends where the description starts, at 33; the origin name at 254
// takes 101 and ends at 355. Changing a maximum length therefore shifts every later offset.
constexpr size_t kNameSlot = kMaxFieldNameLength + 1, kTextSlot = kMaxFieldTextLength + 1,
                 kOriginSlot = kMaxOriginLength + 1;
}  // namespace

// The caller provides all 768 bytes. The clearing comes first because no member covers bytes 460
// to 767, which would otherwise carry whatever the buffer held before.
void TFieldDescriptor::SaveToImage(uint8_t* image) const {
  std::memset(image, 0, kFieldDescriptorSize);
  PutU16(image + kOffFieldNo, FieldNo);
  PutShortString(image + kOffName, kNameSlot, Name);
  PutShortString(image + kOffDescription, kTextSlot, Description);
  image[kOffType] = FieldType;
  image[kOffSubType] = SubType;
  image[kOffSize] = Size;
  image[kOffScale] = Scale;
  image[kOffPhysicalSize] = PhysicalSize;
  image[kOffPhysicalScale] = PhysicalScale;
  PutU16(image + kOffOffset, Offset);
  image[kOffRequired] = Required;
  image[kOffCharCase] = CharCase;
  PutShortString(image + kOffMin, kTextSlot, MinValue);
  PutShortString(image + kOffMax, kTextSlot, MaxValue);
  PutShortString(image + kOffDefault, kTextSlot, DefaultValue);
  image[kOffComputed] = Computed;
  PutU32(image + kOffExpression, ExpressionHandle);
  image[kOffHidden] = Hidden;
  image[kOffDescending] = Descending;
  PutShortString(image + kOffOriginName, kOriginSlot, OriginName);
  PutU16(image + kOffOriginFieldNo, OriginFieldNo);
  PutU16(image + kOffListPosition, ListPosition);
  PutShortString(image + kOffOriginDatabase, kOriginSlot, OriginDatabase);
}

// Takes the values as they stand, without checking types, sizes or offsets against each other. The
// reserved bytes are not read, so anything stored there is gone after a load and a save.
TFieldDescriptor TFieldDescriptor::LoadFromImage(const uint8_t* image) {
  TFieldDescriptor d;
  d.FieldNo = GetU16(image + kOffFieldNo);
  d.Name = GetShortString(image + kOffName, kNameSlot);
  d.Description = GetShortString(image + kOffDescription, kTextSlot);
  d.FieldType = image[kOffType];
  d.SubType = image[kOffSubType];
  d.Size = image[kOffSize];
  d.Scale = image[kOffScale];
  d.PhysicalSize = image[kOffPhysicalSize];
  d.PhysicalScale = image[kOffPhysicalScale];
  d.Offset = GetU16(image + kOffOffset);
  d.Required = image[kOffRequired];
  d.CharCase = image[kOffCharCase];
  d.MinValue = GetShortString(image + kOffMin, kTextSlot);
  d.MaxValue = GetShortString(image + kOffMax, kTextSlot);
  d.DefaultValue = GetShortString(image + kOffDefault, kTextSlot);
  d.Computed = image[kOffComputed];
  d.ExpressionHandle = GetU32(image + kOffExpression);
  d.Hidden = image[kOffHidden];
  d.Descending = image[kOffDescending];
  d.OriginName = GetShortString(image + kOffOriginName, kOriginSlot);
  d.OriginFieldNo = GetU16(image + kOffOriginFieldNo);
  d.ListPosition = GetU16(image + kOffListPosition);
  d.OriginDatabase = GetShortString(image + kOffOriginDatabase, kOriginSlot);
  return d;
}

}  // namespace korvel
