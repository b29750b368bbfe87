#pragma once
// Variant: the value a field, a parameter or a search key carries when its type is not
// known at compile time. Text is GBK bytes; a currency counts ten-thousandths; a
// date-time counts days from 1899-12-30 with the time of day as its fraction.
// Conversions between kinds follow the field texts of the dataset framework ("." as
// decimal separator, "True"/"False"); a text that does not convert raises EConvertError.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class VarType { Null, Boolean, Integer, Double, Currency, DateTime, String, Bytes, Array };

class Variant {
 public:
  Variant() = default;
  Variant(bool value);
  Variant(int value);
  Variant(int64_t value);
  Variant(double value);
  Variant(std::string value);
  Variant(const char* value);
  Variant(std::vector<Variant> elements);

  static Variant Null() { return Variant(); }
  static Variant FromCurrency(int64_t tenThousandths);
  static Variant FromDateTime(double days);
  static Variant FromBytes(std::vector<uint8_t> bytes);

  VarType Type() const { return type_; }
  bool IsNull() const { return type_ == VarType::Null; }
  bool IsArray() const { return type_ == VarType::Array; }

  bool AsBoolean() const;
  int64_t AsInteger() const;
  double AsFloat() const;
  int64_t AsCurrency() const;  // ten-thousandths, rounded half away from zero
  double AsDateTime() const;
  std::string AsString() const;  // Null gives ""
  std::vector<uint8_t> AsBytes() const;
  const std::vector<Variant>& Elements() const;  // empty unless an array

  // Same kind and same value (arrays element by element); Null equals only Null.
  bool operator==(const Variant& other) const;

  // The value appended to `out` as a few bytes (its kind, then its number or its
  // bytes), for holding many values without an object each; TakePacked gives back a
  // value equal to it, of the same kind, from the front of `packed` and moves past it.
  void AppendPacked(std::string& out) const;
  static Variant TakePacked(std::string_view& packed);
  // The bytes of the packed value at the front of `packed`, moved past without the
  // value made.
  static std::string_view TakePackedBytes(std::string_view& packed);
  // What AppendPacked appends for a null, a text or a whole number, without the value
  // made first: a reader of many stored values packs them straight from their bytes.
  static void AppendPackedNull(std::string& out);
  static void AppendPackedText(std::string& out, std::string_view text);
  static void AppendPackedInteger(std::string& out, int64_t value);

 private:
  VarType type_ = VarType::Null;
  int64_t integer_ = 0;  // Boolean, Integer, Currency
  double real_ = 0;      // Double, DateTime
  std::string bytes_;    // String, Bytes
  std::shared_ptr<const std::vector<Variant>> elements_;
};

}  // namespace platform
