#pragma once
// TExpressionParser: the tokenizer and recursive-descent parser of the engine's
// expression language. A table cursor owns one for its filter texts; an SQL
// statement owns one through which its statement parser reads the whole text token
// by token and hands every expression, operand and data type to the routines here.
// The parser checks syntax only; types and column names are checked afterwards.
//
// Every failure is raised as an engine error with the owner's error code (10051 for
// filters, 11949 for SQL), the message cut at 255 bytes and the table name. The
// first error ends the parse; a partial tree is freed on the way out.
//
// A text nested deeper than kMaxExpressionDepth (ExpressionTree.h) is refused with
// "Expression is nested too deeply in " and the context. The limit holds for the
// operands read inside one another (parentheses, function arguments, sub-selects),
// before the stack runs out, and for the tree made, whose left-deep chains
// (A + A + ... + A) grow one level per operator.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/expr/ExpressionTree.h"
#include "engine/expr/TExpToken.h"
#include "engine/expr/TExpressionOwner.h"

namespace korvel {

// What a token is, independent of the release. The kind codes the statement parser
// tests (TExpressionParser::IsToken) are numbered per release: TokenKindCode.
enum class ExpTokenClass : uint8_t {
  End,
  Identifier,
  BracketedName,  // [name]
  SingleQuoted,   // 'text'
  DoubleQuoted,   // "text"
  CharCode,       // #nnn
  Integer,
  Real,
  Symbol,  // any other byte; its kind code is the byte itself
};

// Kind codes of the current release: end 0, identifier 1, bracketed name 2, then in
// release 3.12 both strings 3, #nnn 4, integer 5, real 6; in release 3.24 single-
// quoted 3, double-quoted 4, #nnn 5, integer 6, real 7. Not for Symbol.
uint8_t TokenKindCode(ExpTokenClass tokenClass);

// Permission flags of every parse operation, passed down to every nested parse.
enum ExpParseFlags : uint32_t {
  epAggregates = 1,          // SUM, RUNSUM, AVG, MIN, MAX, COUNT
  epAllColumns = 2,          // "*" as a column reference
  epExtendedPredicates = 4,  // LIKE, BETWEEN, IN, IS NULL and their NOT forms
  epParameters = 8,          // "?" placeholders
  epSubSelects = 16,         // IN (SELECT ...)
};
// A filter is parsed with these permissions.
constexpr uint32_t kFilterParseFlags = epExtendedPredicates;

// Where a constant of the parsed text stands: its token's bytes [Start, End) (a quoted
// string with its quotes) and the node made of it. Noted for a 32-bit integer and a
// quoted string constant (TParsedFilterText).
struct TConstantPlace {
  size_t Start = 0;
  size_t End = 0;
  TExpToken* Node = nullptr;
  bool Quoted = false;
};

class TExpressionParser {
 public:
  // Takes its first error code, table name and context from the owner.
  explicit TExpressionParser(TExpressionOwner* owner);
  virtual ~TExpressionParser() = default;
  TExpressionParser(const TExpressionParser&) = delete;
  TExpressionParser& operator=(const TExpressionParser&) = delete;

  TExpressionOwner* Owner() const { return owner_; }
  uint16_t ErrorCode() const { return errorCode_; }
  void SetErrorCode(uint16_t code) { errorCode_ = code; }
  const std::string& TableName() const { return tableName_; }
  void SetTableName(std::string_view name) { tableName_ = name; }
  const std::string& Context() const { return context_; }
  void SetContext(std::string_view context) { context_ = context; }

  // ---- Tokens ----
  // Takes a private copy of the text up to its first zero byte and stands before
  // its first token (kind 0 until NextToken).
  void SetText(std::string_view text);
  // Releases the copy and clears every position; nothing when no text is held.
  void Reset();
  // Skips blanks, control bytes and /* */ comments, scans the next token and
  // returns its kind code.
  uint8_t NextToken();
  uint8_t TokenKind() const { return kind_; }
  ExpTokenClass TokenClass() const { return class_; }
  // Strings and bracketed names without their delimiters, a doubled delimiter made
  // single; other tokens as written; empty at the end of the text.
  std::string TokenText() const;
  // An identifier (never a quoted or bracketed word) equal to `word` ignoring case.
  bool IsKeyword(std::string_view word) const;
  bool IsToken(uint8_t kind) const { return kind_ == kind; }
  // The mark is the start of the current token; the marked text runs from it to the
  // end of the token before the current one, without CR and LF bytes.
  void MarkStart();
  std::string MarkedText() const;
  // Length of the held text + 1; 0 when none is held.
  int32_t TextLength() const { return hasText_ ? static_cast<int32_t>(text_.size()) : 0; }

