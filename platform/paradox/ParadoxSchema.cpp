/*
 * Works out the layout of a table from its field list: the bytes each field takes, their sums for
 * the record and the key, and the matching dataset field definitions. The key is the first
 * KeyFieldCount fields, so its bytes are a prefix of the record. The record encoder takes its
 * offsets from these same widths, so a change here moves every later field.
 */
#include "platform/paradox/ParadoxSchema.h"

#include "platform/dataset/TFieldDefs.h"
#include "platform/text/Gbk.h"

namespace platform {

bool IsParadoxBlobType(ParadoxType type) { return type == ParadoxType::Memo || type == ParadoxType::Blob; }

// Size means bytes for Alpha and leader bytes for the blob types, but decimal places for BCD,
// whose width is therefore fixed.
int ParadoxFieldBytes(const ParadoxField& field) {
  switch (field.Type) {
    case ParadoxType::Alpha: return field.Size;
    case ParadoxType::Short: return 2;
    case ParadoxType::Long:
    case ParadoxType::AutoInc: return 4;
    case ParadoxType::Number: return 8;
    case ParadoxType::BCD: return kParadoxBcdBytes;
    case ParadoxType::Memo:
    case ParadoxType::Blob: return field.Size + kParadoxBlobPointerBytes;
  }
  return 0;
}

int ParadoxSchema::RecordSize() const {
  int size = 0;
  for (const ParadoxField& field : Fields) size += ParadoxFieldBytes(field);
  return size;
}

int ParadoxSchema::KeySize() const {
  int size = 0;
  // A key count above the number of fields stops at the last field.
  for (int i = 0; i < KeyFieldCount && i < static_cast<int>(Fields.size()); ++i)
    size += ParadoxFieldBytes(Fields[static_cast<size_t>(i)]);
  return size;
}

bool ParadoxSchema::HasBlobs() const {
  for (const ParadoxField& field : Fields)
    if (IsParadoxBlobType(field.Type)) return true;
  return false;
}

int ParadoxSchema::IndexOf(const std::string& name) const {
  // The first match wins, and only ASCII letters are compared without case.
  for (size_t i = 0; i < Fields.size(); ++i)
    if (GbkSameTextIgnoreAsciiCase(Fields[i].Name, name)) return static_cast<int>(i);
  return -1;
}

void ParadoxSchema::ToFieldDefs(TFieldDefs& defs) const {
  defs.Clear();
  for (size_t i = 0; i < Fields.size(); ++i) {
    const ParadoxField& field = Fields[i];
    const bool key = static_cast<int>(i) < KeyFieldCount;
    switch (field.Type) {
      case ParadoxType::Alpha: defs.Add(field.Name, ftString, field.Size, key); break;
      case ParadoxType::Short:
      case ParadoxType::Long: defs.Add(field.Name, ftInteger, 0, key); break;
      case ParadoxType::AutoInc: defs.Add(field.Name, ftAutoInc, 0, key); break;
      case ParadoxType::Number: defs.Add(field.Name, ftFloat, 0, key); break;
      // Size carries the decimal places, Precision the total digits.
      case ParadoxType::BCD: defs.Add(field.Name, ftBCD, field.Size, key).Precision = kParadoxMaxBcdPlaces; break;
      // Blob types pass false even when they lie within the key fields.
      case ParadoxType::Memo: defs.Add(field.Name, ftMemo, field.Size, false); break;
      case ParadoxType::Blob: defs.Add(field.Name, ftBlob, field.Size, false); break;
    }
  }
}

}  // namespace platform
