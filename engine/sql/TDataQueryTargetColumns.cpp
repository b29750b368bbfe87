// TDataQuery: the check of INSERT's target columns and values: the columns named or
// given by "*", their count against the values, and constants that cannot go into
// their columns.

#include <cstring>

#include "engine/base/EngineErrors.h"
#include "engine/base/EngineTextValidators.h"
#include "engine/expr/CheckExpression.h"
#include "engine/expr/ExpTokenCodes.h"
#include "engine/expr/ExpressionTypeRules.h"
#include "engine/expr/ExpressionValues.h"
#include "engine/sql/SqlErrors.h"
#include "engine/sql/TDataQuery.h"
#include "engine/storage/TDataCursor.h"

namespace korvel {
namespace {

// Raised for a name that no source table has, and for a "*" that is not allowed or whose table is
// not found.
[[noreturn]] void RaiseUnknownTarget(const TUpdateField& field) {
  RaiseSqlError("Invalid column name '" + field.ColumnName + "'" + " or table correlation name " + "'" +
                field.TableAlias + "'" + " specified in table columns");
}

bool IsDateTime(uint8_t type) { return type == edtDate || type == edtTime || type == edtTimeStamp; }

// A text constant for a date, time or timestamp column becomes that column's value.
void ConvertDateTimeConstant(TExpToken& value, const TFieldDescriptor& column, const std::string& text) {
  // At least 17 bytes, and one more than the value holds, so a zero byte follows the copied text.
  // A value of 10 bytes gets a buffer of 17, of which at most 16 are filled.
  std::vector<uint8_t> buffer(std::max<size_t>(value.Value.size(), 16) + 1, 0);
  const std::string_view source = ValueText(value);
  std::memcpy(buffer.data(), source.data(), std::min(source.size(), buffer.size() - 1));
  // The text in the buffer is replaced in place by the binary date, time or timestamp, which is
  // what the copy at the end takes.
  if (!ParseDateTimeField(buffer.data(), buffer.size(), column.FieldType)) {
    RaiseSqlError("Date, time, or timestamp expression expected, instead found '" + text + "'" +
                  " in update values");
  }
  value.DataType = column.FieldType;
  value.SubType = column.SubType;
  value.Scale = column.Scale;
  // The size must be set before the copy below, which takes its length from DataSize: 8 bytes for
  // a timestamp, 4 for a date or a time.
  value.SetDataSize(column.FieldType == edtTimeStamp ? 8 : 4);
  std::memcpy(value.Value.data(), buffer.data(), static_cast<size_t>(value.DataSize));
}

}  // namespace

// The sources are opened first because the target columns are looked up through their cursors.
// RunInsertValues later relies on the driving source, the record buffer and the pairing of columns
// with values prepared here.
void TDataQuery::CheckInsertValues() {
  LiveResult = 1;
  OpenSources();
  AllocateSourceBuffers();
  DrivingSource = Sources.front().get();
  ResolveTargetColumns(true);
  CheckValueTypes();
}

// Rebuilds UpdateFields with one entry for each real column, in the order written, and with names
// and aliases as the table spells them.
void TDataQuery::ResolveTargetColumns(bool starAllowed) {
  std::vector<std::unique_ptr<TUpdateField>> columns;
  for (auto& entry : UpdateFields) {
    if (entry->ColumnName != "*") {
      int16_t number = 0;
      TSourceTable* table = FindSourceColumn(entry->TableAlias, entry->ColumnName, number);
      if (table == nullptr) RaiseUnknownTarget(*entry);
      entry->TargetField = table->Cursor->FindTableFieldDescByNumber(number);
      entry->FieldNumber = number;
      entry->ColumnName = entry->TargetField.Name;
      entry->TableAlias = table->Alias;
      // Moving the entry leaves a null pointer in UpdateFields until the whole list is replaced
      // after the loop.
      columns.push_back(std::move(entry));
      continue;
    }
    TSourceTable* table = entry->TableAlias.empty() ? Sources.front().get() : FindSourceTable(entry->TableAlias);
    if (!starAllowed || table == nullptr) RaiseUnknownTarget(*entry);
    // Columns come in order of position, but each is recorded by its FieldNo, which is what the
    // writing uses. For a table with a, b and a hidden h, "*" becomes a and b and so needs two
    // values.
    for (int position = 1; position <= table->Cursor->GetFieldCount(); ++position) {
      const TFieldDescriptor& field = table->Cursor->GetFieldDescByPosition(position);
      if (field.Hidden != 0) continue;
      auto column = std::make_unique<TUpdateField>(this);
      column->TargetField = table->Cursor->FindTableFieldDescByNumber(field.FieldNo);
      column->FieldNumber = static_cast<int16_t>(field.FieldNo);
      column->ColumnName = field.Name;
      column->TableAlias = table->Alias;
      columns.push_back(std::move(column));
    }
  }
  UpdateFields = std::move(columns);
  // Compared only after "*" is expanded. CheckValueTypes and RunInsertValues pair the two lists by
  // index and depend on equal lengths.
  if (UpdateFields.size() != UpdateValues.size()) {
    RaiseSqlError("The number of values must match the number of table columns");
  }
  ResultHasBlob = 0;
  for (const auto& column : UpdateFields) {
    if (column->TargetField.FieldType == edtBlob) ResultHasBlob = 1;
  }
}

void TDataQuery::CheckValueTypes() {
  const bool update = Kind == skUpdate;
  const ColumnResolver noColumns = [](TExpToken&) { return false; };
  for (size_t i = 0; i < UpdateValues.size(); ++i) {
    TUpdateValue& entry = *UpdateValues[i];
    const TFieldDescriptor& column = UpdateFields[i]->TargetField;
    // An UPDATE value may name source columns; an INSERT value may not, so its resolver knows
    // none.
    CheckExpression(KORVEL_SQLPARSE, "", "", true, false, update ? SourceColumnResolver() : noColumns, this, nullptr,
                    entry.Expression, update ? "update values" : "insert values");
    TExpToken& value = *entry.Expression;
    // Only constants can be judged now. NULL fits as it is, and the result of any other expression
    // is converted or refused by WriteTargetValue when it is written.
    if (value.Kind != ekConstant || value.IsNull || value.DataType == column.FieldType) continue;
    if (value.DataType == edtString && IsDateTime(column.FieldType)) {
      ConvertDateTimeConstant(value, column, entry.ExpressionText);
    } else if (!IsValidBinaryOperands(eoEqual, column.FieldType, column.SubType, value.SubType, value.DataType)) {
      RaiseSqlError("Type mismatch between column '" + column.Name + "'" + " and constant " + "'" +
                    entry.ExpressionText + "'" + " in update values");
    }
  }
}

}  // namespace korvel
