/*
 * Small steps for reading statements token by token. The tests look at the parser's current token
 * without moving; the readers accept a token first and only then go on to the next. A token that
 * does not fit is therefore still current when the error is raised, and the message can quote it.
 */
#include "engine/sql/SqlTokens.h"

#include "platform/text/NumberText.h"

namespace korvel {

bool IsSymbolToken(const TExpressionParser& parser, char symbol) {
  // A symbol token's kind is its character code.
  return parser.TokenClass() == ExpTokenClass::Symbol && parser.TokenKind() == static_cast<uint8_t>(symbol);
}

bool IsEndOfText(const TExpressionParser& parser) { return parser.TokenClass() == ExpTokenClass::End; }

bool IsNameToken(const TExpressionParser& parser) {
  switch (parser.TokenClass()) {
    case ExpTokenClass::Identifier:
    case ExpTokenClass::SingleQuoted:
    case ExpTokenClass::DoubleQuoted:
      return true;
    default:
      return false;
  }
}

bool IsSymbolicToken(const TExpressionParser& parser) {
  return IsNameToken(parser) || parser.TokenClass() == ExpTokenClass::BracketedName;
}

bool IsAnyKeyword(const TExpressionParser& parser, std::span<const std::string_view> words) {
  for (std::string_view word : words) {
    if (parser.IsKeyword(word)) return true;
  }
  return false;
}

bool IsAnyKeyword(const TExpressionParser& parser, std::initializer_list<std::string_view> words) {
  return IsAnyKeyword(parser, std::span<const std::string_view>(words.begin(), words.size()));
}

void RaiseFound(const TExpressionParser& parser, std::string_view message) {
  // The message has to end with an opening quote: "expected INTO, found '" and the token FROM give
  // "expected INTO, found 'FROM'".
  parser.RaiseParseError(std::string(message) + parser.TokenText() + "'");
}

void RaiseIfNothingToRead(const TExpressionParser& parser, std::string_view message) {
  if (IsEndOfText(parser)) parser.RaiseParseError(message);
}

void TakeFlagKeyword(TExpressionParser& parser, std::string_view word, uint8_t& flag) {
  // Without the word the flag keeps its value, so the caller must have set it before.
  if (!parser.IsKeyword(word)) return;
  flag = 1;
  parser.NextToken();
}

void TakeSortDirection(TExpressionParser& parser, uint8_t& descending) {
  // With no direction given, the caller's default stands; ASC, by contrast, sets it to 0.
  if (!IsAnyKeyword(parser, {"ASC", "ASCENDING", "DESC", "DESCENDING"})) return;
  descending = IsAnyKeyword(parser, {"DESC", "DESCENDING"}) ? 1 : 0;
  parser.NextToken();
}

void ExpectKeyword(TExpressionParser& parser, std::string_view word, std::string_view message) {
  if (!parser.IsKeyword(word)) RaiseFound(parser, message);
  parser.NextToken();
}

void ExpectSymbol(TExpressionParser& parser, char symbol, std::string_view message) {
  if (!IsSymbolToken(parser, symbol)) RaiseFound(parser, message);
  parser.NextToken();
}

// A number too large for the field it fills is refused like any other non-integer,
// rather than being cut to the field's width.
int64_t ReadInteger(TExpressionParser& parser, std::string_view message, int64_t low, int64_t high) {
  if (parser.TokenClass() != ExpTokenClass::Integer) RaiseFound(parser, message);
  std::optional<int64_t> value = platform::TextToInt(parser.TokenText());
  // Both bounds are included: for 0 to 255, 255 is taken and 256 refused.
  if (!value || *value < low || *value > high) RaiseFound(parser, message);
  parser.NextToken();
  return *value;
}

std::string ReadTableReference(TExpressionParser& parser, std::string_view nameMessage, bool& inMemory) {
  inMemory = false;
  if (parser.IsKeyword("MEMORY")) {
    inMemory = true;
    parser.NextToken();
  }
  if (!IsNameToken(parser)) RaiseFound(parser, nameMessage);
  std::string name = parser.TokenText();
  parser.NextToken();
  if (IsSymbolToken(parser, '\\')) {
    parser.NextToken();
    if (!IsNameToken(parser)) RaiseFound(parser, nameMessage);
    name += "\\" + parser.TokenText();
    parser.NextToken();
  }
  return name;
}

ClauseContext::ClauseContext(TExpressionParser& parser, std::string_view context) : parser_(parser) {
  parser_.SetContext(context);
}

// Goes back to the statement's context, not to the one set before, so these objects are not meant
// to be nested. It also runs when a parse error leaves the clause.
ClauseContext::~ClauseContext() { parser_.SetContext(kStatementContext); }

}  // namespace korvel
