#pragma once
// TField: one column of a dataset as programs use it. A field reads and writes its
// value in the dataset's current record through the dataset (GetFieldData /
// SetFieldData), in the stored form of its type; the As... accessors convert between
// that form and the program's values. Field kinds for each type are in FieldKinds.h.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/dataset/DataSetTypes.h"
#include "platform/dataset/TComponent.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TFieldType.h"
#include "platform/dataset/Variant.h"

namespace platform {

class TStream;

class TField : public TComponent {
 public:
  TField(TComponent* owner, TFieldType type);
  ~TField() override;

  // Puts the field into a dataset's field list (nullptr takes it out). The dataset must
  // be closed.
  void SetDataSet(TDataSet* dataSet);
  TDataSet* DataSet() const { return dataSet_; }

  const std::string& FieldName() const { return fieldName_; }
  void SetFieldName(std::string name);
  int FieldNo() const { return fieldNo_; }
  TFieldType DataType() const { return dataType_; }
  TFieldKind FieldKind() const { return fieldKind_; }
  void SetFieldKind(TFieldKind kind);
  bool Calculated() const { return fieldKind_ == fkCalculated || fieldKind_ == fkLookup; }
  int Size() const { return size_; }
  void SetSize(int size);
  // Bytes of the stored form in a record buffer. Inline: a text's read asks it.
  int DataSize() const { return FieldDataSize(dataType_, size_); }
  // Place of a calculated field's flag byte and value inside the calculated-fields area.
  int Offset() const { return offset_; }
  int Index() const;  // position in the dataset's field list

  std::string DisplayLabel() const { return displayLabel_.empty() ? fieldName_ : displayLabel_; }
  void SetDisplayLabel(std::string label) { displayLabel_ = std::move(label); }
  std::string DisplayName() const { return DisplayLabel(); }
  const std::string& Origin() const { return origin_; }
  void SetOrigin(std::string origin) { origin_ = std::move(origin); }
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }
  bool Required() const { return required_; }
  void SetRequired(bool required) { required_ = required; }
  bool CanModify() const;
  bool IsIndexField() const;

  // The stored form of the value in the current record; false when it is null.
  // `buffer` may be nullptr to ask only whether a value is there.
  bool GetData(void* buffer) const;
  // Writes the stored form (nullptr: null) into the current record.
  void SetData(const void* buffer);
  virtual bool IsNull() const;
  virtual void Clear() { SetData(nullptr); }
  // Called by the dataset before it stores a new value: the OnValidate handler runs.
  virtual void Validate(const void* buffer);
  std::function<void(TField&)> OnValidate;

  std::string AsString() const { return GetAsString(); }
  // The value as AsString gives it, into `text`, whose memory a reader of many values
  // keeps from one to the next (a memo is read into it without a new text).
  virtual void ReadValue(std::string& text) const { text = GetAsString(); }
  void SetAsString(const std::string& value) { SetAsStringValue(value); }
  // Inline: a walk reads field after field.
  int32_t AsInteger() const {
    const int64_t value = GetAsLargeInt();
    if (value < INT32_MIN || value > INT32_MAX) AccessError("Integer");
    return static_cast<int32_t>(value);
  }
  void SetAsInteger(int32_t value) { SetAsLargeInt(value); }
  int64_t AsLargeInt() const { return GetAsLargeInt(); }
  void SetAsLargeInt(int64_t value) { SetAsLargeIntValue(value); }
  double AsFloat() const { return GetAsFloat(); }
  void SetAsFloat(double value) { SetAsFloatValue(value); }
  int64_t AsCurrency() const { return GetAsCurrency(); }  // ten-thousandths
  void SetAsCurrency(int64_t value) { SetAsCurrencyValue(value); }
  bool AsBoolean() const { return GetAsBoolean(); }
  void SetAsBoolean(bool value) { SetAsBooleanValue(value); }
  double AsDateTime() const { return GetAsDateTime(); }
  void SetAsDateTime(double value) { SetAsDateTimeValue(value); }
  std::vector<uint8_t> AsBytes() const { return GetAsBytes(); }
  void SetAsBytes(const std::vector<uint8_t>& value) { SetAsBytesValue(value); }
  Variant AsVariant() const;  // Null when the field is null
  void SetAsVariant(const Variant& value);

  // Texts: for display, and for editing (Text; assigning it converts, and an empty
  // text makes a non-text field null).
  std::string DisplayText() const { return IsNull() ? std::string() : GetText(true); }
  std::string Text() const { return IsNull() ? std::string() : GetText(false); }
  void SetText(const std::string& text) { SetAsStringValue(text); }

  // The value before editing (old-value state) and the value being written.
  Variant OldValue() const;
  Variant NewValue() const;
  void SetNewValue(const Variant& value);

  // Framework use: binds the field to its definition (number, offset).
  void Bind(int fieldNo, int offset) {
    fieldNo_ = fieldNo;
    offset_ = offset;
  }
  // Releases what the field holds for the current record (a blob's open state).
  virtual void FreeBuffers() {}

 protected:
  // The field's stored value where its dataset keeps it (TDataSet::StoredValueInPlace),
  // from the active record without a call when the dataset declared its places.
  // Inline: every read of a field's value asks it.
  bool StoredInPlace(const uint8_t*& stored) const {
    if (!dataSet_) RaiseNoDataSet();
    return dataSet_->StoredInActiveImage(fieldNo_, stored) ||
           dataSet_->StoredValueInPlace(const_cast<TField*>(this), stored);
  }
  virtual std::string GetAsString() const;
  virtual void SetAsStringValue(const std::string& value);
  virtual int64_t GetAsLargeInt() const;
  virtual void SetAsLargeIntValue(int64_t value);
  virtual double GetAsFloat() const;
  virtual void SetAsFloatValue(double value);
  virtual int64_t GetAsCurrency() const;
  virtual void SetAsCurrencyValue(int64_t value);
  virtual bool GetAsBoolean() const;
  virtual void SetAsBooleanValue(bool value);
  virtual double GetAsDateTime() const;
  virtual void SetAsDateTimeValue(double value);
  virtual std::vector<uint8_t> GetAsBytes() const;
  virtual void SetAsBytesValue(const std::vector<uint8_t>& value);
  virtual Variant GetAsVariant() const;
  virtual void SetVariantValue(const Variant& value);
  virtual std::string GetText(bool displayText) const { return GetAsString(); }

  // "Field '%s' has no dataset".
  [[noreturn]] void RaiseNoDataSet() const;
  // "Cannot access field '%s' as type %s".
  [[noreturn]] void AccessError(const char* typeName) const;
  // Reads the stored form into a buffer of DataSize() bytes; false when null.
  bool ReadStored(std::vector<uint8_t>& bytes) const;
  void SetDataTypeOf(TFieldType type) { dataType_ = type; }

 private:
  TDataSet* dataSet_ = nullptr;
  std::string fieldName_;
  std::string displayLabel_;
  std::string origin_;
  TFieldType dataType_;
  TFieldKind fieldKind_ = fkData;
  int fieldNo_ = 0;
  int size_ = 0;
  int offset_ = 0;
  bool readOnly_ = false;
  bool required_ = false;
};

}  // namespace platform
