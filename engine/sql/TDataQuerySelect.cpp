// TDataQuery: the SELECT grammar with its INTO, FROM, JOIN, WHERE, GROUP BY, HAVING,
// ORDER BY, option and UNION clauses.

#include <array>

#include "engine/base/LanguageList.h"
#include "engine/sql/SqlTokens.h"
#include "engine/sql/TDataQuery.h"
#include "engine/sql/TQueryStatement.h"
#include "platform/text/Gbk.h"

namespace korvel {
namespace {

// Reads a SELECT from the token stream into the fields of a TDataQuery. ParseSelect drives the
// clause methods in the order the grammar fixes, and a method for an optional clause returns
// without moving when its keyword is not the current token. They share the parser's position, so a
// method must leave the parser on the first token it did not use. A UNION makes a second
// TDataQuery that parses the SELECT following from that position, and the closing ORDER BY and TOP
// come back to the first query.
constexpr std::string_view kAfterAs = "Symbol or string expected after AS keyword, instead found '";
constexpr std::string_view kAfterFrom = "Table name expected after FROM keyword, instead found '";

// FULL is never a correlation name without AS: it starts a FULL JOIN, which is
// refused after the FROM item rather than read as a name and run as an inner join.
constexpr std::array<std::string_view, 16> kSelectCorrelationStops = {
    "LEFT",  "RIGHT", "INNER", "JOIN",      "WHERE",    "ORDER",          "GROUP", "HAVING",
    "TOP",   "RANGE", "WITH",  "ENCRYPTED", "LANGUAGE", "NOJOINOPTIMIZE", "UNION", "FULL"};
// The FROM list of a SELECT that an INSERT reads is followed by the INSERT's options.
constexpr std::array<std::string_view, 18> kInsertSourceCorrelationStops = {
    "LEFT", "RIGHT", "INNER",     "JOIN",     "WHERE",          "ORDER", "GROUP", "HAVING",   "TOP",
    "RANGE", "WITH", "ENCRYPTED", "LANGUAGE", "NOJOINOPTIMIZE", "UNION", "FULL",  "NOAUTOINC", "COMMIT"};
// After a joined table ON is mandatory, so the clause keywords of the other lists need no entry
// here: a word such as WHERE is taken as the name and the ON check then raises.
constexpr std::array<std::string_view, 2> kJoinCorrelationStops = {"ON", "FULL"};

// One GROUP BY or ORDER BY item: [alias .] column, or a select-list position.
template <typename Item>
void ReadColumnItem(TExpressionParser& parser, std::string_view message, Item& item) {
  // The symbol is saved before the parser moves on, because whether it names a table or a column
  // shows at the next token: A.B gives TableAlias A and ColumnName B, while B alone gives just
  // ColumnName.
  if (IsSymbolicToken(parser)) {
    std::string symbol = parser.TokenText();
    parser.NextToken();
    if (IsSymbolToken(parser, '.')) {
      parser.NextToken();
      item.TableAlias = symbol;
      item.ColumnName = parser.TokenText();
      parser.NextToken();
    } else {
      item.ColumnName = symbol;
    }
    return;
  }
  // ORDER BY 2 ends here with ColumnNumber 2 and no name. The INT16_MAX bound keeps the narrowing
  // cast from changing the value.
  item.ColumnNumber = static_cast<int16_t>(ReadInteger(parser, message, 0, INT16_MAX));
}

}  // namespace

// The current token must be SELECT itself, since the first NextToken skips it unread. A UNION
// member returns with the parser on the token after its own text, which the calling query then
// reads.
void TDataQuery::ParseSelect() {
  TExpressionParser& parser = Parser();
  parser.NextToken();
  if (parser.IsKeyword("ALL")) parser.NextToken();
  TakeFlagKeyword(parser, "DISTINCT", Distinct);
  for (;;) {
    ParseSelectListItem();
    if (!IsSymbolToken(parser, ',')) break;
    parser.NextToken();
  }
  // Set for a lone unqualified star: SELECT * qualifies, SELECT T.* fails on its correlation name,
  // and SELECT *, A has two items.
  if (ResultFields.size() == 1) {
    const TExpToken* item = ResultFields.front()->Expression;
    SelectsAllColumns = item != nullptr && item->Kind == ekColumn && item->ColumnName == "*" &&
                        item->CorrelationName.empty();
  }
  if (parser.IsKeyword("INTO")) ParseInto();
  ExpectKeyword(parser, "FROM", "FROM keyword expected, instead found '");
  // Passed by reference through the FROM items and their joins, so table numbers follow the
  // written order even where Sources does not.
  int16_t tableCounter = 1;
  // The longer stop list matters when no alias is written: in INSERT ... SELECT A FROM T COMMIT
  // the word COMMIT would otherwise become the alias of T.
  const bool insertSource = SubSelect && Statement->MasterQuery->InsertFromSelect;
  ParseFromItems(tableCounter, insertSource ? std::span<const std::string_view>(kInsertSourceCorrelationStops)
                                            : std::span<const std::string_view>(kSelectCorrelationStops));
  ParseWhere();
  ParseGroupBy();
  ParseHaving();
  // A member leaves ORDER BY unread so that it reaches the query that started the UNION. In A
  // UNION B ORDER BY 1 TOP 5, B stops at ORDER and the first query takes both clauses below.
  if (!UnionMember) ParseOrderBy();
  ParseSelectOptions();
  if (Parenthesized) ExpectSymbol(parser, ')', "Right parentheses expected after SELECT statement, instead found '");
  ParseUnion();
  if (HasUnion && !UnionMember) {
    ParseOrderBy();
    ParseTop();
    ParseEndOfStatement();
  } else if (!SubSelect && !UnionMember && !HasUnion) {
    ParseEndOfStatement();
  }
}

void TDataQuery::ParseSelectListItem() {
  TExpressionParser& parser = Parser();
  ResultFields.push_back(std::make_unique<TResultField>(this));
  TResultField& field = *ResultFields.back();
  ParseSelectItem(field);
  if (parser.IsKeyword("AS")) {
    parser.NextToken();
    if (!IsSymbolicToken(parser)) RaiseFound(parser, kAfterAs);
    ParseDisplayName(field);
  } else if (IsSymbolicToken(parser) && !IsAnyKeyword(parser, {"INTO", "FROM"})) {
    ParseDisplayName(field);
  }
}

// name [. name]: the part after "." names the column.
void TDataQuery::ParseDisplayName(TResultField& field) {
  TExpressionParser& parser = Parser();
  field.DisplayName = parser.TokenText();
  // Marks the name as written in the statement: CheckSelectList then refuses it on a star and does
  // not replace it with the column's own name.
  field.DefaultName = 0;
  parser.NextToken();
  if (!IsSymbolToken(parser, '.')) return;
  parser.NextToken();
  if (!IsSymbolicToken(parser)) {
    RaiseFound(parser, "Symbol or string expected after table correlation name, instead found '");
  }
  field.DisplayName = parser.TokenText();
  parser.NextToken();
}

void TDataQuery::ParseInto() {
  TExpressionParser& parser = Parser();
  if (!IsMasterQuery()) parser.RaiseParseError("The INTO clause can only be used with the master query");
  parser.NextToken();
  if (parser.IsKeyword("MEMORY")) {
    parser.NextToken();
    InMemory = 1;
    TargetTable.clear();
    // FROM always follows the INTO clause, so it names no result table.
    if (IsNameToken(parser) && !parser.IsKeyword("FROM")) {
      TargetTable = parser.TokenText();
      parser.NextToken();
    }
    return;
  }
  constexpr std::string_view kExpected = "Result table name expected in INTO clause, instead found '";
  if (!IsNameToken(parser)) RaiseFound(parser, kExpected);
  TargetTable = parser.TokenText();
  parser.NextToken();
  if (IsSymbolToken(parser, '\\')) {
    parser.NextToken();
    if (!IsNameToken(parser)) RaiseFound(parser, kExpected);
    TargetTable += "\\" + parser.TokenText();
    parser.NextToken();
  }
}

void TDataQuery::ParseFromItems(int16_t& tableCounter, std::span<const std::string_view> correlationStops) {
  TExpressionParser& parser = Parser();
  for (;;) {
    Sources.push_back(NewSourceTable(tableCounter, kAfterFrom));
    TSourceTable& table = *Sources.back();
    ParseCorrelationName(table, correlationStops);
    // The table is already in Sources here, so its address is passed to keep it from matching
    // itself.
    CheckDuplicateAlias(table.Alias, &table);
    ParseJoins(tableCounter);
    if (!IsSymbolToken(parser, ',')) break;
    HasMultipleSources = 1;
    parser.NextToken();
  }
}

std::unique_ptr<TSourceTable> TDataQuery::NewSourceTable(int16_t& tableCounter, std::string_view nameMessage) {
  bool inMemory = false;
  std::string name = ReadTableReference(Parser(), nameMessage, inMemory);
  auto table = std::make_unique<TSourceTable>(this);
  table->InMemory = inMemory;
  table->TableNumber = tableCounter++;
  table->SetTableName(name);
  return table;
}

void TDataQuery::ParseCorrelationName(TSourceTable& table, std::span<const std::string_view> stops) {
  if (std::optional<std::string> name = ReadCorrelationName(stops)) table.SetAlias(*name);
}

// Returns no value and leaves the token in place when the next word belongs to a later clause. The
// stop list is consulted just for a name without AS: T LEFT JOIN gives no alias, T AS LEFT gives
// LEFT.
std::optional<std::string> TDataQuery::ReadCorrelationName(std::span<const std::string_view> stops) {
  TExpressionParser& parser = Parser();
  if (parser.IsKeyword("AS")) {
    parser.NextToken();
    if (!IsNameToken(parser)) RaiseFound(parser, kAfterAs);
  } else if (!IsNameToken(parser) || IsAnyKeyword(parser, stops)) {
    return std::nullopt;
  }
  std::string name = parser.TokenText();
  parser.NextToken();
  return name;
}

void TDataQuery::CheckDuplicateAlias(std::string_view name, const TSourceTable* table) const {
  for (const auto& other : Sources) {
    if (other.get() != table && platform::GbkSameTextIgnoreAsciiCase(other->Alias, name)) {
      Parser().RaiseParseError("Duplicate table correlation name '" + std::string(name) + "'" +
                               " found in source tables");
    }
  }
}

void TDataQuery::ParseJoins(int16_t& tableCounter) {
  TExpressionParser& parser = Parser();
  while (IsAnyKeyword(parser, {"JOIN", "INNER", "LEFT", "RIGHT"})) {
    // 1 is an inner join, 2 a left join, 3 a right join; a bare JOIN stays at 1.
    uint8_t joinKind = 1;
    if (parser.IsKeyword("INNER")) {
      parser.NextToken();
      if (!parser.IsKeyword("JOIN")) RaiseFound(parser, "JOIN keyword expected after INNER keyword, instead found '");
    } else if (parser.IsKeyword("LEFT") || parser.IsKeyword("RIGHT")) {
      const bool right = parser.IsKeyword("RIGHT");
      joinKind = right ? 3 : 2;
      parser.NextToken();
      if (parser.IsKeyword("OUTER")) parser.NextToken();
      if (!parser.IsKeyword("JOIN")) {
        RaiseFound(parser, right ? "JOIN keyword expected after RIGHT or OUTER keyword, instead found '"
                                 : "JOIN keyword expected after LEFT or OUTER keyword, instead found '");
      }
    }
    HasMultipleSources = 1;
    parser.NextToken();
    std::unique_ptr<TSourceTable> joined =
        NewSourceTable(tableCounter, "Table name expected after JOIN keyword, instead found '");
    ParseCorrelationName(*joined, kJoinCorrelationStops);
    TSourceTable& table = *joined;
    if (joinKind == 3) {
      // A right-joined table goes ahead of the tables already read: A LEFT JOIN B followed by
      // RIGHT JOIN C leaves Sources as C, A, B. TableNumber still records the written order 1, 2,
      // 3 for A, B, C.
      Sources.insert(Sources.begin(), std::move(joined));
    } else {
      Sources.push_back(std::move(joined));
    }
    CheckDuplicateAlias(table.Alias, &table);
    ExpectKeyword(parser, "ON", "ON keyword expected in JOIN clause, instead found '");
    MarkJoinCondition(joinKind, ParseCondition(false));
    // A join condition counts as a row condition even when the statement has no WHERE keyword.
    HasWhere = 1;
  }
  if (parser.IsKeyword("FULL")) {
    parser.RaiseParseError("Full outer joins are currently not supported in KORVEL SQL SELECT statements");
  }
}

void TDataQuery::ParseWhere() {
  TExpressionParser& parser = Parser();
  if (!parser.IsKeyword("WHERE")) return;
  HasWhere = 1;
  parser.NextToken();
  ParseCondition(true);
}

void TDataQuery::ParseGroupBy() {
  TExpressionParser& parser = Parser();
  if (!parser.IsKeyword("GROUP")) return;
  parser.NextToken();
  ExpectKeyword(parser, "BY", "BY keyword expected after GROUP keyword, instead found '");
  HasGroupBy = 1;
  for (;;) {
    GroupByFields.push_back(std::make_unique<TGroupByField>(this));
    ReadColumnItem(parser, "Column name or column number expected in GROUP BY clause, instead found '",
                   *GroupByFields.back());
    if (!IsSymbolToken(parser, ',')) break;
    parser.NextToken();
  }
}

void TDataQuery::ParseHaving() {
  TExpressionParser& parser = Parser();
  if (!parser.IsKeyword("HAVING")) return;
  HasHaving = 1;
  HavingPresent = 1;
  parser.NextToken();
  ParseHavingCondition();
}

void TDataQuery::ParseOrderBy() {
  TExpressionParser& parser = Parser();
  if (!parser.IsKeyword("ORDER")) return;
  parser.NextToken();
  ExpectKeyword(parser, "BY", "BY keyword expected after ORDER keyword, instead found '");
  HasOrderBy = 1;
  for (;;) {
    OrderByFields.push_back(std::make_unique<TOrderByField>(this));
    TOrderByField& item = *OrderByFields.back();
    ReadColumnItem(parser, "Column name or column number expected in ORDER BY clause, instead found '", item);
    TakeSortDirection(parser, item.Descending);
    if (!IsSymbolToken(parser, ',')) break;
    parser.NextToken();
  }
  // Read once after the last item, so it covers the whole key list: ApplyOrderBy hands it to the
  // sort as one option, not per key.
  TakeFlagKeyword(parser, "NOCASE", OrderByNoCase);
}

// The options are tried once in this order, so one written out of turn stays unread: after
// NOJOINOPTIMIZE a following TOP 5 is left for the caller to deal with.
void TDataQuery::ParseSelectOptions() {
  TExpressionParser& parser = Parser();
  ParseTop();
  if (parser.IsKeyword("WITH")) {
    parser.NextToken();
    ExpectKeyword(parser, "LOCKS", "LOCKS keyword expected after WITH keyword, instead found '");
    WithLocks = 1;
  }
  ParseLanguage();
  ParseEncrypted();
  TakeFlagKeyword(parser, "NOJOINOPTIMIZE", NoJoinOptimize);
}

void TDataQuery::ParseTop() {
  TExpressionParser& parser = Parser();
  if (!parser.IsKeyword("TOP")) return;
  parser.NextToken();
  // Negative values are out of range because SmallerLimit takes them as no limit; 0 is a real
  // limit that keeps no rows.
  TopCount = static_cast<int32_t>(ReadInteger(parser, "Integer value expected after TOP keyword, instead found '", 0,
                                              INT32_MAX));
}

// LANGUAGE name [SORT name]: the names are texts, usually quoted.
void TDataQuery::ParseLanguage() {
  TExpressionParser& parser = Parser();
  if (!parser.IsKeyword("LANGUAGE")) return;
  parser.NextToken();
  const std::string language = parser.TokenText();
  if (!IsLanguageName(language)) {
    parser.RaiseParseError("Invalid language constant '" + language + "'" + " specified after LANGUAGE keyword");
  }
  LanguageId = LanguageIdFromName(language);
  LanguageGiven = 1;
  parser.NextToken();
  if (!parser.IsKeyword("SORT")) return;
  parser.NextToken();
  const std::string sort = parser.TokenText();
  // Sort names are checked against the language just stored, so LanguageId has to be set first.
  if (!IsSortName(LanguageId, sort)) {
    parser.RaiseParseError("Invalid sort constant '" + sort + "'" + " specified after SORT keyword");
  }
  SortId = SortIdFromName(LanguageId, sort);
  SortGiven = 1;
  parser.NextToken();
}

void TDataQuery::ParseEncrypted() {
  TExpressionParser& parser = Parser();
  if (!parser.IsKeyword("ENCRYPTED")) return;
  parser.NextToken();
  ExpectKeyword(parser, "WITH", "WITH keyword expected after ENCRYPTED keyword, instead found '");
  Password = parser.TokenText();
  Encrypted = Password.empty() ? 0 : 1;
  PasswordGiven = 1;
  parser.NextToken();
}

void TDataQuery::ParseUnion() {
  TExpressionParser& parser = Parser();
  if (!parser.IsKeyword("UNION")) return;
  // HasOrderBy is already set here if ORDER BY came before UNION, because ParseSelect reads that
  // clause first.
  if (HasOrderBy) parser.RaiseParseError("You cannot use an ORDER BY clause within a UNIONed query");
  HasUnion = 1;
  LiveResult = 1;
  // The statement takes ownership of the new query; UnionChild is a plain pointer to it.
  TDataQuery* child = Statement->AddQuery(std::make_unique<TDataQuery>(Statement));
  UnionChild = child;
  parser.NextToken();
  UnionAll = parser.IsKeyword("ALL") ? 1 : 0;
  if (UnionAll) parser.NextToken();
  // The child reads its own SELECT and a further UNION after it, so A UNION B UNION C becomes a
  // chain in which A points to B and B to C.
  child->Parse(false, false, this, true);
  child->LiveResult = 1;
}

}  // namespace korvel
