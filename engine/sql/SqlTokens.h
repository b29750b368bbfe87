#pragma once
// What the statement grammars ask of the parser's current token, and how they raise
// their errors: every error is engine error 11949 whose message is cut at 255 bytes,
// and a message ending in "found '" is completed by the current token's text and a
// closing "'".

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "engine/expr/TExpressionParser.h"

namespace korvel {

// The parser's message context outside the clause expressions.
inline constexpr std::string_view kStatementContext = "SQL statement";

bool IsSymbolToken(const TExpressionParser& parser, char symbol);
bool IsEndOfText(const TExpressionParser& parser);
// An identifier or a string.
bool IsNameToken(const TExpressionParser& parser);
// An identifier, a bracketed name or a string.
bool IsSymbolicToken(const TExpressionParser& parser);
bool IsAnyKeyword(const TExpressionParser& parser, std::span<const std::string_view> words);
bool IsAnyKeyword(const TExpressionParser& parser, std::initializer_list<std::string_view> words);

// Raises `message` + the current token's text + "'".
[[noreturn]] void RaiseFound(const TExpressionParser& parser, std::string_view message);
// A clause expression with nothing to read (the end of the text) raises `message`
// before the expression parser is asked.
void RaiseIfNothingToRead(const TExpressionParser& parser, std::string_view message);
// An optional keyword that sets a flag: when current, the flag becomes 1 and the
// keyword is consumed.
void TakeFlagKeyword(TExpressionParser& parser, std::string_view word, uint8_t& flag);
// An optional ASC, ASCENDING, DESC or DESCENDING: consumed, and `descending` set
// to 0 or 1; left unchanged when none is current.
void TakeSortDirection(TExpressionParser& parser, uint8_t& descending);
// Consumes the keyword or the one-byte symbol, else RaiseFound(message).
void ExpectKeyword(TExpressionParser& parser, std::string_view word, std::string_view message);
void ExpectSymbol(TExpressionParser& parser, char symbol, std::string_view message);
// Consumes an integer token whose value lies in [low, high], else RaiseFound(message).
int64_t ReadInteger(TExpressionParser& parser, std::string_view message, int64_t low, int64_t high);

// A table reference: [MEMORY] name [\ name]; `inMemory` tells whether MEMORY was
// written. A missing name raises RaiseFound(nameMessage). Returns "first" or
// "first\second".
std::string ReadTableReference(TExpressionParser& parser, std::string_view nameMessage, bool& inMemory);

// Sets the parser's message context for one clause expression and puts
// "SQL statement" back when it ends.
class ClauseContext {
 public:
  ClauseContext(TExpressionParser& parser, std::string_view context);
  ~ClauseContext();
  ClauseContext(const ClauseContext&) = delete;
  ClauseContext& operator=(const ClauseContext&) = delete;

 private:
  TExpressionParser& parser_;
};

}  // namespace korvel
