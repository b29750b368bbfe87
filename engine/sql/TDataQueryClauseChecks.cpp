// TDataQuery: the check of the clauses that name result columns: ORDER BY, GROUP BY,
// DISTINCT, HAVING and the column agreement of UNION parts.

#include "engine/base/EngineErrors.h"
#include "engine/expr/CheckExpression.h"
#include "engine/expr/ExpTokenBuilders.h"
#include "engine/expr/ExpressionPredicates.h"
#include "engine/expr/TExpTokenStack.h"
#include "engine/sql/SqlErrors.h"
#include "engine/sql/TDataQuery.h"
#include "platform/text/Gbk.h"

namespace korvel {
namespace {

// Clause entries are turned into result column numbers, so later steps can compare and use plain
// numbers instead of names. CheckQuery runs the HAVING check first, then ORDER BY, then GROUP BY
// or DISTINCT, all after the select list has filled ResultFields, which they search. HAVING is
// rewritten in place until it refers to result columns alone, since it is tested on a finished
// group's row. Whatever can't be resolved or sorted is refused through RaiseSqlError, and the code
// after each such call relies on it not returning.
constexpr size_t kMaxClauseColumns = 1024;

// Resolves one ORDER BY or GROUP BY entry to its result column's number.
template <typename Item>
TResultField& ResolveClauseColumn(const TDataQuery& query, Item& item, std::string_view clause) {
  const auto count = static_cast<int16_t>(query.ResultFields.size());
  // A number takes precedence over a name, and an entry with neither is refused as column 0.
  // Positions count from 1: with three result columns, 3 gives ResultFields[2] and 4 is refused.
  if (item.ColumnNumber != 0 || item.ColumnName.empty()) {
    if (item.ColumnNumber < 1 || item.ColumnNumber > count) {
      RaiseSqlError("Invalid column number '" + std::to_string(item.ColumnNumber) + "'" + " specified in " +
                    std::string(clause));
    }
    return *query.ResultFields[static_cast<size_t>(item.ColumnNumber - 1)];
  }
  int16_t number = 0;
  TResultField* field = query.FindResultColumn(false, item.ColumnName, number, item.TableAlias);
  if (field == nullptr) {
    RaiseSqlError("Invalid column name '" + item.ColumnName + "'" + " or table correlation name " + "'" +
                  item.TableAlias + "'" + " specified in " + std::string(clause));
  }
  item.ColumnNumber = number;
  return *field;
}

// Two trees alike for HAVING: names compared without case, a correlation name only
// when both give one, constants by type and value.
bool SameArgument(const TExpToken* a, const TExpToken* b) {
  // Two absent arguments are alike; an absent one never equals a present one.
  if (a == nullptr || b == nullptr) return a == b;
  if (a->Kind != b->Kind || a->Operator != b->Operator) return false;
  if (a->Kind == ekColumn) {
    if (!platform::GbkSameTextIgnoreAsciiCase(a->ColumnName, b->ColumnName)) return false;
    return a->CorrelationName.empty() || b->CorrelationName.empty() ||
           platform::GbkSameTextIgnoreAsciiCase(a->CorrelationName, b->CorrelationName);
  }
  if (a->Kind == ekConstant) {
    return a->IsNull == b->IsNull && platform::GbkSameTextIgnoreAsciiCase(a->Text, b->Text);
  }
  // Operands are compared place by place, so Qty * Price does not match Price * Qty.
  if (!SameArgument(a->Child, b->Child) || !SameArgument(a->Right, b->Right)) return false;
  // Equal counts let the loop use one index for both argument lists.
  if (a->ArgumentCount() != b->ArgumentCount()) return false;
  for (int32_t i = 0; i < a->ArgumentCount(); ++i) {
    if (!SameArgument(a->GetArgument(i), b->GetArgument(i))) return false;
  }
  return true;
}

bool IsAggregateNode(const TExpToken* node) {
  return node != nullptr && node->Kind == ekFunction && ResultAggregateKindOf(node->Operator) != rakNone;
}

}  // namespace

void TDataQuery::CheckOrderBy() {
  // 1024 entries pass, 1025 are refused.
  if (OrderByFields.size() > kMaxClauseColumns) {
    RaiseSqlError("Maximum number of columns (" + std::to_string(kMaxClauseColumns) + ") in ORDER BY clause " +
                  "exceeded");
  }
  for (auto& item : OrderByFields) {
    TResultField& field = ResolveClauseColumn(*this, *item, "ORDER BY clause");
    if (field.ResultType == edtBlob) {
      RaiseSqlError("Invalid column number '" + std::to_string(field.ResultFieldNumber) + "'" +
                    " specified in ORDER BY clause");
    }
    // From here on the entry holds its column's number however it was written, which is what
    // OrderByMatchesSortKeys compares.
    item->ColumnNumber = field.ResultFieldNumber;
  }
}

void TDataQuery::CheckGroupBy() {
  if (GroupByFields.size() > kMaxClauseColumns) {
    RaiseSqlError("Maximum number of columns (" + std::to_string(kMaxClauseColumns) + ") in GROUP BY clause " +
                  "exceeded");
  }
  for (auto& item : GroupByFields) {
    TResultField& field = ResolveClauseColumn(*this, *item, "GROUP BY clause");
    if (field.ResultType == edtBlob) {
      RaiseSqlError("Invalid BLOB column '" + field.DisplayName + "'" + " specified in GROUP BY clause");
    }
    item->ColumnNumber = field.ResultFieldNumber;
  }
}

void TDataQuery::CheckDistinct() {
  if (ResultFields.size() > kMaxClauseColumns) {
    RaiseSqlError("Maximum number of columns (" + std::to_string(kMaxClauseColumns) + ") in DISTINCT clause " +
                  "exceeded");
  }
  // DISTINCT compares whole rows, so one BLOB anywhere in the select list refuses the query.
  for (const auto& field : ResultFields) {
    if (field->ResultType == edtBlob) {
      RaiseSqlError("Invalid BLOB column '" + field->DisplayName + "'" + " specified in DISTINCT clause");
    }
  }
}

// True when ORDER BY asks for just the order of the grouping or DISTINCT keys. It compares column
// numbers, so the clause checks must have run first. A descending entry or a case-insensitive
// ORDER BY gives false.
bool TDataQuery::OrderByMatchesSortKeys() const {
  if (!HasOrderBy || OrderByNoCase) return false;
  if (HasGroupBy || AggregatesOnly) {
    // Both lists must agree in length and sequence: for GROUP BY 1, 2 an ORDER BY 1, 2 matches,
    // while ORDER BY 2, 1 or ORDER BY 1 alone does not.
    if (OrderByFields.size() != GroupByFields.size()) return false;
    for (size_t i = 0; i < OrderByFields.size(); ++i) {
      if (OrderByFields[i]->Descending || OrderByFields[i]->ColumnNumber != GroupByFields[i]->ColumnNumber) {
        return false;
      }
    }
    return true;
  }
  if (Distinct) {
    // The keys are all the result columns in select order, so three columns match only ORDER BY 1,
    // 2, 3.
    if (OrderByFields.size() != ResultFields.size()) return false;
    for (size_t i = 0; i < OrderByFields.size(); ++i) {
      if (OrderByFields[i]->Descending || OrderByFields[i]->ColumnNumber != static_cast<int16_t>(i + 1)) return false;
    }
    return true;
  }
  return false;
}

// Every aggregate call of HAVING becomes a reference to the result column that
// computes the same function over the same argument.
void TDataQuery::ResolveHavingAggregates(TExpToken*& node) {
  // `node` is a reference to the link that holds it, so assigning to it puts the replacement into
  // the tree. With SUM(Qty) displayed as Total, SUM(Qty) > 10 becomes Total > 10.
  if (node == nullptr) return;
  if (IsAggregateNode(node)) {
    const uint8_t kind = ResultAggregateKindOf(node->Operator);
    const TExpToken* argument = node->GetArgument(0);
    for (const auto& field : ResultFields) {
      if (field->AggregateKind != kind || field->Expression == nullptr) continue;
      if (!SameArgument(field->Expression->GetArgument(0), argument)) continue;
      ExpressionHolder column = NewExpToken(ekColumn, eoNone, field->DisplayName);
      column->ColumnName = field->DisplayName;
      // The parent must be copied before the old node is freed; `argument` points into that node
      // and is dead afterwards.
      column->Parent = node->Parent;
      FreeExpression(node);
      node = column.release();
      return;
    }
    // An aggregate is accepted in HAVING only if the select list computes it too.
    RaiseSqlError("Expression in HAVING clause not found in source columns");
  }
  ResolveHavingAggregates(node->Child);
  ResolveHavingAggregates(node->Right);
  for (TExpToken*& argument : node->Arguments) ResolveHavingAggregates(argument);
}

void TDataQuery::CheckHaving() {
  // Aggregates go first: the resolver below finds result columns only, and an aggregate's argument
  // need not be one.
  ResolveHavingAggregates(HavingCondition);
  const ColumnResolver columns = [this](TExpToken& column) {
    int16_t number = 0;
    TResultField* field = FindResultColumn(true, column.ColumnName, number, column.CorrelationName);
    if (field == nullptr) return false;
    column.FieldNumber = static_cast<uint16_t>(number);
    column.CorrelationName = field->TableAlias;
    // The value comes from the result row, through the reader HavingAccepts passes, so no source
    // table is attached.
    column.SourceTable = nullptr;
    column.DataType = field->ResultType;
    column.SubType = field->ResultSubType;
    column.DataSize = field->ResultSize;
    column.Scale = field->ResultScale;
    return true;
  };
  CheckExpression(KORVEL_SQLPARSE, "", "", true, true, columns, this, nullptr, HavingCondition, "HAVING clause");
  // The type is read after CheckExpression, which works it out from the column types set above.
  if (HavingCondition->DataType != edtBoolean) RaiseSqlError("HAVING clause must be a boolean expression");
}

// Compares this query with its direct child only, whose ResultFields must already be filled.
// Columns pair by position and must have the same ResultType; names, sizes and scales may differ,
// but a small integer beside an integer is refused.
void TDataQuery::CheckUnionColumns() const {
  if (UnionChild == nullptr) return;
  const std::string label = UnionAll ? "UNION ALL" : "UNION";
  if (UnionChild->ResultFields.size() != ResultFields.size()) {
    RaiseSqlError("The number of columns  in the " + label + " query must match the " +
                  " number of columns in the master query");
  }
  for (size_t i = 0; i < ResultFields.size(); ++i) {
    const TResultField& mine = *ResultFields[i];
    const TResultField& theirs = *UnionChild->ResultFields[i];
    if (mine.ResultType != theirs.ResultType) {
      RaiseSqlError("Type mismatch between column expression '" + theirs.ExpressionText + "'" + " in the " + label +
                    " query and " + "column expression " + "'" + mine.ExpressionText + "'" + " in the master query");
    }
  }
}

}  // namespace korvel
