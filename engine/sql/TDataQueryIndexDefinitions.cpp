// TDataQuery: the index parts of the definition statements: index options, columns
// and compression, the primary-key constraint, CREATE INDEX and DROP INDEX.

#include "engine/sql/SqlTokens.h"
#include "engine/sql/TDataQuery.h"
#include "engine/sql/TQueryStatement.h"

namespace korvel {

// UNIQUE, the sort direction and NOCASE are looked for once each, in that order. An option written
// out of order stays the current token, and the caller's next expected keyword, PRIMARY or INDEX,
// reports it.
void TDataQuery::ParseIndexOptions(TCreateIndex& index) {
  TExpressionParser& parser = Parser();
  TakeFlagKeyword(parser, "UNIQUE", index.Unique);
  TakeSortDirection(parser, index.Descending);
  TakeFlagKeyword(parser, "NOCASE", index.NoCase);
}

// A comma commits the list to another column; any other token ends the loop and must be the
// closing parenthesis.
void TDataQuery::ParseIndexColumns(TCreateIndex& index) {
  TExpressionParser& parser = Parser();
  ExpectSymbol(parser, '(', "Left parentheses expected, instead found '");
  for (;;) {
    ParseIndexColumn(index);
    if (!IsSymbolToken(parser, ',')) break;
    parser.NextToken();
  }
  ExpectSymbol(parser, ')', "Right parentheses expected, instead found '");
}

void TDataQuery::ParseIndexColumn(TCreateIndex& index) {
  TExpressionParser& parser = Parser();
  ClauseContext context(parser, "index column");
  RaiseIfNothingToRead(parser, "Index column name is empty");
  // The mark has to be set before the column is parsed, since MarkedText gives the source text
  // read since then. LastColumnText is overwritten for each column, so after the list it holds the
  // text of the last one.
  parser.MarkStart();
  index.ColumnNodes.push_back(parser.ParsePrimary(0));
  index.LastColumnText = parser.MarkedText();
  const TExpToken& column = *index.ColumnNodes.back();
  // The statement already names the table, so "id" passes here while "orders.id" is refused. The
  // node is put in ColumnNodes before this check, so the index already holds it when the error is
  // raised.
  if (column.Kind == ekColumn && !column.CorrelationName.empty()) {
    parser.RaiseParseError("Invalid use of table correlation name '" + column.CorrelationName + "'" +
                           " specified in indexed columns");
  }
}

void TDataQuery::ParseCompression(TCreateIndex& index) {
  TExpressionParser& parser = Parser();
  // Without COMPRESS nothing is read, and the index keeps the Compression value it had.
  if (!parser.IsKeyword("COMPRESS")) return;
  parser.NextToken();
  if (parser.IsKeyword("FULL")) {
    index.Compression = icFull;
  } else if (parser.IsKeyword("DUPBYTE")) {
    index.Compression = icDupByte;
  } else if (parser.IsKeyword("TRAILBYTE")) {
    index.Compression = icTrailByte;
  } else if (parser.IsKeyword("NONE")) {
    index.Compression = icNone;
  } else {
    RaiseFound(parser, "FULL, DUPBYTE, TRAILBYTE, or NONE keyword expected after COMPRESS keyword, instead found '");
  }
  // One step past the level keyword serves all four accepted branches.
  parser.NextToken();
}

// [CONSTRAINT name] index options PRIMARY KEY ( columns ) [compression]; `flag`
// (IsAdd or IsRedefine in ALTER TABLE) is set on the new index when given.
void TDataQuery::ParsePrimaryKey(uint8_t TCreateIndex::*flag) {
  TExpressionParser& parser = Parser();
  // The index joins the list before it is parsed, so an error further on leaves it there partly
  // filled.
  CreateIndexes.push_back(std::make_unique<TCreateIndex>(this));
  TCreateIndex& index = *CreateIndexes.back();
  if (flag != nullptr) index.*flag = 1;
  if (parser.IsKeyword("CONSTRAINT")) {
    parser.NextToken();
    parser.NextToken();  // the constraint's name is not kept
  }
  ParseIndexOptions(index);
  ExpectKeyword(parser, "PRIMARY", "PRIMARY keyword expected, instead found '");
  ExpectKeyword(parser, "KEY", "KEY keyword expected after PRIMARY keyword, instead found '");
  ParseIndexColumns(index);
  ParseCompression(index);
}

// The current token is INDEX or the first index option.
void TDataQuery::ParseCreateIndex() {
  TExpressionParser& parser = Parser();
  CreateIndexes.push_back(std::make_unique<TCreateIndex>(this));
  TCreateIndex& index = *CreateIndexes.back();
  // Options stand before the INDEX keyword, as in CREATE UNIQUE INDEX, and so are read first.
  ParseIndexOptions(index);
  ExpectKeyword(parser, "INDEX", "INDEX keyword expected, instead found '");
  if (parser.IsKeyword("IF")) {
    parser.NextToken();
    ExpectKeyword(parser, "NOT", "NOT keyword expected after IF keyword, instead found '");
    ExpectKeyword(parser, "EXISTS", "EXISTS keyword expected after NOT keyword, instead found '");
    IfNotExists = 1;
  }
  if (!IsNameToken(parser)) RaiseFound(parser, "Index name expected after INDEX keyword, instead found '");
  // The name is copied while its token is still current; NextToken would replace the text.
  index.IndexName = parser.TokenText();
  parser.NextToken();
  ExpectKeyword(parser, "ON", "ON keyword expected after index name, instead found '");
  bool inMemory = false;
  TargetTable = ReadTableReference(parser, "Table name expected after ON keyword, instead found '", inMemory);
  InMemory = inMemory;
  ParseIndexColumns(index);
  ParseCompression(index);
  ParseEndOfStatement();
}

// DROP INDEX [IF EXISTS] [MEMORY] [directory \] table.index
void TDataQuery::ParseDropIndex() {
  TExpressionParser& parser = Parser();
  constexpr std::string_view kTableExpected = "Table name expected after DROP INDEX keywords, instead found '";
  // Steps past INDEX, which is still current on entry; ParseCreateIndex, by contrast, reads INDEX
  // itself after the options.
  parser.NextToken();
  if (parser.IsKeyword("IF")) {
    parser.NextToken();
    ExpectKeyword(parser, "EXISTS", "EXISTS keyword expected after IF keyword, instead found '");
    IfExists = 1;
  }
  if (!IsNameToken(parser)) RaiseFound(parser, kTableExpected);
  if (parser.IsKeyword("MEMORY")) {
    InMemory = 1;
    parser.NextToken();
    if (!IsNameToken(parser)) RaiseFound(parser, kTableExpected);
  }
  // Kept before the reference is parsed: only the token after it tells whether this text was a
  // table or a directory.
  const std::string firstText = parser.TokenText();
  // This first reading is provisional. For orders.byDate it gives table "orders" and index
  // "byDate" and stands. For sales\orders.byDate it stops at the backslash, the second reading
  // sets the index to "byDate" and the table part to "orders", and TargetTable becomes
  // "sales\orders".
  ParseIndexReference(TargetTable, TargetIndex);
  if (IsSymbolToken(parser, '\\')) {
    parser.NextToken();
    if (!IsNameToken(parser)) RaiseFound(parser, kTableExpected);
    std::string tablePart;
    ParseIndexReference(tablePart, TargetIndex);
    TargetTable = firstText + "\\" + tablePart;
  }
  ParseEndOfStatement();
}

// table.index: the correlation part names the table, the column part the index.
void TDataQuery::ParseIndexReference(std::string& tablePart, std::string& indexPart) {
  TExpressionParser& parser = Parser();
  ClauseContext context(parser, "index name expression");
  RaiseIfNothingToRead(parser, "Index name expression is empty");
  // The parser reads table.index as it would a qualified column. The holder owns that token only
  // for this call, so both names are copied out of it.
  ExpressionHolder reference(parser.ParsePrimary(0));
  tablePart = reference->CorrelationName;
  indexPart = reference->ColumnName;
}

}  // namespace korvel
