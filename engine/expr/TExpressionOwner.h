#pragma once
// TExpressionOwner: what the expression parser needs of the object that owns it. A
// table cursor owns a parser for its filter texts; an SQL statement owns one for its
// whole text and also receives the parameter placeholders and creates the
// statement objects of sub-selects. The cursor and the statement live in the layers
// above this one and implement this interface there.

#include <cstdint>
#include <string>

namespace korvel {

class TDataQuery;
class TExpToken;
class TExpressionParser;

class TExpressionOwner {
 public:
  virtual ~TExpressionOwner() = default;

  // The first settings of a new parser; the owner may change them through the
  // parser before each text (an SQL statement sets its context per clause).
  // Error code of every parse error: 10051 for filters, 11949 for SQL.
  virtual uint16_t ParserErrorCode() const = 0;
  // Table name handed with every error: the cursor's table, empty for SQL.
  virtual std::string ParserTableName() const = 0;
  // Words that end every message after " in ": "filter expression" or "SQL statement".
  virtual std::string ParserContext() const = 0;

  // A "?" placeholder was parsed: a statement appends it to its parameter list so
  // that parameters are numbered in order of appearance. A cursor ignores it.
  virtual void AddParameter(TExpToken* /*node*/) {}

  // The parser stands on SELECT inside "IN (": make a statement object for the
  // sub-select, register it with the owner (which frees it), parse the sub-select
  // from the parser's current token and return it. With `inParentheses` the parse
  // ends by consuming the closing ")". An owner without sub-selects returns nullptr.
  virtual TDataQuery* ParseSubQuery(TExpressionParser& /*parser*/, bool /*inParentheses*/) { return nullptr; }
};

}  // namespace korvel
