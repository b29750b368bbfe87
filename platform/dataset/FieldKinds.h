#pragma once
// The field kinds, one for each stored form:
//   TStringField      ftString, ftFixedChar   GBK bytes and a zero, at most Size bytes
//   TIntegerField     ftSmallint, ftInteger, ftWord, ftAutoInc (2 or 4 bytes, checked range)
//   TLargeintField    ftLargeint              64-bit integer
//   TFloatField       ftFloat, ftCurrency     double
//   TBCDField         ftBCD                   34-byte packed decimal, Size decimal places
//   TBooleanField     ftBoolean               16-bit 0 or 1
//   TDateTimeField    ftDate, ftTime, ftDateTime  day number, milliseconds, timestamp
//   TBytesField       ftBytes, ftVarBytes     Size bytes; with a 16-bit length before them
//   TBlobField        ftBlob ... ftTypedBinary read and written through the dataset's stream
//   TObjectField      ftADT, ftArray, ftReference, ftDataSet: no value of their own

#include <memory>

#include "platform/dataset/TField.h"
#include "platform/dataset/TStream.h"

namespace platform {

class TStringField : public TField {
 public:
  explicit TStringField(TComponent* owner, TFieldType type = ftString);

 protected:
  std::string GetAsString() const override;
  void SetAsStringValue(const std::string& value) override;
  int64_t GetAsLargeInt() const override;
  void SetAsLargeIntValue(int64_t value) override;
  double GetAsFloat() const override;
  void SetAsFloatValue(double value) override;
  int64_t GetAsCurrency() const override;
  bool GetAsBoolean() const override;
  void SetAsBooleanValue(bool value) override;
  double GetAsDateTime() const override;
  void SetAsDateTimeValue(double value) override;
  Variant GetAsVariant() const override { return Variant(GetAsString()); }

 private:
  // The text as a copy of the stored form gives it (a dataset that keeps no stored
  // form in place): out of line, so that a read in place sets up nothing it needs.
  [[gnu::noinline]] std::string CopiedText() const;
};

class TIntegerField : public TField {
 public:
  explicit TIntegerField(TComponent* owner, TFieldType type = ftInteger);
  int64_t MinValue() const;
  int64_t MaxValue() const;

 protected:
  std::string GetAsString() const override;
  void SetAsStringValue(const std::string& value) override;
  int64_t GetAsLargeInt() const override;
  void SetAsLargeIntValue(int64_t value) override;
  double GetAsFloat() const override { return static_cast<double>(GetAsLargeInt()); }
  void SetAsFloatValue(double value) override;
  Variant GetAsVariant() const override { return Variant(GetAsLargeInt()); }
  void SetVariantValue(const Variant& value) override { SetAsLargeIntValue(value.AsInteger()); }

 private:
  // The value of a stored form of the field's type.
  int64_t LoadInteger(const uint8_t* stored) const;
  // The value from a copy of the stored form (as CopiedText for texts).
  [[gnu::noinline]] int64_t CopiedInteger() const;
};

class TLargeintField : public TIntegerField {
 public:
  explicit TLargeintField(TComponent* owner) : TIntegerField(owner, ftLargeint) {}
};

class TFloatField : public TField {
 public:
  explicit TFloatField(TComponent* owner, TFieldType type = ftFloat);

 protected:
  std::string GetAsString() const override;
  void SetAsStringValue(const std::string& value) override;
  int64_t GetAsLargeInt() const override;
  void SetAsLargeIntValue(int64_t value) override { SetAsFloatValue(static_cast<double>(value)); }
  double GetAsFloat() const override;
  void SetAsFloatValue(double value) override;
  Variant GetAsVariant() const override { return Variant(GetAsFloat()); }
  void SetVariantValue(const Variant& value) override { SetAsFloatValue(value.AsFloat()); }
};

class TCurrencyField : public TFloatField {
 public:
  explicit TCurrencyField(TComponent* owner) : TFloatField(owner, ftCurrency) {}
};

class TBCDField : public TField {
 public:
  explicit TBCDField(TComponent* owner);
  int Precision() const { return 32; }

 protected:
  std::string GetAsString() const override;
  void SetAsStringValue(const std::string& value) override;
  int64_t GetAsLargeInt() const override;
  void SetAsLargeIntValue(int64_t value) override;
  double GetAsFloat() const override { return static_cast<double>(GetAsCurrency()) / 10000.0; }
  void SetAsFloatValue(double value) override;
  int64_t GetAsCurrency() const override;
  void SetAsCurrencyValue(int64_t value) override;
  Variant GetAsVariant() const override { return Variant::FromCurrency(GetAsCurrency()); }
  void SetVariantValue(const Variant& value) override { SetAsCurrencyValue(value.AsCurrency()); }
};

class TBooleanField : public TField {
 public:
  explicit TBooleanField(TComponent* owner);

