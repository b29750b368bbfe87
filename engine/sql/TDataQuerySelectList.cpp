// TDataQuery: the result columns of a SELECT: "*" expanded, every column typed,
// bound to its source table and named.

#include <algorithm>

#include "engine/base/EngineErrors.h"
#include "engine/expr/CheckExpression.h"
#include "engine/expr/ExpTokenBuilders.h"
#include "engine/expr/ExpressionPredicates.h"
#include "engine/sql/SqlErrors.h"
#include "engine/sql/TDataQuery.h"
#include "engine/sql/TQueryStatement.h"
#include "engine/storage/TDataCursor.h"
#include "platform/text/Gbk.h"

namespace korvel {
namespace {

// Turns the parsed select list into the final result columns, working on ResultFields, whose order
// is the column order of the result. CheckSelectList makes three passes: stars are replaced by the
// visible fields of their tables, expressions are resolved and typed, and columns are bound to a
// source table, numbered and given a distinct name. The order matters, because typing needs the
// expanded list and binding uses the table and column names that typing lifts out of simple
// expressions. Source tables need their Cursor beforehand, as field descriptions are read from it.
constexpr size_t kMaxResultColumns = 1024;
constexpr size_t kMaxResultName = 30;
constexpr uint8_t kMaxExpressionSize = 251;

std::string InvalidColumnMessage(const std::string& column, const std::string& table, std::string_view place) {
  return "Invalid column name '" + column + "'" + " or table correlation name " + "'" + table + "'" +
         " specified in " + std::string(place);
}

// The last `count` bytes of a GBK text, starting on a character edge.
std::string LastCharacters(const std::string& text, size_t count) {
  if (text.size() <= count) return text;
  // Cutting has to walk from the front, since a GBK trail byte may look like a lead byte when read
  // from the back. The result can be shorter than count: one ASCII and two double-byte characters
  // cut to 3 bytes leave 2.
  size_t at = 0;
  while (text.size() - at > count) at += platform::IsGbkLeadByte(static_cast<unsigned char>(text[at])) ? 2 : 1;
  return text.substr(std::min(at, text.size()));
}

bool IsColumnOrColumnAggregate(const TExpToken* node) {
  if (node == nullptr) return false;
  if (node->Kind == ekColumn) return true;
  return node->Kind == ekFunction && AggregateCodeOf(node->Text) != 0 && node->GetArgument(0) != nullptr &&
         node->GetArgument(0)->Kind == ekColumn;
}

// The result type of an aggregate over its expression's type.
void SetAggregateResultType(TResultField& field) {
  // Integer sums get a wider type so that the total has room; a type not listed, and Min and Max
  // throughout, keep what the caller copied into the result type and size beforehand.
  const uint8_t type = field.ExpressionType;
  switch (field.AggregateKind) {
    case rakSum:
    case rakRunSum:
      if (type == edtSmallInt || type == edtWord) {
        field.ResultType = edtInteger;
        field.ResultSize = 4;
      } else if (type == edtInteger) {
        field.ResultType = edtLargeInt;
        field.ResultSize = 8;
      }
      break;
    case rakAvg:
      if (type == edtSmallInt || type == edtInteger || type == edtWord || type == edtLargeInt) {
        field.ResultType = edtFloat;
        field.ResultSize = 8;
      }
      break;
    case rakCount:
      field.ResultType = edtInteger;
      field.ResultSize = 4;
      break;
    default: break;
  }
  if (field.AggregateKind != rakNone) field.ResultSubType = field.ResultType == edtBCD ? field.ResultSubType : 0;
}

// Both tables are indexed by aggregate kind up to rakCount, so their entries must keep the order
// of those values.
const char* const kKindPrefix[] = {"", "Sum Of ", "Running Sum Of ", "Min Of ", "Max Of ", "Average Of ", "Count Of "};
const char* const kKindDefault[] = {"Expression",      "Sum Of Expr",     "Running Sum Of Expr", "Min Of Expr",
                                    "Max Of Expr",     "Average Of Expr", "Count Of Expr"};

}  // namespace

std::string TDataQuery::MakeResultColumnName(const std::string& columnText, const std::string& alias,
                                             const TResultField* self, uint8_t kind) const {
  std::string base = LastCharacters(alias, kMaxResultName);
  const uint8_t k = kind <= rakCount ? kind : 0;
  // With no alias, a sum over Price becomes Sum Of Price, and one without a column text becomes
  // Sum Of Expr.
  if (base.empty()) base = columnText.empty() ? kKindDefault[k] : kKindPrefix[k] + columnText;
  const auto taken = [&](const std::string& name) {
    return std::any_of(ResultFields.begin(), ResultFields.end(), [&](const auto& other) {
      return other.get() != self && platform::GbkSameTextIgnoreAsciiCase(other->DisplayName, name);
    });
  };
  std::string candidate = base;
  for (int n = 1; taken(candidate); ++n) {
    const std::string suffix = "_" + std::to_string(n);
    std::string stem = base;
    // The suffix takes the place of leading bytes in a long name: a 30-byte ASCII base with _1
    // keeps its last 28 bytes, giving 30 again. Starting from base on each try keeps suffixes from
    // piling up.
    if (stem.size() + suffix.size() > kMaxResultName) stem = LastCharacters(base, kMaxResultName - suffix.size());
    candidate = stem + suffix;
  }
  return candidate;
}

TResultField* TDataQuery::FindResultColumn(bool includeAggregates, const std::string& name, int16_t& fieldNumber,
                                           const std::string& table) const {
  for (const auto& field : ResultFields) {
    const bool countable = includeAggregates || field->AggregateKind == rakNone;
    bool match = false;
    if (!table.empty()) {
      match = countable && platform::GbkSameTextIgnoreAsciiCase(field->TableAlias, table) &&
              platform::GbkSameTextIgnoreAsciiCase(field->ColumnName, name);
    } else {
      // The display name matches even for an aggregate that is not countable: for SUM(A) AS Total
      // with includeAggregates false, A does not find the field but Total does.
      match = (countable && platform::GbkSameTextIgnoreAsciiCase(field->ColumnName, name)) ||
              platform::GbkSameTextIgnoreAsciiCase(field->DisplayName, name);
    }
    if (match) {
      fieldNumber = field->ResultFieldNumber;
      return field.get();
    }
  }
  return nullptr;
}

void TDataQuery::ExpandTableColumns(TSourceTable& table, size_t& position) {
  TDataCursor& cursor = *table.Cursor;
  const int count = cursor.GetFieldCount();
  for (int i = 1; i <= count; ++i) {
    const TFieldDescriptor field = cursor.GetTableFieldDesc(i);
    if (field.Hidden != 0) continue;
    auto column = std::make_unique<TResultField>(this);
    column->SourceTable = &table;
    column->TableAlias = table.Alias;
    column->ColumnName = field.Name;
    column->DisplayName = field.Name;
    column->ExpressionText = field.Name;
    column->SourceFieldNumber = static_cast<int16_t>(field.FieldNo);
    column->ExpressionType = field.FieldType;
    column->ExpressionSubType = field.SubType;
    column->ExpressionSize = field.Size;
    column->ExpressionScale = field.Scale;
    ExpressionHolder node = NewExpToken(ekColumn, eoNone, field.Name);
    node->ColumnName = field.Name;
    node->CorrelationName = table.Alias;
    column->Expression = node.release();
    ResultFields.insert(ResultFields.begin() + static_cast<std::ptrdiff_t>(position), std::move(column));
    ++position;
  }
}

void TDataQuery::CheckSelectList() {
  // Pass 1: "*" expanded.
  for (size_t i = 0; i < ResultFields.size();) {
    TResultField& field = *ResultFields[i];
    // COUNT(*) also carries the column name *, and the aggregate test keeps it from being
    // expanded.
    if (field.ColumnName != "*" || field.AggregateKind != rakNone) {
      ++i;
      continue;
    }
    if (field.DefaultName == 0) {
      RaiseSqlError("Invalid use of column correlation name '" + field.DisplayName + "'" + " for " + "'" + "*" + "'" +
                    " specified in source columns");
    }
    std::vector<TSourceTable*> tables;
    if (!field.TableAlias.empty()) {
      int16_t number = 0;
      TSourceTable* table = FindSourceColumn(field.TableAlias, "*", number);
      if (table == nullptr) RaiseSqlError(InvalidColumnMessage("*", field.TableAlias, "source columns"));
      tables.push_back(table);
    } else {
      for (const auto& table : Sources) tables.push_back(table.get());
      // Sources may hold right-joined tables first; sorting by number lets SELECT * FROM A RIGHT
      // JOIN B show A's columns before B's.
      std::stable_sort(tables.begin(), tables.end(), TableNumberLess);
    }
    // This destroys the object behind field, so its values must be read before. ExpandTableColumns
    // then advances i: X, *, Y over columns A and B goes from X, Y with i at 1 to X, A, B, Y with
    // i at 3.
    ResultFields.erase(ResultFields.begin() + static_cast<std::ptrdiff_t>(i));
    for (TSourceTable* table : tables) ExpandTableColumns(*table, i);
  }
  if (ResultFields.size() > kMaxResultColumns) {
    RaiseSqlError("Maximum number of columns (" + std::to_string(kMaxResultColumns) + ") in result set exceeded");
  }
  // Pass 2: typing.
  for (const auto& column : ResultFields) {
    TResultField& field = *column;
    if (field.Expression == nullptr) continue;
    CheckExpression(KORVEL_SQLPARSE, "", "", true, false, SourceColumnResolver(), this, nullptr, field.Expression,
                    "source columns");
    const TExpToken* expression = field.Expression;
    if (field.IsExpression && IsColumnOrColumnAggregate(expression)) {
      const TExpToken* reference = expression->Kind == ekColumn ? expression : expression->GetArgument(0);
      // An expression that turns out to be a bare column is handled as a column from here on, so
      // pass 3 can bind it by table and name. An aggregate keeps its display name for
      // MakeResultColumnName to settle.
      field.IsExpression = 0;
      field.TableAlias = reference->CorrelationName;
      field.ColumnName = reference->ColumnName;
      field.SourceFieldNumber = static_cast<int16_t>(reference->FieldNumber);
      if (field.DefaultName && field.AggregateKind == rakNone) field.DisplayName = reference->ColumnName;
    }
    const TExpToken* typed = field.AggregateKind != rakNone && expression->GetArgument(0) != nullptr
                                 ? expression->GetArgument(0)
                                 : expression;
    field.ExpressionType = typed->DataType;
    field.ExpressionSubType = typed->SubType;
    // The clamp comes before the narrowing: 300 becomes 251, while the cast alone would give 44.
    field.ExpressionSize = static_cast<uint8_t>(std::clamp<int32_t>(typed->DataSize, 0, kMaxExpressionSize));
    field.ExpressionScale = typed->Scale;
    if (field.CountStar || (field.AggregateKind == rakCount && field.ColumnName == "*")) {
      field.ExpressionType = edtInteger;
      field.ExpressionSize = 4;
    }
    field.ResultType = field.ExpressionType;
    field.ResultSubType = field.ExpressionSubType == edsAutoInc ? 0 : field.ExpressionSubType;
    field.ResultSize = field.ExpressionSize;
    field.ResultScale = field.ExpressionScale;
    SetAggregateResultType(field);
    if (field.ResultType == edtBlob) {
      ResultHasBlob = 1;
      if (field.IsExpression) HasBlobExpressionColumn = 1;
    }
    if ((field.ResultType == edtBytes || field.ResultType == edtBytes2) && typed->DataSize > 250) {
      RaiseSqlError("Column expression '" + field.ExpressionText + "'" + " exceeds the maximum allowable field size");
    }
  }
  // Pass 3: binding and naming.
  bool hasAggregate = false;
  bool hasColumnReference = false;
  for (size_t i = 0; i < ResultFields.size(); ++i) {
    TResultField& field = *ResultFields[i];
    // Pass 1 shifts positions, so numbers, counted from 1, are given out now that the list is
    // final.
    field.ResultFieldNumber = static_cast<int16_t>(i + 1);
    const bool countStar = field.AggregateKind == rakCount && field.ColumnName == "*";
    int16_t number = 0;
    if (countStar) {
      field.CountStar = 1;
      TSourceTable* table = FindSourceTable(field.TableAlias);
      if (table == nullptr) RaiseSqlError(InvalidColumnMessage("*", field.TableAlias, "source columns"));
      field.SourceTable = table;
      field.TableAlias = table->Alias;
      // Counting rows needs no particular column, so field 1 stands for the star; CountStar keeps
      // the meaning once ColumnName is overwritten below. The default name comes out as Count Of
      // *.
      field.SourceFieldNumber = 1;
      field.DisplayName = MakeResultColumnName("*", field.DefaultName ? "" : field.DisplayName, &field, rakCount);
      field.ColumnName = table->Cursor->GetTableFieldDesc(1).Name;
    } else {
      const std::string column = field.IsExpression ? std::string() : field.ColumnName;
      TSourceTable* table = FindSourceColumn(field.TableAlias, column, number);
      // An expression passes an empty column name and needs just a table; a column must also have
      // a nonzero field number.
      if (table == nullptr || (!column.empty() && number == 0)) {
        RaiseSqlError(InvalidColumnMessage(field.ColumnName, field.TableAlias, "source columns"));
      }
      field.SourceTable = table;
      if (!field.IsExpression) {
        field.TableAlias = table->Alias;
        field.SourceFieldNumber = number;
      }
      // Later fields still carry their unsettled names, so with ID in two tables SELECT * names
      // the first ID_1 and leaves the second as ID.
      field.DisplayName = MakeResultColumnName(column, field.DisplayName, &field, field.AggregateKind);
    }
    if (field.AggregateKind != rakNone) {
      hasAggregate = true;
    } else if (!field.IsExpression || HasColumnReference(field.Expression)) {
      // A constant sets neither flag, so SELECT COUNT(*), 1 passes without GROUP BY while SELECT
      // A, COUNT(*) does not.
      hasColumnReference = true;
    }
  }
  if (hasAggregate && hasColumnReference && !HasGroupBy) {
    const TDataQuery* master = Statement->MasterQuery;
    // The master query is refused outright. Another query is refused if it is not a subselect and
    // the master has no GROUP BY either, so a grouping master excuses its UNION members.
    if (this == master || (!SubSelect && !master->HasGroupBy)) {
      RaiseSqlError("Invalid use of aggregate function(s), the necessary GROUP BY clause is missing");
    }
  }
}

bool TDataQuery::IsAggregateOnly() const {
  // all_of is true for an empty list, hence the separate test. Constants do not spoil the result:
  // MAX(A), 5 passes, MAX(A), B does not.
  if (ResultFields.empty()) return false;
  return std::all_of(ResultFields.begin(), ResultFields.end(), [](const auto& field) {
    return field->AggregateKind != rakNone || (field->IsExpression && !HasColumnReference(field->Expression));
  });
}

bool TDataQuery::IsCountStarOnly() const {
  // Pass 3 of CheckSelectList sets CountStar, so that method has to run first.
  return Sources.size() == 1 && ResultFields.size() == 1 && ResultFields.front()->CountStar != 0;
}

}  // namespace korvel
