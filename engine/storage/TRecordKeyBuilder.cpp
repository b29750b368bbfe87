/*
 * Turns record images into index keys. The constructor works out once, for each field, where its
 * value lies in the record and where its bytes go in the key, and encodes one all-null key; Build
 * then walks that table for each record. Upper-cased strings pass through the single scratch_
 * buffer even though Build is const, so one builder must not run two Builds at once.
 */
#include "engine/storage/TRecordKeyBuilder.h"

#include <bit>
#include <cstring>

#include "engine/base/ByteImage.h"
#include "engine/base/FieldTypes.h"
#include "engine/storage/TRecord.h"

namespace korvel {
namespace {

// The commonest key field, a 32-bit integer, as EncodeIntegerKey writes it: big-endian,
// its sign bit flipped.
void EncodeInteger(const uint8_t* value, uint8_t* destination) {
  uint32_t bits = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&bits, value, 4);
  } else {
    bits = GetU32(value);
  }
  // Makes signed order match byte order: -1 becomes 7F FF FF FF and 0 becomes 80 00 00 00, so -1
  // sorts first.
  bits ^= 0x80000000u;
  destination[0] = static_cast<uint8_t>(bits >> 24);
  destination[1] = static_cast<uint8_t>(bits >> 16);
  destination[2] = static_cast<uint8_t>(bits >> 8);
  destination[3] = static_cast<uint8_t>(bits);
}

bool IsInteger(uint8_t type) { return type == edtInteger || type == edtDate || type == edtTime; }

}  // namespace

TRecordKeyBuilder::TRecordKeyBuilder(const IndexKeyLayout& layout, const std::vector<TFieldDescriptor>& fields)
    : layout_(layout), length_(static_cast<size_t>(IndexKeyLength(layout))), nullKey_(length_, 0) {
  // With no values given, every field is encoded as null; Build copies the bytes of null fields
  // from here.
  BuildIndexKey(layout_, {}, 0, nullKey_.data());
  size_t keyOffset = 0;
  for (size_t i = 0; i < fields.size() && i < layout_.fields.size(); ++i) {
    const TFieldDescriptor& d = fields[i];
    TField field;
    field.shape = layout_.fields[i].shape;
    field.nullOffset = d.Offset;
    // A descriptor at offset 9 has its null byte there and its value from byte 10.
    field.valueOffset = static_cast<size_t>(d.Offset) + 1;
    field.keyOffset = keyOffset;
    field.keyBytes = static_cast<size_t>(FieldKeySize(field.shape)) + 1;
    field.autoIncrement = d.IsAutoIncrement();
    if (field.autoIncrement) field.valueOffset = kRecordOffIdentifier;
    // As the key routines do: a descending index inverts its comparison instead.
    field.complement = layout_.fields[i].descending && !layout_.descending;
    field.copyFirst = field.shape.type == edtString && layout_.caseInsensitive;
    // EncodeInteger writes ascending bytes only, so a complemented integer goes through
    // EncodeFieldKey instead.
    field.plainInteger = IsInteger(field.shape.type) && field.shape.physicalSize == 4 && !field.complement;
    keyOffset += field.keyBytes;
    fields_.push_back(field);
  }
}

// Leaves field untouched when it returns false. An auto-increment field is refused because Build
// ignores its null byte, which a TNumberField has no way to say.
bool TRecordKeyBuilder::IsOneNumber(TNumberField& field) const {
  if (fields_.size() != 1 || layout_.fields.size() != 1 || layout_.unique || layout_.descending ||
      layout_.languageId != 0) {
    return false;
  }
  const TField& only = fields_.front();
  if (!IsInteger(only.shape.type) || only.shape.physicalSize != 4 || only.autoIncrement) return false;
  field = {only.nullOffset, only.valueOffset, only.complement};
  return true;
}

void TRecordKeyBuilder::Build(const uint8_t* record, uint8_t* key) const {
  for (const TField& field : fields_) {
    uint8_t* position = key + field.keyOffset;
    if (!field.autoIncrement && record[field.nullOffset] == 0) {
      std::memcpy(position, nullKey_.data() + field.keyOffset, field.keyBytes);
      continue;
    }
    if (field.plainInteger) {
      position[0] = 1;
      EncodeInteger(record + field.valueOffset, position + 1);
      continue;
    }
    // The encoding writes to the value only when it upper-cases a string, which is
    // done on a copy; every other value is only read where it lies.
    auto* value = const_cast<uint8_t*>(record + field.valueOffset);
    if (field.copyFirst) {
      std::memcpy(scratch_.data(), value, field.shape.physicalSize);
      value = scratch_.data();
    }
    position[0] = 1;
    EncodeFieldKey(field.shape, value, position, layout_.caseInsensitive, field.complement, layout_.languageId,
                   layout_.sortId);
  }
  if (!layout_.unique) {
    // Placed by counting back from the key's end, the identifier tells apart records whose fields
    // are equal.
    EncodeInteger(record + kRecordOffIdentifier, key + length_ - kRecordIdentifierKeySize);
  }
}

}  // namespace korvel