 protected:
  std::string GetAsString() const override;
  void SetAsStringValue(const std::string& value) override;
  bool GetAsBoolean() const override;
  void SetAsBooleanValue(bool value) override;
  Variant GetAsVariant() const override { return Variant(GetAsBoolean()); }
  void SetVariantValue(const Variant& value) override { SetAsBooleanValue(value.AsBoolean()); }
};

class TDateTimeField : public TField {
 public:
  explicit TDateTimeField(TComponent* owner, TFieldType type = ftDateTime);

 protected:
  std::string GetAsString() const override;
  void SetAsStringValue(const std::string& value) override;
  double GetAsFloat() const override { return GetAsDateTime(); }
  void SetAsFloatValue(double value) override { SetAsDateTimeValue(value); }
  double GetAsDateTime() const override;
  void SetAsDateTimeValue(double value) override;
  Variant GetAsVariant() const override { return Variant::FromDateTime(GetAsDateTime()); }
  void SetVariantValue(const Variant& value) override { SetAsDateTimeValue(value.AsDateTime()); }
};

class TDateField : public TDateTimeField {
 public:
  explicit TDateField(TComponent* owner) : TDateTimeField(owner, ftDate) {}
};

class TTimeField : public TDateTimeField {
 public:
  explicit TTimeField(TComponent* owner) : TDateTimeField(owner, ftTime) {}
};

class TBytesField : public TField {
 public:
  explicit TBytesField(TComponent* owner, TFieldType type = ftBytes);

 protected:
  std::string GetAsString() const override;
  void SetAsStringValue(const std::string& value) override;
  std::vector<uint8_t> GetAsBytes() const override;
  void SetAsBytesValue(const std::vector<uint8_t>& value) override;
  Variant GetAsVariant() const override { return Variant::FromBytes(GetAsBytes()); }
  void SetVariantValue(const Variant& value) override { SetAsBytesValue(value.AsBytes()); }
};

class TVarBytesField : public TBytesField {
 public:
  explicit TVarBytesField(TComponent* owner) : TBytesField(owner, ftVarBytes) {}
};

class TBlobField : public TField {
 public:
  explicit TBlobField(TComponent* owner, TFieldType type = ftBlob);
  bool IsBlob() const { return true; }
  // Set while the current record's blob holds changes not yet posted.
  bool Modified() const { return modified_; }
  void SetModified(bool modified) { modified_ = modified; }
  int BlobSize() const;
  void ReadValue(std::string& text) const override;
  bool IsNull() const override;
  void Clear() override;
  void LoadFromStream(TStream& source);
  void SaveToStream(TStream& target) const;
  void FreeBuffers() override;

 protected:
  std::string GetAsString() const override;
  void SetAsStringValue(const std::string& value) override;
  std::vector<uint8_t> GetAsBytes() const override;
  void SetAsBytesValue(const std::vector<uint8_t>& value) override;
  Variant GetAsVariant() const override;
  void SetVariantValue(const Variant& value) override { SetAsBytesValue(value.AsBytes()); }

 private:
  std::unique_ptr<TStream> OpenStream(TBlobStreamMode mode) const;
  const std::string* HeldValue() const;
  // The whole value into a byte vector or a text.
  template <typename Buffer>
  void ReadWhole(Buffer& buffer) const;
  // Replaces the blob with the bytes in one write of the whole value.
  void WriteValue(const void* bytes, size_t count);
  bool modified_ = false;
};

class TMemoField : public TBlobField {
 public:
  explicit TMemoField(TComponent* owner, TFieldType type = ftMemo) : TBlobField(owner, type) {}
};

class TGraphicField : public TBlobField {
 public:
  explicit TGraphicField(TComponent* owner) : TBlobField(owner, ftGraphic) {}
};

class TObjectField : public TField {
 public:
  TObjectField(TComponent* owner, TFieldType type) : TField(owner, type) {}
  bool IsNull() const override { return true; }

 protected:
  std::string GetAsString() const override { return std::string(); }
  Variant GetAsVariant() const override { return Variant(); }
};

// A field of the kind `type` is stored in (ftUnknown and ftCursor give nullptr).
TField* CreateFieldOfType(TComponent* owner, TFieldType type);

}  // namespace platform
