#include "shell/maintenance/TemplateRowInsert.h"

#include <algorithm>
#include <utility>

#include "platform/access/AccessColumns.h"
#include "platform/access/AccessError.h"
#include "platform/access/SqlQuoting.h"
#include "platform/access/TADOConnection.h"
#include "platform/access/TADOQuery.h"
#include "platform/dataset/FieldKinds.h"
#include "platform/dataset/TField.h"

namespace shell {

using platform::TField;
using platform::Variant;

namespace {

bool IsMemo(platform::TFieldType type) { return type == platform::ftMemo || type == platform::ftFmtMemo; }

// A blob's bytes as a posted record binds them: none as NULL, a memo's as text, any
// other's as a blob.
void SetBlobParameter(platform::TParam& parameter, platform::TFieldType type, const std::string& bytes) {
  parameter.DataType = IsMemo(type) ? platform::ftString : platform::ftBlob;
  parameter.SetValue(bytes.empty() ? Variant() : Variant(bytes));
}

// The value a posted record binds for the field, and the type that makes the layer
// bind it so.
void SetParameter(platform::TParam& parameter, const TField& field) {
  const platform::TFieldType type = field.DataType();
  if (platform::IsBlobFieldType(type)) {
    const std::vector<uint8_t> bytes = field.AsBytes();
    return SetBlobParameter(parameter, type, std::string(bytes.begin(), bytes.end()));
  }
  parameter.DataType = platform::ftString;
  switch (type) {
    case platform::ftSmallint:
    case platform::ftInteger:
    case platform::ftWord:
    case platform::ftAutoInc:
    case platform::ftLargeint: return parameter.SetValue(Variant(field.AsLargeInt()));
    case platform::ftBoolean: return parameter.SetValue(Variant(static_cast<int64_t>(field.AsBoolean())));
    case platform::ftFloat:
    case platform::ftCurrency: return parameter.SetValue(Variant(field.AsFloat()));
    case platform::ftBCD: {
      const int64_t currency = field.AsCurrency();
      if (currency % 10000 == 0) return parameter.SetValue(Variant(currency / 10000));
      return parameter.SetValue(Variant(static_cast<double>(currency) / 10000.0));
    }
    case platform::ftDate:
    case platform::ftTime:
    case platform::ftDateTime: return parameter.SetValue(Variant(field.AsDateTime()));
    default: return parameter.SetValue(Variant(field.AsString()));
  }
}

}  // namespace

TemplateRowInsert::TemplateRowInsert(platform::access::TADOQuery& destination,
                                     platform::access::TADOConnection* connection, std::string table)
    : connection_(connection), table_(std::move(table)), fileName_(connection->FileName()) {
  for (int i = 0; i < destination.FieldCount(); ++i) {
    const TField* field = destination.Fields(i);
    if (field->FieldNo() <= 0 || field->DataType() == platform::ftAutoInc) continue;
    record_.FieldDefs().Add(field->FieldName(), field->DataType(), field->Size());
  }
  record_.Open();
  record_.Append();
}

TField* TemplateRowInsert::TakeField(const std::string& name, bool direct) {
  TField* field = record_.FindField(name);
  if (field && std::find(taken_.begin(), taken_.end(), field) == taken_.end()) {
    taken_.push_back(field);
    direct_.push_back(direct && platform::IsBlobFieldType(field->DataType()));
    bytes_.emplace_back();
  }
  return field;
}

void TemplateRowInsert::SetBytes(const TField* field, std::string bytes) {
  const auto at = std::find(taken_.begin(), taken_.end(), field);
  bytes_[static_cast<size_t>(at - taken_.begin())] = std::move(bytes);
}

void TemplateRowInsert::StartRow() {
  for (size_t i = 0; i < taken_.size(); ++i) {
    if (direct_[i])
      bytes_[i].clear();
    else
      taken_[i]->Clear();
  }
}

std::string TemplateRowInsert::InsertText(const std::vector<TField*>& written) {
  std::vector<bool> choice;
  for (TField* field : taken_) choice.push_back(std::find(written.begin(), written.end(), field) != written.end());
  std::string& text = texts_[choice];
  if (!text.empty()) return text;
  text = "INSERT INTO " + platform::access::QuoteIdentifier(table_);
  if (written.empty()) return text += " DEFAULT VALUES";
  std::string names, places;
  for (size_t i = 0; i < written.size(); ++i) {
    names += (i ? ", " : "") + platform::access::QuoteIdentifier(written[i]->FieldName());
    places += (i ? ", :v" : ":v") + std::to_string(i);
  }
  return text += " (" + names + ") VALUES (" + places + ")";
}

// The layer refuses a text longer than its column's width in characters.
void TemplateRowInsert::CheckTextWidths(const std::vector<TField*>& written) const {
  for (const TField* field : written) {
    if (field->DataType() != platform::ftWideString || field->IsNull()) continue;
    if (platform::access::GbkCharacterCount(field->AsString()) <= static_cast<size_t>(field->Size())) continue;
    platform::LayerFault fault = platform::access::TooLongFault(table_ + "." + field->FieldName(), field->Size());
    fault.file = fileName_;
    const std::string message = fault.detail;
    platform::access::RaiseAccessFault(std::move(fault), message);
  }
}

void TemplateRowInsert::Insert() {
  // A blob asked for is written even when empty; another value only when it is set.
  std::vector<TField*> written;
  for (TField* field : taken_)
    if (platform::IsBlobFieldType(field->DataType()) || !field->IsNull()) written.push_back(field);
  CheckTextWidths(written);
  while (params_.Count() < static_cast<int>(written.size()))
    params_.CreateParam(platform::ftString, "v" + std::to_string(params_.Count()), platform::ptInput);
  for (size_t i = 0; i < written.size(); ++i) {
    const size_t at = static_cast<size_t>(std::find(taken_.begin(), taken_.end(), written[i]) - taken_.begin());
    if (direct_[at])
      SetBlobParameter(params_[static_cast<int>(i)], written[i]->DataType(), bytes_[at]);
    else
      SetParameter(params_[static_cast<int>(i)], *written[i]);
  }
  const std::string text = InsertText(written);
  connection_->Execute(text, &params_);
}

}  // namespace shell
