/*
 * Keeps a truth value as a 16-bit integer in the record, written as 1 or 0 and read back as true
 * for any nonzero number.
 */
#include "platform/dataset/FieldKinds.h"
#include "platform/dataset/StoredForm.h"
#include "platform/text/Gbk.h"

namespace platform {

TBooleanField::TBooleanField(TComponent* owner) : TField(owner, ftBoolean) {}

bool TBooleanField::GetAsBoolean() const {
  std::vector<uint8_t> stored;
  return ReadStored(stored) && LoadStored<int16_t>(stored.data()) != 0;
}

void TBooleanField::SetAsBooleanValue(bool value) {
  uint8_t stored[2];
  StoreStored(stored, static_cast<int16_t>(value ? 1 : 0));
  SetData(stored);
}

std::string TBooleanField::GetAsString() const {
  if (IsNull()) return std::string();
  return GetAsBoolean() ? "True" : "False";
}

void TBooleanField::SetAsStringValue(const std::string& value) {
  // Blank text clears the field, so only text with something in it reaches the Variant conversion.
  if (TrimText(value).empty()) return Clear();
  SetAsBooleanValue(Variant(value).AsBoolean());
}

}  // namespace platform
