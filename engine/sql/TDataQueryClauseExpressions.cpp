// TDataQuery: the expressions inside the clauses, read by the statement's expression
// parser with the permissions and the message context of each clause.

#include "engine/expr/ExpTokenBuilders.h"
#include "engine/expr/ExpressionPredicates.h"
#include "engine/sql/SqlColumnNodes.h"
#include "engine/sql/SqlTokens.h"
#include "engine/sql/TDataQuery.h"
#include "engine/sql/TQueryStatement.h"

namespace korvel {
namespace {

// Reads the expressions inside a statement's clauses and stores the parsed trees in the field,
// value or condition they belong to. The readers share one shape: name the clause in a
// ClauseContext for error messages, refuse an empty clause, then parse with the permission flags
// of that clause. Conditions from successive ParseCondition calls gather in WhereCondition, while
// MarkJoinCondition tags the nodes of a condition tree with their kind of join.
void TakeColumnNames(TResultField& field, const TExpToken& column) {
  field.TableAlias = column.CorrelationName;
  field.SetName(column.ColumnName);
}

}  // namespace

void TDataQuery::ParseSelectItem(TResultField& field) {
  TExpressionParser& parser = Parser();
  ClauseContext context(parser, "source column expression");
  RaiseIfNothingToRead(parser, "Source column expression is empty");
  parser.MarkStart();
  field.Expression = parser.ParseExpression(epAggregates | epAllColumns | epExtendedPredicates);
  field.ExpressionText = parser.MarkedText();
  const TExpToken& item = *field.Expression;
  // A bare column keeps its own names and leaves HasExpressionColumns alone.
  if (item.Kind == ekColumn) {
    field.IsExpression = 0;
    TakeColumnNames(field, item);
    return;
  }
  if (IsAggregateCall(item)) {
    field.AggregateKind = ResultAggregateKindOf(item.Operator);
    if (field.AggregateKind == rakAvg) HasAvg = 1;
    const TExpToken* argument = item.GetArgument(0);
    if (ContainsAggregate(argument)) parser.RaiseParseError("Aggregate functions cannot be nested");
    // SUM(Price) takes the names of Price and returns before the expression flags are set;
    // SUM(Price * 2) falls through to them. The null test must come before Kind is read.
    if (argument != nullptr && argument->Kind == ekColumn) {
      TakeColumnNames(field, *argument);
      field.DisplayName.clear();
      return;
    }
  } else if (ContainsAggregate(&item)) {
    // An aggregate has to be the top node of the item, so SUM(Price) + 1 is refused here.
    parser.RaiseParseError("Aggregate functions cannot be used within expressions");
  }
  field.IsExpression = 1;
  HasExpressionColumns = 1;
}

// INSERT reads a whole expression (an operator expression is refused when the
// statement runs), UPDATE a single operand.
void TDataQuery::ParseColumn(TUpdateField& field, bool singleOperand) {
  TExpressionParser& parser = Parser();
  ClauseContext context(parser, "table column");
  RaiseIfNothingToRead(parser, "Table column name is empty");
  parser.MarkStart();
  field.Expression = singleOperand ? parser.ParsePrimary(0) : parser.ParseExpression(0);
  // A quoted column name parses as a string constant. It becomes a column node before the names
  // are copied out below.
  if (IsStringConstant(*field.Expression)) MakeColumnOfStringConstant(*field.Expression);
  field.ExpressionText = parser.MarkedText();
  field.TableAlias = field.Expression->CorrelationName;
  field.ColumnName = field.Expression->ColumnName;
}

void TDataQuery::ParseValue(TUpdateValue& value) {
  TExpressionParser& parser = Parser();
  ClauseContext context(parser, "value expression");
  RaiseIfNothingToRead(parser, "Value expression is empty");
  parser.MarkStart();
  value.Expression = parser.ParseExpression(epParameters);
  value.ExpressionText = parser.MarkedText();
}

TExpToken* TDataQuery::ParseCondition(bool allowSubSelects) {
  TExpressionParser& parser = Parser();
  ClauseContext context(parser, "WHERE or JOIN clause");
  RaiseIfNothingToRead(parser, "WHERE or JOIN clause is empty");
  TExpToken* condition =
      parser.ParseExpression(epExtendedPredicates | epParameters | (allowSubSelects ? uint32_t{epSubSelects} : 0u));
  // Each further condition is joined on top with AND: conditions A, B and C read in turn give (A
  // AND B) AND C.
  if (WhereCondition == nullptr) {
    WhereCondition = condition;
  } else {
    ExpressionHolder both = NewExpToken(ekBinary, eoAnd, "AND");
    both->DataType = edtBoolean;
    both->Child = WhereCondition;
    both->Right = condition;
    WhereCondition = both.release();
  }
  // The caller gets just the part read by this call, not the combined tree. That part is now a
  // node inside WhereCondition, so it must not be freed separately.
  return condition;
}

void TDataQuery::ParseHavingCondition() {
  TExpressionParser& parser = Parser();
  ClauseContext context(parser, "HAVING clause");
  RaiseIfNothingToRead(parser, "HAVING clause is empty");
  HavingCondition = parser.ParseExpression(epAggregates);
}

// Walks down through NOT, AND and OR, setting JoinCondition on each node it visits. JoinMark goes
// just to comparisons of two columns: in A.Id = B.Id AND A.Qty > 5, the AND and both comparisons
// get JoinCondition, but the first comparison alone gets joinKind. The range test depends on the
// comparison operators lying together from eoEqual to eoLessEqual.
void TDataQuery::MarkJoinCondition(uint8_t joinKind, TExpToken* condition) {
  if (condition == nullptr) return;
  condition->JoinCondition = 1;
  if (condition->Kind == ekUnary && condition->Operator == eoNot) {
    MarkJoinCondition(joinKind, condition->Child);
  } else if (condition->Kind == ekBinary && (condition->Operator == eoAnd || condition->Operator == eoOr)) {
    MarkJoinCondition(joinKind, condition->Child);
    MarkJoinCondition(joinKind, condition->Right);
  } else if (condition->Kind == ekBinary && condition->Operator >= eoEqual && condition->Operator <= eoLessEqual &&
             condition->Child != nullptr && condition->Child->Kind == ekColumn && condition->Right != nullptr &&
             condition->Right->Kind == ekColumn) {
    condition->JoinMark = joinKind;
  }
}

}  // namespace korvel
