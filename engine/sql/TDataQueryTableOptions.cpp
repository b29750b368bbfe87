// TDataQuery: the table options of CREATE TABLE and ALTER TABLE, written inside the
// parentheses of CREATE TABLE and after the alterations of ALTER TABLE.

#include "engine/base/EngineErrors.h"
#include "engine/base/EngineText.h"
#include "engine/expr/CheckExpression.h"
#include "engine/expr/EvaluateExpression.h"
#include "engine/expr/ExpressionValues.h"
#include "engine/expr/TExpTokenStack.h"
#include "engine/sql/SqlTokens.h"
#include "engine/sql/TDataQuery.h"
#include "engine/sql/TQueryStatement.h"

namespace korvel {
namespace {

// The text of a constant string expression ('a' + 'b' || 'c'); a column name in it
// is unknown, and a value that is no text gives an empty text.
std::string EvaluateStringExpression(TExpToken* tree, std::string_view context) {
  // Resolving no name makes the check refuse column references before anything is evaluated, which
  // is why the evaluation can do without a column reader.
  const ColumnResolver noColumns = [](TExpToken&) { return false; };
  CheckExpression(KORVEL_SQLPARSE, "", "", false, false, noColumns, nullptr, nullptr, tree, context);
  TExpToken* value = EvaluateExpression(tree, nullptr, nullptr, {}, 0, 0);
  // The text is copied out before the value is released, because ValueText only gives a view of
  // the token's bytes. The tree itself stays with the caller.
  std::string text = value->DataType == edtString && !value->IsNull ? std::string(ValueText(*value)) : std::string();
  ReleaseExpToken(value);
  return text;
}

// An integer constant, with or without a sign, within the 32 bits the value is
// kept in (a negative value in two's complement: -1 keeps the table's value).
std::optional<uint32_t> SignedIntegerConstant(const TExpToken& tree) {
  const TExpToken* constant = &tree;
  bool negate = false;
  // One sign at most is taken off. If the operand is itself a signed expression, it is no constant
  // and the result is empty.
  if (tree.Kind == ekUnary && (tree.Operator == eoNegate || tree.Operator == eoPositive)) {
    negate = tree.Operator == eoNegate;
    constant = tree.Child;
  }
  if (constant == nullptr || constant->Kind != ekConstant || constant->IsNull || constant->IsParameter ||
      (constant->DataType != edtInteger && constant->DataType != edtLargeInt)) {
    return std::nullopt;
  }
  const int64_t value = negate ? -IntegerValue(*constant) : IntegerValue(*constant);
  // The range joins the signed and the unsigned 32-bit numbers, from -2147483648 to 4294967295. So
  // -1 and 4294967295 give the same stored value, while 4294967296 gives none.
  if (value < INT32_MIN || value > static_cast<int64_t>(UINT32_MAX)) return std::nullopt;
  return static_cast<uint32_t>(value);
}

}  // namespace

// Each parser returns at once when its keyword is not the current one, so every option may be left
// out but the order is fixed. With DESCRIPTION written before TEXT INDEX, ParseTextIndex has
// already had its turn, and TEXT stays unread for the caller to refuse.
void TDataQuery::ParseCreateTableOptions() {
  ParseTextIndex();
  ParseDescription();
  ParseBlobBlockSize();
  ParseLanguage();
  ParseEncrypted();
  ParseUserVersion();  // twice: MAJOR and MINOR, in either order
  ParseUserVersion();
  ParseLastAutoInc();
}

void TDataQuery::ParseAlterTableOptions() {
  ParseCreateTableOptions();
  // NOBACKUP is read only here, after the shared options; CREATE TABLE does not take it.
  ParseNoBackup();
}

void TDataQuery::ParseTextIndex() {
  TExpressionParser& parser = Parser();
  if (!parser.IsKeyword("TEXT")) return;
  parser.NextToken();
  ExpectKeyword(parser, "INDEX", "INDEX keyword expected after TEXT keyword, instead found '");
  ExpectSymbol(parser, '(', "Left parentheses expected after TEXTINDEX keyword, instead found '");
  if (TextIndex == nullptr) TextIndex = std::make_unique<TCreateIndex>(this);
  // The list needs at least one column, since ParseIndexColumn runs before a comma is looked for.
  for (;;) {
    ParseIndexColumn(*TextIndex);
    if (!IsSymbolToken(parser, ',')) break;
    parser.NextToken();
  }
  ExpectSymbol(parser, ')', "Right parentheses expected after TEXT INDEX clause, instead found '");
  // STOP WORDS, SPACE CHARS and INCLUDE CHARS are each optional but must keep this order.
  if (parser.IsKeyword("STOP")) {
    parser.NextToken();
    ExpectKeyword(parser, "WORDS", "WORDS keyword expected after STOP keyword, instead found '");
    ParseStopWords();
  }
  if (parser.IsKeyword("SPACE")) {
    parser.NextToken();
    ExpectKeyword(parser, "CHARS", "CHARS keyword expected after SPACE keyword, instead found '");
    SpaceChars = ParseCharacterSet();
  }
  if (parser.IsKeyword("INCLUDE")) {
    parser.NextToken();
    ExpectKeyword(parser, "CHARS", "CHARS keyword expected after INCLUDE keyword, instead found '");
    IncludeChars = ParseCharacterSet();
  }
}

void TDataQuery::ParseStopWords() {
  TExpressionParser& parser = Parser();
  ClauseContext context(parser, "stop words");
  RaiseIfNothingToRead(parser, "Stop words are empty");
  // ParseAdditive lets the list be joined from pieces: 'the ' + 'and of' becomes "the and of"
  // before it is split into words.
  ExpressionHolder tree(parser.ParseAdditive(0));
  SplitBySpaces(EvaluateStringExpression(tree.get(), "stop words"), StopWords);
  // Set even if the expression yields no words, so that an emptied list differs from a clause that
  // was not written.
  StopWordsGiven = 1;
}

CharSet256 TDataQuery::ParseCharacterSet() {
  TExpressionParser& parser = Parser();
  ClauseContext context(parser, "character set");
  RaiseIfNothingToRead(parser, "Character set is empty");
  ExpressionHolder tree(parser.ParseAdditive(0));
  CharSet256 set;
  // The characters index the set as unsigned bytes, because a signed char above 127 would become a
  // negative number and then a huge index. Repeats change nothing: 'aab' sets two members.
  for (unsigned char c : EvaluateStringExpression(tree.get(), "character set")) set.set(c);
  return set;
}

void TDataQuery::ParseDescription() {
  TExpressionParser& parser = Parser();
  if (!parser.IsKeyword("DESCRIPTION")) return;
  parser.NextToken();
  // The next token's text is taken as it stands, so a joined expression is not accepted here as it
  // is for stop words.
  Description = parser.TokenText();
  DescriptionGiven = 1;
  parser.NextToken();
}

void TDataQuery::ParseBlobBlockSize() {
  TExpressionParser& parser = Parser();
  if (!parser.IsKeyword("BLOB")) return;
  parser.NextToken();
  ExpectKeyword(parser, "BLOCK", "BLOCK keyword expected after BLOB keyword, instead found '");
  ExpectKeyword(parser, "SIZE", "SIZE keyword expected after BLOCK keyword, instead found '");
  // The bounds 0 and 32767 given to ReadInteger keep the cast to 16 bits from changing the number.
  BlobBlockSize = static_cast<int16_t>(
      ReadInteger(parser, "Integer value expected after SIZE keyword, instead found '", 0, INT16_MAX));
  BlobBlockSizeGiven = 1;
}

void TDataQuery::ParseUserVersion() {
  TExpressionParser& parser = Parser();
  if (!parser.IsKeyword("USER")) return;
  parser.NextToken();
  // Kept in a variable because the parser moves past the word before the error text and the target
  // field are chosen.
  const bool major = parser.IsKeyword("MAJOR");
  if (!major && !parser.IsKeyword("MINOR")) {
    RaiseFound(parser, "MAJOR or MINOR keyword expected after USER keyword, instead found '");
  }
  parser.NextToken();
  ExpectKeyword(parser, "VERSION",
                major ? "VERSION keyword expected after MAJOR keyword, instead found '"
                      : "VERSION keyword expected after MINOR keyword, instead found '");
  const auto version = static_cast<int16_t>(
      ReadInteger(parser, "Integer value expected after VERSION keyword, instead found '", 0, INT16_MAX));
  if (major) {
    UserMajorVersion = version;
    UserMajorVersionGiven = 1;
  } else {
    UserMinorVersion = version;
    UserMinorVersionGiven = 1;
  }
}

void TDataQuery::ParseLastAutoInc() {
  TExpressionParser& parser = Parser();
  if (!parser.IsKeyword("LAST")) return;
  parser.NextToken();
  ExpectKeyword(parser, "AUTOINC", "AUTOINC keyword expected after LAST keyword, instead found '");
  ParseLastAutoIncValue();
}

// Anything but an integer constant is refused in both releases: taking 0 for it
// would make ALTER TABLE restart the numbering below the existing records.
void TDataQuery::ParseLastAutoIncValue() {
  TExpressionParser& parser = Parser();
  ClauseContext context(parser, "next auto-increment number");
  RaiseIfNothingToRead(parser, "Next auto-increment number is empty");
  // Marks the start of the number so that the error below can quote the whole refused expression,
  // not just the token after it.
  parser.MarkStart();
  // ParseUnary takes a sign and its operand but no sum: of "5 + 1" it reads the 5, and the rest
  // stays unread.
  ExpressionHolder tree(parser.ParseUnary(0));
  std::optional<uint32_t> value = SignedIntegerConstant(*tree);
  if (!value) {
    parser.RaiseParseError("Integer constant expected after AUTOINC keyword, instead found '" + parser.MarkedText() +
                           "'");
  }
  NewLastAutoInc = *value;
}

void TDataQuery::ParseNoBackup() { TakeFlagKeyword(Parser(), "NOBACKUP", NoBackup); }

}  // namespace korvel
