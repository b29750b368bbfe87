/*
 * Moves a field's value between the program and the dataset's current record. GetData and SetData
 * hand the field and a buffer to the dataset; a null buffer asks whether a value exists, or writes
 * null. The base accessors raise an error unless they can be built on another one: currency on
 * float, bytes and variant writes on text. Changes to name, kind or size first pass the dataset's
 * CheckInactive.
 */
#include "platform/dataset/TField.h"

#include <algorithm>

#include "platform/dataset/CurrencyText.h"
#include "platform/dataset/DatabaseError.h"
#include "platform/dataset/TDataSet.h"

namespace platform {

TField::TField(TComponent* owner, TFieldType type) : TComponent(owner), dataType_(type) {}

TField::~TField() {
  MarkDestroying();
  if (dataSet_) dataSet_->RemoveField(this);
}

void TField::SetDataSet(TDataSet* dataSet) {
  if (dataSet == dataSet_) return;
  // Checking both datasets before touching either list means that a refusal leaves the field where
  // it was.
  if (dataSet_) dataSet_->CheckInactive();
  if (dataSet) dataSet->CheckInactive();
  if (dataSet) dataSet->AddField(this);  // refuses a duplicate name before anything changes
  if (dataSet_) dataSet_->RemoveField(this);
  dataSet_ = dataSet;
}

void TField::SetFieldName(std::string name) {
  if (dataSet_) dataSet_->CheckInactive();
  fieldName_ = std::move(name);
}

void TField::SetFieldKind(TFieldKind kind) {
  if (dataSet_) dataSet_->CheckInactive();
  fieldKind_ = kind;
}

void TField::SetSize(int size) {
  if (dataSet_) dataSet_->CheckInactive();
  size_ = size;
}

int TField::Index() const {
  if (!dataSet_) return -1;
  for (int i = 0; i < dataSet_->FieldCount(); ++i)
    if (dataSet_->Fields(i) == this) return i;
  return -1;
}

bool TField::CanModify() const {
  // A calculated or other non-data field does not depend on the dataset being modifiable, but a
  // field without a dataset can never be modified.
  return !readOnly_ && dataSet_ && (fieldKind_ != fkData || dataSet_->CanModify());
}

bool TField::IsIndexField() const { return dataSet_ && dataSet_->GetIsIndexField(const_cast<TField*>(this)); }

void TField::RaiseNoDataSet() const { DatabaseErrorFmt(dbtext::kFieldNoDataSet, {DisplayName()}); }

bool TField::GetData(void* buffer) const {
  if (!dataSet_) RaiseNoDataSet();
  return dataSet_->GetFieldData(const_cast<TField*>(this), buffer);
}

void TField::SetData(const void* buffer) {
  if (!dataSet_) RaiseNoDataSet();
  dataSet_->SetFieldData(this, buffer);
}

bool TField::IsNull() const { return !GetData(nullptr); }

bool TField::ReadStored(std::vector<uint8_t>& bytes) const {
  // Holds at least one byte, so that data() is not null even for a zero DataSize: a null buffer
  // would only ask whether a value exists. The bytes start as zeros.
  bytes.assign(static_cast<size_t>(std::max(DataSize(), 1)), 0);
  return GetData(bytes.data());
}

void TField::Validate(const void*) {
  if (OnValidate) OnValidate(*this);
}

void TField::AccessError(const char* typeName) const {
  DatabaseErrorFmt(dbtext::kFieldAccessError, {DisplayName(), typeName});
}

Variant TField::AsVariant() const { return IsNull() ? Variant() : GetAsVariant(); }

void TField::SetAsVariant(const Variant& value) {
  // Null is handled here, so SetVariantValue is called from here only with a real value.
  if (value.IsNull())
    Clear();
  else
    SetVariantValue(value);
}

Variant TField::OldValue() const { return dataSet_->GetStateFieldValue(dsOldValue, const_cast<TField*>(this)); }
Variant TField::NewValue() const { return dataSet_->GetStateFieldValue(dsNewValue, const_cast<TField*>(this)); }
void TField::SetNewValue(const Variant& value) { dataSet_->SetStateFieldValue(dsNewValue, this, value); }

// The base accessors refuse; each field kind offers the conversions its type has.
std::string TField::GetAsString() const { AccessError("String"); }
void TField::SetAsStringValue(const std::string&) { AccessError("String"); }
int64_t TField::GetAsLargeInt() const { AccessError("Integer"); }
void TField::SetAsLargeIntValue(int64_t) { AccessError("Integer"); }
double TField::GetAsFloat() const { AccessError("Float"); }
void TField::SetAsFloatValue(double) { AccessError("Float"); }
int64_t TField::GetAsCurrency() const { return FloatToCurrency(GetAsFloat()); }
// Currency counts ten-thousandths: 125000 is written as the float 12.5, and GetAsCurrency turns
// 12.5 back into 125000.
void TField::SetAsCurrencyValue(int64_t value) { SetAsFloatValue(static_cast<double>(value) / 10000.0); }
bool TField::GetAsBoolean() const { AccessError("Boolean"); }
void TField::SetAsBooleanValue(bool) { AccessError("Boolean"); }
double TField::GetAsDateTime() const { AccessError("DateTime"); }
void TField::SetAsDateTimeValue(double) { AccessError("DateTime"); }
std::vector<uint8_t> TField::GetAsBytes() const {
  const std::string text = GetAsString();
  return std::vector<uint8_t>(text.begin(), text.end());
}
void TField::SetAsBytesValue(const std::vector<uint8_t>& value) { SetAsStringValue(std::string(value.begin(), value.end())); }
Variant TField::GetAsVariant() const { AccessError("Variant"); }
// Writes the variant as text, so a field kind that overrides only the text setter still takes
// variants.
void TField::SetVariantValue(const Variant& value) { SetAsStringValue(value.AsString()); }

}  // namespace platform
