// TDataQuery: the CREATE TABLE, ALTER TABLE and DROP TABLE grammars with their column
// definitions and column options. Table options are in TDataQueryTableOptions.cpp,
// indexes in TDataQueryIndexDefinitions.cpp.

#include <array>

#include "engine/base/EngineErrors.h"
#include "engine/expr/CheckExpression.h"
#include "engine/sql/SqlColumnNodes.h"
#include "engine/sql/SqlTokens.h"
#include "engine/sql/TDataQuery.h"
#include "engine/sql/TQueryStatement.h"

namespace korvel {
namespace {

// Words that start the primary-key constraint.
constexpr std::array<std::string_view, 8> kConstraintStarts = {"CONSTRAINT", "PRIMARY", "UNIQUE",     "ASC",
                                                               "ASCENDING",  "DESC",    "DESCENDING", "NOCASE"};
// Words that end CREATE TABLE's list of columns.
constexpr std::array<std::string_view, 14> kColumnListEnds = {
    "CONSTRAINT", "PRIMARY", "UNIQUE",      "ASC",  "ASCENDING", "DESC",     "DESCENDING",
    "NOCASE",     "TEXT",    "DESCRIPTION", "BLOB", "LANGUAGE",  "ENCRYPTED", "USER"};
// What may follow the first definition of REDEFINE when no second one is written.
constexpr std::array<std::string_view, 9> kAfterRedefinedColumn = {"AT",  "DESCRIPTION", "NOT",     "DEFAULT", "MIN",
                                                                   "MINIMUM", "MAX",      "MAXIMUM", "CHARCASE"};

// A column option whose value is the next token's text.
bool ReadOptionText(TExpressionParser& parser, std::initializer_list<std::string_view> words, std::string& value,
                    uint8_t& given, bool markPresence) {
  // The next token is taken whole as text, whatever its kind, with no expression parsing. The
  // words are spellings of one option, such as MIN and MINIMUM.
  if (!IsAnyKeyword(parser, words)) return false;
  parser.NextToken();
  value = parser.TokenText();
  parser.NextToken();
  // The mark tells an option written with a blank value from one left out; CREATE TABLE passes
  // false and leaves it unset.
  if (markPresence) given = 1;
  return true;
}

}  // namespace

// On entry the parser still stands on the word before IF or the table name, so the first step
// moves past it.
void TDataQuery::ParseCreateTable() {
  TExpressionParser& parser = Parser();
  parser.NextToken();
  if (parser.IsKeyword("IF")) {
    parser.NextToken();
    ExpectKeyword(parser, "NOT", "NOT keyword expected after IF keyword, instead found '");
    ExpectKeyword(parser, "EXISTS", "EXISTS keyword expected after NOT keyword, instead found '");
    IfNotExists = 1;
  }
  bool inMemory = false;
  TargetTable = ReadTableReference(parser, "Table name expected after CREATE TABLE keywords, instead found '", inMemory);
  InMemory = inMemory;
  ExpectSymbol(parser, '(', "Left parentheses expected before list of table columns, instead found '");
  // A comma before the constraint is optional. In "(id INTEGER, PRIMARY KEY ..." the comma is read
  // and PRIMARY ends the loop here; without the comma the loop leaves by the break below, and
  // ParsePrimaryKey starts at the same word.
  while (!IsAnyKeyword(parser, kColumnListEnds) && !IsSymbolToken(parser, ')')) {
    // The field joins CreateFields before it is parsed, so the query already owns it if the
    // parsing raises an error.
    CreateFields.push_back(std::make_unique<TCreateField>(this));
    ParseColumnDefinition(*CreateFields.back(), true);
    ParseColumnOptions(*CreateFields.back(), false);
    if (!IsSymbolToken(parser, ',')) break;
    parser.NextToken();
  }
  // A null flag pointer marks the key as neither added nor redefined, unlike the calls from
  // ParseAlteration.
  if (IsAnyKeyword(parser, kConstraintStarts)) ParsePrimaryKey(nullptr);
  ParseCreateTableOptions();
  ExpectSymbol(parser, ')', "Right parentheses expected after CREATE TABLE statement, instead found '");
  ParseEndOfStatement();
}

void TDataQuery::ParseAlterTable() {
  TExpressionParser& parser = Parser();
  parser.NextToken();
  bool inMemory = false;
  TargetTable = ReadTableReference(parser, "Table name expected after ALTER TABLE keywords, instead found '", inMemory);
  InMemory = inMemory;
  // An option right after an added column belongs to that column: "ADD a INTEGER DESCRIPTION 'x'"
  // describes a. With a comma before DESCRIPTION the loop ends, and ParseAlterTableOptions takes
  // the text for the table.
  while (IsAnyKeyword(parser, {"ADD", "REDEFINE", "DROP"})) {
    if (parser.IsKeyword("DROP")) {
      ParseDropAlteration();
    } else {
      ParseAlteration();
    }
    if (!IsSymbolToken(parser, ',')) break;
    parser.NextToken();
  }
  ParseAlterTableOptions();
  ParseEndOfStatement();
}

// ADD or REDEFINE of a primary key or of a column.
void TDataQuery::ParseAlteration() {
  TExpressionParser& parser = Parser();
  // Remembered before the parser moves on, because the choice between ADD and REDEFINE decides the
  // flag, the need for a type and the second definition below.
  const bool add = parser.IsKeyword("ADD");
  parser.NextToken();
  if (IsAnyKeyword(parser, kConstraintStarts)) {
    ParsePrimaryKey(add ? &TCreateIndex::IsAdd : &TCreateIndex::IsRedefine);
    return;
  }
  if (parser.IsKeyword("COLUMN")) parser.NextToken();
  CreateFields.push_back(std::make_unique<TCreateField>(this));
  TCreateField& field = *CreateFields.back();
  (add ? field.IsAdd : field.IsRedefine) = 1;
  // ADD must give a type. REDEFINE may give a name alone, since the type can come with the second
  // definition.
  ParseColumnDefinition(field, add);
  // "REDEFINE a INTEGER" is complete after one definition. In "REDEFINE a b INTEGER" the first
  // call reads only a, and b is neither an option nor an end, so a second definition is read into
  // the same field.
  if (!add && !parser.TokenText().empty() && !IsAnyKeyword(parser, kAfterRedefinedColumn) &&
      !IsSymbolToken(parser, ';') && !IsSymbolToken(parser, ',') && !IsEndOfText(parser)) {
    ParseColumnDefinition(field, false);  // old name, then the new name and type
  }
  if (IsSymbolToken(parser, ',')) return;
  // AT is looked for once, ahead of the column options; written after one of them it is not
  // recognised.
  if (parser.IsKeyword("AT")) {
    parser.NextToken();
    field.NewPosition =
        static_cast<int16_t>(ReadInteger(parser, "Integer value expected after AT keyword, instead found '", 0, INT16_MAX));
  }
  ParseColumnOptions(field, true);
}

// DROP [CONSTRAINT name] PRIMARY KEY, or DROP [COLUMN] name.
void TDataQuery::ParseDropAlteration() {
  // Dropping a key adds a TCreateIndex and dropping a column adds a TCreateField, each marked with
  // IsDrop, so drops travel in the same lists as additions.
  TExpressionParser& parser = Parser();
  parser.NextToken();
  if (IsAnyKeyword(parser, {"CONSTRAINT", "PRIMARY"})) {
    CreateIndexes.push_back(std::make_unique<TCreateIndex>(this));
    CreateIndexes.back()->IsDrop = 1;
    if (parser.IsKeyword("CONSTRAINT")) {
      // The first step passes CONSTRAINT and the second passes its name, which is not kept.
      parser.NextToken();
      parser.NextToken();
    }
    ExpectKeyword(parser, "PRIMARY", "PRIMARY keyword expected, instead found '");
    ExpectKeyword(parser, "KEY", "KEY keyword expected after PRIMARY keyword, instead found '");
    return;
  }
  if (parser.IsKeyword("COLUMN")) parser.NextToken();
  CreateFields.push_back(std::make_unique<TCreateField>(this));
  CreateFields.back()->IsDrop = 1;
  // The type is optional here, and no column options are read after the name.
  ParseColumnDefinition(*CreateFields.back(), false);
}

void TDataQuery::ParseDropTable() {
  TExpressionParser& parser = Parser();
  parser.NextToken();
  if (parser.IsKeyword("IF")) {
    parser.NextToken();
    ExpectKeyword(parser, "EXISTS", "EXISTS keyword expected after IF keyword, instead found '");
    IfExists = 1;
  }
  bool inMemory = false;
  TargetTable = ReadTableReference(parser, "Table name expected after DROP TABLE keywords, instead found '", inMemory);
  InMemory = inMemory;
  ParseEndOfStatement();
}

// name [type]: the type's arguments are checked as those of CAST.
void TDataQuery::ParseColumnDefinition(TCreateField& field, bool typeRequired) {
  TExpressionParser& parser = Parser();
  ClauseContext context(parser, "table column");
  RaiseIfNothingToRead(parser, "Table column name is empty");
  // The mark is set before the name so that MarkedText at the end covers both the name and the
  // type.
  parser.MarkStart();
  ExpressionHolder column(parser.ParsePrimary(0));
  // A column name written as a string constant is accepted and turned into a column node.
  if (IsStringConstant(*column)) MakeColumnOfStringConstant(*column);
  // An earlier definition is hung below the new one before Expression is overwritten, or its node
  // would be lost. After "REDEFINE a b INTEGER" Expression is b and its Child is a.
  column->Child = field.Expression;
  field.Expression = column.release();
  TExpToken& node = *field.Expression;
  parser.ParseDataType(&node, 0, !typeRequired);
  // An unknown type means that none was written, so there is nothing to check.
  if (node.DataType != edtUnknown) {
    TExpressionChecker checker(KORVEL_SQLPARSE, "", TargetTable, {}, nullptr, "table column");
    checker.CheckCastTarget(node);
  }
  field.ExpressionText = parser.MarkedText();
}

// Each option is looked for once and in this order: DESCRIPTION, NOT NULL, DEFAULT, MIN, MAX,
// CHARCASE. In CREATE TABLE, "DEFAULT 5 NOT NULL" leaves NOT unread, and the statement then fails
// where its right parenthesis is expected.
void TDataQuery::ParseColumnOptions(TCreateField& field, bool markPresence) {
  TExpressionParser& parser = Parser();
  ReadOptionText(parser, {"DESCRIPTION"}, field.Description, field.DescriptionGiven, markPresence);
  if (parser.IsKeyword("NOT")) {
    parser.NextToken();
    ExpectKeyword(parser, "NULL", "NULL keyword expected after NOT keyword, instead found '");
    field.Required = 1;
    if (markPresence) field.RequiredGiven = 1;
  }
  ReadOptionText(parser, {"DEFAULT"}, field.DefaultValue, field.DefaultValueGiven, markPresence);
  ReadOptionText(parser, {"MIN", "MINIMUM"}, field.MinValue, field.MinValueGiven, markPresence);
  ReadOptionText(parser, {"MAX", "MAXIMUM"}, field.MaxValue, field.MaxValueGiven, markPresence);
  if (parser.IsKeyword("CHARCASE")) {
    parser.NextToken();
    if (parser.IsKeyword("UPPER")) {
      field.CharCase = fccUpper;
    } else if (parser.IsKeyword("LOWER")) {
      field.CharCase = fccLower;
    } else if (parser.IsKeyword("NOCHANGE")) {
      field.CharCase = fccNoChange;
    } else {
      RaiseFound(parser, "UPPER, LOWER, or NOCHANGE keyword expected after CHARCASE keyword, instead found '");
    }
    parser.NextToken();
    // NOCHANGE written out is thereby told apart from an ALTER TABLE that does not mention
    // CHARCASE.
    if (markPresence) field.CharCaseGiven = 1;
  }
}

}  // namespace korvel