  // ---- Grammar ----
  // Each starts at the current token, leaves the first token after what it read as
  // the current one and returns a tree of pool nodes that the caller frees, never
  // deeper than kMaxExpressionDepth.
  TExpToken* ParseExpression(uint32_t flags);
  TExpToken* ParseAdditive(uint32_t flags);
  TExpToken* ParseUnary(uint32_t flags);
  TExpToken* ParsePrimary(uint32_t flags);
  // Reads an SQL data-type name at the current token into the node's DataType and
  // SubType, its size or precision into argument 1 and its scale or blob type into
  // argument 2. With `allowMissing` an unknown word leaves the node untouched.
  void ParseDataType(TExpToken* node, uint32_t flags, bool allowMissing);
  // A whole filter text: the expression must use up the text, so that "A = 1 B" is
  // refused rather than read as A = 1.
  TExpToken* ParseFilter(std::string_view text);
  // The constants of the texts parsed from now on are noted in `places` (nullptr: not).
  void NoteConstantPlaces(std::vector<TConstantPlace>* places) { places_ = places; }

  // ---- Errors ----
  // Raises `message` (cut at 255 bytes) with the error code and the table name.
  [[noreturn]] void RaiseParseError(std::string_view message) const;
  // `message`, the current token's text, "'", " in " and the context.
  [[noreturn]] void RaiseExpected(std::string_view message) const;
  // `message` followed by the context.
  [[noreturn]] void RaiseNotAllowed(std::string_view message) const;

 private:
  // Counts one operand read inside another for as long as it lives; refuses one
  // nested deeper than the limit, before the stack runs out.
  class NestingGuard {
   public:
    explicit NestingGuard(TExpressionParser& parser);
    ~NestingGuard() { --parser_.nesting_; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;

   private:
    TExpressionParser& parser_;
  };
  // The tree a public parse operation hands out, refused when deeper than the limit.
  TExpToken* Finished(ExpressionHolder tree) const;
  [[noreturn]] void RaiseTooDeep() const;

  // The grammar levels, holding their partial trees so that an error frees them.
  using OperandParser = ExpressionHolder (TExpressionParser::*)(uint32_t);
  // A public parse operation: one grammar level, counted as nesting, its tree Finished.
  TExpToken* ParseLevel(OperandParser level, uint32_t flags);
  ExpressionHolder LogicalChain(std::string_view word, uint8_t op, OperandParser operand, uint32_t flags);
  ExpressionHolder Disjunction(uint32_t flags);
  ExpressionHolder Conjunction(uint32_t flags);
  ExpressionHolder Negation(uint32_t flags);
  ExpressionHolder Comparison(uint32_t flags);
  ExpressionHolder ExtendedPredicate(ExpressionHolder operand, uint32_t flags);
  ExpressionHolder InPredicate(ExpressionHolder operand, bool negated, std::string text, uint32_t flags);
  ExpressionHolder IsNullTest(ExpressionHolder operand);
  ExpressionHolder Additive(uint32_t flags);
  ExpressionHolder Multiplicative(uint32_t flags);
  ExpressionHolder Unary(uint32_t flags);
  ExpressionHolder Primary(uint32_t flags);
  ExpressionHolder NumberConstant();
  ExpressionHolder CharacterConstant();
  ExpressionHolder StringOrColumn(uint32_t flags);
  ExpressionHolder QualifiedColumn(const std::string& firstPart, uint32_t flags);
  ExpressionHolder Identifier(uint32_t flags);
  ExpressionHolder Aggregate(uint8_t code, uint32_t flags);
  // A built-in function or constant word at the current token; empty when the
  // identifier is none of them.
  ExpressionHolder BuiltIn(uint32_t flags);

  // Consumes a one-byte token, or raises RaiseExpected(message).
  void ExpectSymbol(char symbol, std::string_view message);
  // Consumes the keyword, or raises RaiseExpected(message).
  void ExpectKeyword(std::string_view word, std::string_view message);
  bool IsSymbol(char symbol) const { return class_ == ExpTokenClass::Symbol && kind_ == static_cast<uint8_t>(symbol); }

  // Scanning helpers of NextToken.
  void SkipBlanksAndComments();
  void ScanIdentifier();
  void ScanQuoted(char quote);
  void ScanBracketedName();
  void ScanNumber();
  void SetToken(ExpTokenClass tokenClass, uint8_t symbol = 0);
  unsigned char At(size_t position) const { return static_cast<unsigned char>(text_[position]); }

  TExpressionOwner* owner_;
  uint16_t errorCode_ = 0;
  std::string tableName_;
  std::string context_;
  bool hasText_ = false;
  std::string text_;  // the copy and its zero byte
  size_t position_ = 0;
  size_t tokenStart_ = 0;
  size_t tokenEnd_ = 0;
  size_t mark_ = 0;
  size_t previousEnd_ = 0;
  ExpTokenClass class_ = ExpTokenClass::End;
  uint8_t kind_ = 0;
  int32_t nesting_ = 0;  // parse operations running inside one another
  std::vector<TConstantPlace>* places_ = nullptr;
};

}  // namespace korvel
