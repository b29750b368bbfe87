#pragma once
// TccValue: one value offered through typed accessors in the manner of a dataset
// field. The base class holds no value: every accessor raises its access error.
// TccStringValue keeps the value as text and converts it for the other accessors
// ("." as decimal separator, the conversion error of a text that does not convert).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/dataset/Variant.h"

namespace tools::cover_register {

class TccValue {
 public:
  // The string type's code in the dataset framework's numbering of field types.
  static constexpr int16_t kStringType = 1;

  TccValue() = default;
  virtual ~TccValue() = default;

  int16_t DataType() const { return dataType_; }
  void SetDataType(int16_t type) { dataType_ = type; }
  std::string EditMask;
  std::string DisplayName;
  std::function<void(TccValue&)> OnChange;

  // The error "Cannot access Value '<DisplayName>' as type <typeName>".
  std::runtime_error AccessError(const std::string& typeName) const;

  virtual int GetDataSize();
  virtual std::string GetText(bool displayText);
  virtual void Change();
  // BCD values as their plain decimal texts.
  virtual std::string GetAsBCD();
  virtual bool GetAsBoolean();
  virtual std::vector<uint8_t> GetAsByteArray();
  virtual int64_t GetAsCurrency();  // ten-thousandths
  virtual double GetAsDateTime();
  virtual double GetAsFloat();
  virtual int32_t GetAsInteger();
  virtual double GetAsSQLTimeStamp();
  virtual std::string GetAsString();
  virtual platform::Variant GetAsVariant();
  virtual void SetAsBCD(const std::string& value);
  virtual void SetAsBoolean(bool value);
  virtual void SetAsByteArray(const std::vector<uint8_t>& value);
  virtual void SetAsCurrency(int64_t value);
  virtual void SetAsDateTime(double value);
  virtual void SetAsFloat(double value);
  virtual void SetAsInteger(int32_t value);
  virtual void SetAsSQLTimeStamp(double value);
  virtual void SetAsString(const std::string& value);
  virtual void SetAsVariant(const platform::Variant& value);

 private:
  int16_t dataType_ = 0;
};

class TccStringValue : public TccValue {
 public:
  TccStringValue();

  bool GetValue(std::string& text) const;
  void SetValue(const std::string& text);

  std::string GetText(bool displayText) override;
  std::string GetAsBCD() override;
  bool GetAsBoolean() override;
  double GetAsDateTime() override;
  double GetAsFloat() override;
  int32_t GetAsInteger() override;
  double GetAsSQLTimeStamp() override;
  std::string GetAsString() override;
  platform::Variant GetAsVariant() override;
  void SetAsBCD(const std::string& value) override;
  void SetAsBoolean(bool value) override;
  void SetAsDateTime(double value) override;
  void SetAsFloat(double value) override;
  void SetAsInteger(int32_t value) override;
  void SetAsSQLTimeStamp(double value) override;
  void SetAsString(const std::string& value) override;

 private:
  std::string text_;
};

// A text laid out by an edit mask: "0", "9", "#", "L", "l", "A", "a", "C", "c" take the
// text's next character, "\" makes the next mask character literal, any other
// character stands as it is; a mask's ";" sections after the first are not part of
// the layout.
std::string FormatMaskText(const std::string& mask, const std::string& text);

}  // namespace tools::cover_register
