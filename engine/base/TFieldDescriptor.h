#pragma once
// TFieldDescriptor: the 768-byte definition of one field, as stored in a table's data
// file after its header and as passed between the engine, the SQL layer and the
// dataset components (which use the bytes from 247 on for result columns).
//
// Image layout (little-endian; short strings are a length byte and the characters):
//   0  u16  field number (1-based, equals the descriptor's position)
//   2  str31  field name (30)          33  str51  description (50)
//  84  u8   field type                 85  u8   subtype
//  86  u8   declared size (types 1, 9, 15 only)
//  87  u8   declared scale (BCD only)  88  u8   physical size   89  u8  physical scale
//  90  u16  offset of the field in the record
//  92  u8   required                   93  u8   character case (0 as is, 1 lower, 2 upper)
//  94  str51  minimum text   145  str51  maximum text   196  str51  default text
// 247  u8   computed (a result column without storage)
// 248  u32  handle of a computed column's expression (in memory only, never a pointer)
// 252  u8   hidden   253  u8  descending (sort fields)
// 254  str101  origin name (table.field)   355  u16  origin field number
// 357  u16  position in the list the descriptor was looked up in
// 359  str101  origin database             460..767  reserved, zero

#include <cstdint>
#include <string>

#include "engine/base/FieldKeys.h"
#include "engine/base/FieldTypes.h"

namespace korvel {

constexpr int kFieldDescriptorSize = 768;
constexpr int kMaxFieldNameLength = 30;
constexpr int kMaxFieldTextLength = 50;  // description, minimum, maximum, default
constexpr int kMaxOriginLength = 100;

struct TFieldDescriptor {
  uint16_t FieldNo = 0;
  std::string Name;
  std::string Description;
  uint8_t FieldType = 0;
  uint8_t SubType = 0;
  uint8_t Size = 0;
  uint8_t Scale = 0;
  uint8_t PhysicalSize = 0;
  uint8_t PhysicalScale = 0;
  uint16_t Offset = 0;
  uint8_t Required = 0;
  uint8_t CharCase = 0;
  std::string MinValue;
  std::string MaxValue;
  std::string DefaultValue;
  uint8_t Computed = 0;
  uint32_t ExpressionHandle = 0;
  uint8_t Hidden = 0;
  uint8_t Descending = 0;
  std::string OriginName;
  uint16_t OriginFieldNo = 0;
  uint16_t ListPosition = 0;
  std::string OriginDatabase;

  bool IsAutoIncrement() const { return FieldType == edtInteger && SubType == edsAutoInc; }
  // A field with bytes of its own in a record (not computed, not auto-increment).
  bool IsStored() const { return !Computed && !IsAutoIncrement(); }
  // The bytes the key routines read: type, declared and physical size and scale.
  FieldKeyShape KeyShape() const { return {FieldType, Size, Scale, PhysicalSize, PhysicalScale}; }
  // Whether a key is built from `other`'s bytes as from this field's: the same place in
  // the record, kind and key shape (the direction aside).
  bool KeysAlike(const TFieldDescriptor& other) const {
    return Offset == other.Offset && FieldType == other.FieldType && SubType == other.SubType && Size == other.Size &&
           Scale == other.Scale && PhysicalSize == other.PhysicalSize && PhysicalScale == other.PhysicalScale;
  }

  // Writes the 768-byte image; texts longer than their slots are cut.
  void SaveToImage(uint8_t* image) const;
  static TFieldDescriptor LoadFromImage(const uint8_t* image);
};

}  // namespace korvel
