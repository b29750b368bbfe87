#include "tools/compare/RecordInsert.h"

#include <algorithm>

#include "platform/access/JetCommand.h"
#include "platform/access/PostedCell.h"
#include "platform/access/SqlQuoting.h"
#include "platform/dataset/TField.h"

namespace tools::compare {

namespace {

// A blob field of `type` holding `bytes`.
void BindBlob(platform::TParam& parameter, platform::TFieldType type, std::string bytes) {
  if (bytes.empty()) return parameter.Clear();
  parameter.DataType = type == platform::ftFmtMemo ? platform::ftMemo : type;
  parameter.SetValue(platform::Variant(std::move(bytes)));
}

void BindField(platform::TParam& parameter, const platform::TField& field) {
  using platform::access::AccessCell;
  const platform::TFieldType type = field.DataType();
  if (platform::IsBlobFieldType(type)) return BindBlob(parameter, type, field.AsString());
  AccessCell cell = platform::access::PostedCell(field);
  switch (cell.kind) {
    case AccessCell::Integer: return parameter.SetValue(platform::Variant(cell.integer));
    case AccessCell::Real: return parameter.SetValue(platform::Variant(cell.real));
    case AccessCell::Text:
      parameter.DataType = platform::ftString;
      return parameter.SetValue(platform::Variant(std::move(cell.bytes)));
    default: return parameter.Clear();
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
  given_.assign(fields_.size(), 0);
  bytes_.resize(fields_.size());
  sql_ = "Insert Into " + platform::access::QuoteIdentifier(table) + " Values (" + places + ")";
  // What the connection's Execute makes of the text on every call, made once.
  jetSql_ = platform::TParams().ParseSQL(sql_, false);
}

std::string* RecordInsert::GivenBytes(const platform::TField* field) {
  const auto at = std::find(fields_.begin(), fields_.end(), field);
  if (at == fields_.end() || !platform::IsBlobFieldType(field->DataType()) || field->ReadOnly()) return nullptr;
  const size_t i = static_cast<size_t>(at - fields_.begin());
  given_[i] = 1;
  return &bytes_[i];
}

void RecordInsert::Run() { Run(static_cast<int>(fields_.size()), {}, {}); }

bool RecordInsert::LongIntegersFrom(int first) const {
  for (size_t i = static_cast<size_t>(std::max(first, 0)); i < fields_.size(); ++i)
    if (fields_[i]->DataType() != platform::ftInteger || fields_[i]->ReadOnly()) return false;
  return true;
}

void RecordInsert::Run(int first, const std::vector<int32_t>& values, const std::vector<uint8_t>& held) {
  for (size_t i = 0; i < fields_.size(); ++i) {
    platform::TParam& parameter = parameters_[static_cast<int>(i)];
    if (given_[i]) {
      BindBlob(parameter, fields_[i]->DataType(), bytes_[i]);
    } else if (static_cast<int>(i) >= first) {
      // As BindField binds a long integer field that holds the number.
      if (held[i])
        parameter.SetValue(platform::Variant(static_cast<int64_t>(values[i])));
      else
        parameter.Clear();
    } else if (fields_[i]->ReadOnly()) {
      parameter.Clear();
    } else {
      BindField(parameter, *fields_[i]);
    }
  }
  platform::access::ExecuteJet(*connection_, jetSql_, sql_, &parameters_);
}

}  // namespace tools::compare
