/*
 * Gives filter expressions over a cursor's table their column descriptions, record values and text
 * matches, and passes sub-select and auto-increment questions on to an SQL statement. The function
 * from ColumnInfo has to run on a column node first, because it stores the field number by which
 * the function from Columns finds the value in a record. Both functions capture this object by
 * pointer, so it must outlive them. The statement's methods all go through Statement(), which
 * separates a cursor without a statement, answered with a default, from one whose statement is
 * gone, which is an error.
 */
#include "engine/storage/TFilterLinks.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "engine/base/EngineErrors.h"
#include "engine/expr/ExpressionValues.h"
#include "engine/storage/TDataCursor.h"

namespace korvel {

uint16_t TFilterLinks::ParserErrorCode() const { return KORVEL_INVALIDFILTER; }

std::string TFilterLinks::ParserTableName() const { return cursor_.TableName(); }

std::string TFilterLinks::ParserContext() const { return "filter expression"; }

ColumnResolver TFilterLinks::ColumnInfo() {
  return [this](TExpToken& column) {
    const TFieldDescriptor* found = cursor_.TableFieldNamed(column.ColumnName);
    // A descriptor numbered 0 is refused just as an unknown name is, and the node is left
    // untouched.
    if (found == nullptr || found->FieldNo == 0) return false;
    const TFieldDescriptor& field = *found;
    column.FieldNumber = field.FieldNo;
    column.DataType = field.FieldType;
    column.SubType = field.SubType;
    column.DataSize = field.Size;
    column.Scale = field.Scale;
    column.SourceTable = &cursor_;
    return true;
  };
}

// The value of the column's field in the record buffer with its null flag; a string's
// size is its length + 1. A blob that is not null is read whole (a memo with one byte
// more for its terminator).
ColumnReader TFilterLinks::Columns() {
  return [this](const void* recordData, TExpToken& column) {
    // A node that already names a source table keeps it, but the field number is still looked up
    // in this cursor's table.
    if (column.SourceTable == nullptr) column.SourceTable = &cursor_;
    const auto* record = static_cast<const uint8_t*>(recordData);
    const TFieldDescriptor field = cursor_.FindTableFieldDescByNumber(column.FieldNumber);
    if (field.FieldType == edtBlob) {
      ReadBlobColumn(field, record, column);
      return;
    }
    // An ordinary field starts with a flag byte, 0 for null, and its value follows. An
    // auto-increment field has no flag and is never null. With Offset 10, an ordinary value starts
    // at byte 11, an auto-increment one at byte 10.
    const bool autoIncrement = field.IsAutoIncrement();
    const uint8_t* value = record + field.Offset + (autoIncrement ? 0 : 1);
    const bool isNull = !autoIncrement && record[field.Offset] == 0;
    const int32_t size = autoIncrement ? 4 : field.PhysicalSize;
    // The spare byte stays zero after the copy, so a string that fills its field is still
    // terminated: a size of 20 gets 21 bytes. A null value leaves the buffer all zeros.
    column.SetDataSize(std::max<int32_t>(size, 1) + 1);
    std::fill(column.Value.begin(), column.Value.end(), 0);
    if (!isNull) std::memcpy(column.Value.data(), value, static_cast<size_t>(size));
    column.IsNull = isNull ? 1 : 0;
    if (field.FieldType == edtString) {
      const auto* text = reinterpret_cast<const char*>(column.Value.data());
      // The search for the end stops at the field's size. "abc" in a field of 20 gives 4, and a
      // null string gives 1.
      column.SetDataSize(static_cast<int32_t>(strnlen(text, static_cast<size_t>(size))) + 1);
    } else {
      column.SetDataSize(size);
    }
  };
}

void TFilterLinks::ReadBlobColumn(const TFieldDescriptor& field, const uint8_t* record, TExpToken& column) {
  const std::optional<std::string> value = cursor_.MemoFieldText(field, record);
  const bool memo = field.SubType == edsMemo;
  const int32_t size = value ? static_cast<int32_t>(value->size()) : 0;
  // At least one byte is held while the value is copied, even for an empty or null blob; the last
  // call then sets the true size. A memo "abc" ends with 4, another blob of three bytes with 3,
  // and an empty one with 0.
  column.SetDataSize(std::max<int32_t>(size + (memo ? 1 : 0), 1));
  std::fill(column.Value.begin(), column.Value.end(), 0);
  if (value) std::memcpy(column.Value.data(), value->data(), value->size());
  // Null means that no value came back; an empty value is present and so not null.
  column.IsNull = value ? 0 : 1;
  column.SetDataSize(size + (memo ? 1 : 0));
}

bool TFilterLinks::TextSearch(void* /*tableLink*/, uint16_t /*fieldNumber*/, std::string_view searchText,
                              const TExpToken& columnValue) {
  // A null column matches nothing, and its text is not searched.
  return !columnValue.IsNull && cursor_.TextSearch(searchText, SearchedValueText(columnValue));
}

int32_t TFilterLinks::TextOccurs(void* /*tableLink*/, uint16_t /*fieldNumber*/, std::string_view searchText,
                                 const TExpToken& columnValue) {
  return columnValue.IsNull ? 0 : cursor_.TextOccurs(searchText, SearchedValueText(columnValue));
}

TExpressionLinks* TFilterLinks::Statement() const {
  // No link at all is the normal case of a filter set without a statement. A link whose pointer
  // was cleared raises instead, so a clone cannot quietly go on with default answers.
  if (statement_ == nullptr) return nullptr;
  if (statement_->links == nullptr) {
    const std::string table = cursor_.TableName();
    RaiseErrorWithContext(KORVEL_INVALIDFILTER,
                          ErrorContext{.table = table, .message = "the statement whose sub-select it tests is freed"});
  }
  return statement_->links;
}

int32_t TFilterLinks::SubSelectColumnCount(TDataQuery* query) {
  TExpressionLinks* statement = Statement();
  // Without a statement a sub-select counts as one column, while resolving or matching it fails.
  return statement != nullptr ? statement->SubSelectColumnCount(query) : 1;
}

bool TFilterLinks::ResolveSubSelectColumn(TDataQuery* query, TExpToken& node) {
  TExpressionLinks* statement = Statement();
  return statement != nullptr && statement->ResolveSubSelectColumn(query, node);
}

void* TFilterLinks::AddAutoIncSource(std::string_view tableName) {
  TExpressionLinks* statement = Statement();
  return statement != nullptr ? statement->AddAutoIncSource(tableName) : nullptr;
}

int32_t TFilterLinks::LastAutoInc(void* tableLink) {
  TExpressionLinks* statement = Statement();
  return statement != nullptr ? statement->LastAutoInc(tableLink) : 0;
}

bool TFilterLinks::SubSelectHasMatch(TDataQuery* query, TExpToken& condition) {
  TExpressionLinks* statement = Statement();
  return statement != nullptr && statement->SubSelectHasMatch(query, condition);
}

}  // namespace korvel
