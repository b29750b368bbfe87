// TDataFile: the check of an opened file's structure against its header.

#include <set>
#include <string>

#include "engine/base/EngineCharClasses.h"
#include "engine/base/EngineErrors.h"
#include "engine/base/FieldKeys.h"
#include "engine/base/LocaleRoutines.h"
#include "engine/expr/IsValidFieldValueText.h"
#include "engine/storage/TDataFile.h"
#include "platform/text/Gbk.h"

namespace korvel {
namespace {

// Only the string type and the two byte types declare a size, at most 250. Any other type must
// declare 0, so a number field with a declared size of 4 fails.
bool DeclaredSizeFits(const TFieldDescriptor& d) {
  const bool sized = d.FieldType == edtString || d.FieldType == edtBytes || d.FieldType == edtBytes2;
  return sized ? d.Size <= 250 : d.Size == 0;
}

bool ValueTextsFit(const TFieldDescriptor& d) {
  return IsValidFieldValueText(d.DefaultValue, d.FieldType) && IsValidFieldValueText(d.MinValue, d.FieldType) &&
         IsValidFieldValueText(d.MaxValue, d.FieldType);
}

}  // namespace

void TDataFile::VerifyStructure() {
  // This goes first because it proves RecordSize equal to the summed field widths, and the record
  // area is divided by RecordSize below.
  VerifyDescriptors();
  const int64_t recordBytes = std::max<int64_t>(GetSize() - HeaderArea(), 0);
  if (recordBytes % header_.RecordSize != 0) Raise(KORVEL_HEADERCORRUPT);
  const int64_t slots = recordBytes / header_.RecordSize;
  // A file of 3 slots needs NextNewSlot 4 and a DeletedHead from 0 to 3.
  if (header_.NextNewSlot != slots + 1 || header_.DeletedHead > slots) Raise(KORVEL_HEADERCORRUPT);
}

void TDataFile::VerifyDescriptors() {
  CheckVersion();
  if (header_.LanguageId != 0 && !IsLocaleInstalled(MakeLocaleId(header_.LanguageId, header_.SortId)))
    Raise(KORVEL_CANNOTLOADLDDRV);

  ++fieldsVersion_;
  // Each stored field takes its physical size plus one byte: after a field of physical size 4, the
  // next stored field must start 5 bytes further on.
  int32_t runningOffset = kRecordPrefixSize;
  std::set<std::string> names;
  std::set<uint16_t> numbers;
  for (size_t i = 0; i < descriptors_.size(); ++i) {
    TFieldDescriptor& d = descriptors_[i];
    // The shape is a copy, so the computed size and scale are carried back into the descriptor,
    // replacing what it held.
    FieldKeyShape shape = d.KeyShape();
    SetFieldPhysicalSize(shape);
    SetFieldPhysicalScale(shape);
    d.PhysicalSize = shape.physicalSize;
    d.PhysicalScale = shape.physicalScale;

    // Names are compared trimmed and with ASCII letters upper-cased, so "Name" and "NAME" count as
    // duplicates.
    const std::string name(platform::TrimText(d.Name));
    bool sound = !d.Name.empty() && IsIdentStartChar(static_cast<unsigned char>(d.Name[0])) &&
                 d.Name.size() <= kMaxFieldNameLength && names.insert(platform::GbkUpperAscii(name)).second &&
                 numbers.insert(d.FieldNo).second && d.FieldType != 0 && DeclaredSizeFits(d) && ValueTextsFit(d) &&
                 (d.Scale == 0 || d.FieldType == edtBCD);
    if (sound && d.IsStored()) {
      sound = d.Offset == runningOffset;
      runningOffset += d.PhysicalSize + 1;
    }
    if (sound && d.IsAutoIncrement()) sound = d.Offset == kRecordOffIdentifier;
    // Field numbers must run 1, 2, 3 in descriptor order, without gaps.
    if (!sound || d.FieldNo != i + 1) Raise(KORVEL_HEADERCORRUPT);
  }

  if (header_.RecordSize != runningOffset) Raise(KORVEL_HEADERCORRUPT);
}

}  // namespace korvel
