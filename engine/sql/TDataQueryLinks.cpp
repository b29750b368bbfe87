// TDataQuery as the owner of its expressions: sub-select columns and membership
// tests, the extra sources of LASTAUTOINC, and text searches through the source
// cursor a column belongs to.

#include "engine/expr/EvaluateExpression.h"
#include "engine/expr/ExpTokenBuilders.h"
#include "engine/expr/ExpressionValues.h"
#include "engine/sql/SqlColumnNodes.h"
#include "engine/sql/TDataQuery.h"
#include "engine/storage/TDataCursor.h"

namespace korvel {

// Backs the places where an expression needs a query or an open table. A sub-select is resolved to
// the type of its first result column; SubSelectHasMatch then filters its result by the tested
// value and looks for a remaining record. Table links are handed about as untyped pointers and
// cast back unchecked, so they must point to TSourceTable objects. A null link or a closed cursor
// yields 0 or false here instead of an error.
int32_t TDataQuery::SubSelectColumnCount(TDataQuery* query) {
  return query == nullptr ? 1 : static_cast<int32_t>(query->ResultFields.size());
}

bool TDataQuery::ResolveSubSelectColumn(TDataQuery* query, TExpToken& node) {
  if (query == nullptr || query->ResultFields.empty()) return false;
  const TResultField& first = *query->ResultFields.front();
  // With a live result the type is read from the source cursor's own field; otherwise the types
  // worked out for the result column serve.
  if (query->ResultIsSourceCursor) {
    int16_t number = 0;
    TSourceTable* table = query->FindSourceColumn(first.TableAlias, first.ColumnName, number);
    // The number stays 0 unless the look-up sets it, so a missing table and a missing column both
    // end here.
    if (table == nullptr || number == 0) return false;
    const TFieldDescriptor field = table->Cursor->GetTableFieldDesc(number);
    node.CorrelationName = table->Alias;
    TakeFieldType(node, field);
    return true;
  }
  node.FieldNumber = static_cast<uint16_t>(first.ResultFieldNumber);
  node.CorrelationName = first.TableAlias;
  node.DataType = first.ResultType;
  node.SubType = first.ResultSubType;
  node.DataSize = first.ResultSize;
  node.Scale = first.ResultScale;
  return true;
}

// The conditions are checked again at every run; a table already opened serves.
void* TDataQuery::AddAutoIncSource(std::string_view tableName) {
  for (const auto& extra : ExtraSources) {
    // Names are compared as written: two spellings of one table give two entries, each with its
    // own cursor.
    if (extra->WrittenName == tableName) return extra.get();
  }
  auto table = std::make_unique<TSourceTable>(this);
  table->WrittenName = tableName;
  table->SetTableName(tableName);
  table->Open(false);
  // Added only after Open has returned, so a failed open leaves no entry for a later call to find.
  // The link handed out stays valid when the list grows, because only the owning pointers move.
  ExtraSources.push_back(std::move(table));
  return ExtraSources.back().get();
}

int32_t TDataQuery::LastAutoInc(void* tableLink) {
  auto* table = static_cast<TSourceTable*>(tableLink);
  return table != nullptr && table->CursorOpen() ? table->Cursor->GetLastAutoInc() : 0;
}

bool TDataQuery::TextSearch(void* tableLink, uint16_t /*fieldNumber*/, std::string_view searchText,
                            const TExpToken& columnValue) {
  auto* table = static_cast<TSourceTable*>(tableLink);
  // The text searched is the value the caller passes, not one read from the cursor's record.
  if (table == nullptr || !table->CursorOpen() || columnValue.IsNull) return false;
  return table->Cursor->TextSearch(searchText, SearchedValueText(columnValue));
}

int32_t TDataQuery::TextOccurs(void* tableLink, uint16_t /*fieldNumber*/, std::string_view searchText,
                               const TExpToken& columnValue) {
  auto* table = static_cast<TSourceTable*>(tableLink);
  if (table == nullptr || !table->CursorOpen() || columnValue.IsNull) return 0;
  return table->Cursor->TextOccurs(searchText, SearchedValueText(columnValue));
}

bool TDataQuery::SubSelectHasMatch(TDataQuery* query, TExpToken& condition) {
  return query != nullptr && query->FilterSubSelectResult(condition);
}

// The membership filter: sub-select column = the tested value in the column's type.
// A NULL tested value matches nothing (it must not read as an IS NULL test).
bool TDataQuery::FilterSubSelectResult(TExpToken& condition) {
  const TExpToken* value = condition.Child;
  const TExpToken* column = condition.Right;
  if (value == nullptr || column == nullptr || value->IsNull || ResultCursor == nullptr) return false;
  const ConstantEvaluator copy = [](const TExpToken& node) { return CloneExpression(&node); };
  ExpressionHolder test = NewExpToken(ekBinary, eoEqual, "=");
  test->DataType = edtBoolean;
  test->SetDataSize(2);
  ExpressionHolder columnNode = NewExpToken(ekColumn, eoNone, column->ColumnName);
  columnNode->ColumnName = column->ColumnName;
  columnNode->FieldNumber = column->FieldNumber;
  columnNode->DataType = column->DataType;
  columnNode->SubType = column->SubType;
  columnNode->DataSize = column->DataSize;
  columnNode->Scale = column->Scale;
  // The column node must carry its type, size and scale by now, since the tested value is
  // converted to them.
  ExpressionHolder constant(EvaluateConstantAs(*columnNode, *value, copy));
  constant->Kind = ekConstant;
  constant->IsParameter = 1;  // a value, never a NULL test
  test->Child = columnNode.release();
  test->Right = constant.release();
  test->Child->Parent = test.get();
  test->Right->Parent = test.get();
  // The slot is kept between calls: the first adds and activates the filter, later ones swap its
  // expression under the same handle. Testing 5 and then 7 thus leaves one filter, for 7, not two
  // that must both hold.
  if (FilterHandles[1] != nullptr) {
    ResultCursor->ReplaceFilterExpression(test.release(), FilterHandles[1]);
  } else {
    FilterHandles[1] = ResultCursor->AddFilter(std::move(test), TFilterOptions{});
    ResultCursor->ActivateFilter(FilterHandles[1]);
  }
  return ResultCursor->GetRecordCount() > 0;
}

}  // namespace korvel
