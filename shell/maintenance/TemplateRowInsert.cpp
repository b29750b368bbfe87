#include "shell/maintenance/TemplateRowInsert.h"

#include <utility>

#include "platform/access/AccessError.h"
#include "platform/access/AccessRowReader.h"
#include "platform/access/SqlQuoting.h"
#include "platform/access/SqliteStatement.h"
#include "platform/access/TADOConnection.h"
#include "platform/access/TADOQuery.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TParams.h"

namespace shell {

using platform::TField;
using platform::access::SqliteStatement;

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

TemplateRowInsert::~TemplateRowInsert() = default;

void TemplateRowInsert::Take(const std::string& name, const platform::access::AccessColumn& source,
                             size_t sourceIndex, TemplateTransfer transfer) {
  TField* field = record_.FindField(name);
  if (!field) return;
  for (const Taken& taken : taken_)
    if (record_.FindField(taken.name) == field) return;
  taken_.push_back({name, source, sourceIndex, transfer});
}

// The scratch row of the source's types, and each column's transfer.
void TemplateRowInsert::StartTransfers() {
  for (const Taken& taken : taken_) {
    // An identity reads as the whole number it holds.
    const platform::TFieldType type = taken.source.type == platform::ftAutoInc ? platform::ftInteger : taken.source.type;
    source_.FieldDefs().Add(taken.source.name, type, taken.source.size).Precision = taken.source.precision;
  }
  source_.Open();
  source_.Append();
  transfers_.reserve(taken_.size());
  for (size_t i = 0; i < taken_.size(); ++i)
    transfers_.emplace_back(taken_[i].source, source_.Fields(static_cast<int>(i)), record_.FindField(taken_[i].name),
                            taken_[i].transfer);
  values_.resize(taken_.size());
  written_.resize(taken_.size());
}

// The layer refuses a text longer than its column's width in characters.
void TemplateRowInsert::CheckTextWidths() const {
  for (size_t i = 0; i < values_.size(); ++i) {
    const TField& field = transfers_[i].Target();
    if (values_[i].kind != TransferredValue::Text || field.DataType() != platform::ftWideString) continue;
    const size_t width = static_cast<size_t>(field.Size());
    if (values_[i].bytes.size() <= width || platform::access::GbkCharacterCount(values_[i].bytes) <= width) continue;
    platform::LayerFault fault = platform::access::TooLongFault(table_ + "." + field.FieldName(), field.Size());
    fault.file = fileName_;
    const std::string message = fault.detail;
    platform::access::RaiseAccessFault(std::move(fault), message);
  }
}

// The insert naming the columns written, prepared on the first row that writes them.
// Its errors quote it with named places, as the program's statement text.
SqliteStatement& TemplateRowInsert::StatementFor(const std::vector<bool>& written) {
  if (lastStatement_ < statements_.size() && statements_[lastStatement_].written == written)
    return *statements_[lastStatement_].statement;
  for (size_t i = 0; i < statements_.size(); ++i) {
    if (statements_[i].written != written) continue;
    lastStatement_ = i;
    return *statements_[i].statement;
  }
  std::string text = "INSERT INTO " + platform::access::QuoteIdentifier(table_);
  std::string names, places;
  int count = 0;
  for (size_t i = 0; i < written.size(); ++i) {
    if (!written[i]) continue;
    names += (count ? ", " : "") + platform::access::QuoteIdentifier(transfers_[i].Target().FieldName());
    places += (count ? ", :v" : ":v") + std::to_string(count);
    ++count;
  }
  text += count ? " (" + names + ") VALUES (" + places + ")" : " DEFAULT VALUES";
  platform::TParams none;
  const platform::access::JetStatement insert = connection_->Translate(none.ParseSQL(text, false));
  statements_.push_back({written, std::make_unique<SqliteStatement>(connection_->Handle(), insert.sql, text)});
  lastStatement_ = statements_.size() - 1;
  return *statements_.back().statement;
}

void TemplateRowInsert::Insert(const platform::access::AccessRowReader& row) {
  if (transfers_.size() != taken_.size()) StartTransfers();
  for (size_t i = 0; i < transfers_.size(); ++i) {
    values_[i] = transfers_[i].Convert(row.Cell(taken_[i].sourceIndex));
    written_[i] = values_[i].kind != TransferredValue::Unwritten;
  }
  CheckTextWidths();
  SqliteStatement& statement = StatementFor(written_);
  int place = 0;
  for (const TransferredValue& value : values_) {
    switch (value.kind) {
      case TransferredValue::Unwritten: continue;
      case TransferredValue::Null: statement.BindNull(++place); break;
      case TransferredValue::Integer: statement.BindInteger(++place, value.integer); break;
      case TransferredValue::Real: statement.BindDouble(++place, value.real); break;
      case TransferredValue::Text: statement.BindText(++place, value.bytes, SqliteStatement::kBytesKept); break;
      case TransferredValue::Blob: statement.BindBlob(++place, value.bytes, SqliteStatement::kBytesKept); break;
    }
  }
  statement.Step();
  sqlite3_reset(statement.Handle());
}

}  // namespace shell
