#pragma once
// Parameters of an SQL text: name, type, value, and the stored form of the value
// (GetData / GetDataSize, the same forms fields use). ParseSQL finds the ":name"
// places of a text (outside quotes and brackets), turns each into "?" and can create
// one parameter per place, in order.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dataset/TFieldType.h"
#include "platform/dataset/Variant.h"

namespace platform {

class TField;

enum TParamType { ptUnknown, ptInput, ptOutput, ptInputOutput, ptResult };

class TParam {
 public:
  TParam(std::string name, TFieldType type, TParamType paramType)
      : Name(std::move(name)), DataType(type), ParamType(paramType) {}

  std::string Name;
  TFieldType DataType;
  TParamType ParamType;
  // Set when a program assigned the value (a value taken from a master is not bound).
  bool Bound = false;

  const Variant& Value() const { return value_; }
  void SetValue(const Variant& value);
  bool IsNull() const { return value_.IsNull(); }
  void Clear() { value_ = Variant(); }

  std::string AsString() const { return value_.AsString(); }
  void SetAsString(const std::string& value) { Assign(ftString, Variant(value)); }
  void SetAsInteger(int32_t value) { Assign(ftInteger, Variant(value)); }
  void SetAsFloat(double value) { Assign(ftFloat, Variant(value)); }
  void SetAsCurrency(int64_t value) { Assign(ftCurrency, Variant::FromCurrency(value)); }
  void SetAsBoolean(bool value) { Assign(ftBoolean, Variant(value)); }
  void SetAsDate(double value) { Assign(ftDate, Variant::FromDateTime(value)); }
  void SetAsTime(double value) { Assign(ftTime, Variant::FromDateTime(value)); }
  void SetAsDateTime(double value) { Assign(ftDateTime, Variant::FromDateTime(value)); }
  void SetAsMemo(const std::string& value) { Assign(ftMemo, Variant(value)); }
  // The type and current value of `field`; the parameter stays not bound.
  void AssignField(const TField& field);

  // Bytes of the stored form: a text's length + 1 for strings and memos, a blob's
  // length, the type's size otherwise.
  int GetDataSize() const;
  // Writes the stored form of the value into `buffer` (GetDataSize bytes).
  void GetData(void* buffer) const;

 private:
  void Assign(TFieldType type, const Variant& value);
  Variant value_;
};

class TParams {
 public:
  int Count() const { return static_cast<int>(items_.size()); }
  TParam& operator[](int index) { return *items_.at(index); }
  const TParam& operator[](int index) const { return *items_.at(index); }

  TParam& CreateParam(TFieldType type, std::string name, TParamType paramType);
  void Clear() { items_.clear(); }
  TParam* FindParam(std::string_view name) const;
  // Raises "Parameter '%s' not found".
  TParam& ParamByName(std::string_view name) const;
  // Copies the value, type and bound mark of every parameter of `source` whose name
  // this list holds too.
  void AssignValues(const TParams& source);

  // The text with every ":name" place replaced by "?" ("::" stands for a colon); with
  // `doCreate` one parameter per place is appended, in order.
  std::string ParseSQL(std::string_view sql, bool doCreate);

 private:
  std::vector<std::unique_ptr<TParam>> items_;
};

}  // namespace platform
