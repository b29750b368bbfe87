#include "tools/compare/RecordInsert.h"

#include "platform/access/SqlQuoting.h"
#include "platform/dataset/TField.h"

namespace tools::compare {

namespace {

void BindField(platform::TParam& parameter, const platform::TField& field) {
  using namespace platform;
  const TFieldType type = field.DataType();
  if (IsBlobFieldType(type)) {
    std::string bytes = field.AsString();
    if (bytes.empty()) return parameter.Clear();
    parameter.DataType = type == ftFmtMemo ? ftMemo : type;
    return parameter.SetValue(Variant(std::move(bytes)));
  }
  if (field.IsNull()) return parameter.Clear();
  switch (type) {
    case ftBoolean: return parameter.SetValue(Variant(field.AsBoolean() ? 1 : 0));
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint: return parameter.SetValue(Variant(static_cast<int64_t>(field.AsLargeInt())));
    case ftFloat:
    case ftCurrency: return parameter.SetValue(Variant(field.AsFloat()));
    case ftBCD: {
      const int64_t currency = field.AsCurrency();
      if (currency % 10000 == 0) return parameter.SetValue(Variant(static_cast<int64_t>(currency / 10000)));
      return parameter.SetValue(Variant(static_cast<double>(currency) / 10000.0));
    }
    case ftDate:
    case ftTime:
    case ftDateTime: return parameter.SetValue(Variant(field.AsDateTime()));
    default: parameter.DataType = ftString; return parameter.SetValue(Variant(field.AsString()));
  }
}

}  // namespace

RecordInsert::RecordInsert(platform::access::TADOConnection* connection, const std::string& table,
                           platform::TDataSet& record)
    : connection_(connection) {
  std::string places;
  for (int i = 0; i < record.FieldCount(); ++i) {
    platform::TField* field = record.Fields(i);
    places += i == 0 ? "?" : ", ?";
    fields_.push_back(field);
    parameters_.CreateParam(field->DataType(), field->FieldName(), platform::ptInput);
  }
  sql_ = "Insert Into " + platform::access::QuoteIdentifier(table) + " Values (" + places + ")";
}

void RecordInsert::Run() {
  for (size_t i = 0; i < fields_.size(); ++i) {
    platform::TParam& parameter = parameters_[static_cast<int>(i)];
    if (fields_[i]->ReadOnly())
      parameter.Clear();
    else
      BindField(parameter, *fields_[i]);
  }
  connection_->Execute(sql_, &parameters_);
}

}  // namespace tools::compare
