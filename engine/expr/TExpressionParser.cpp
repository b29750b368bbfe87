// TExpressionParser: the owner's settings, the held text and the raising of parse
// errors. The scanner is in ExpressionLexer.cpp, the grammar in
// ExpressionGrammar.cpp, functions in ExpressionFunctions.cpp and data types in
// ExpressionDataTypes.cpp.

#include "engine/expr/TExpressionParser.h"

#include "engine/base/EngineErrors.h"
#include "engine/expr/ExpTokenBuilders.h"

namespace korvel {

TExpressionParser::TExpressionParser(TExpressionOwner* owner) : owner_(owner) {
  if (owner != nullptr) {
    errorCode_ = owner->ParserErrorCode();
    tableName_ = owner->ParserTableName();
    context_ = owner->ParserContext();
  } else {
    errorCode_ = KORVEL_SQLPARSE;
    context_ = "SQL statement";
  }
}

// The argument must not view the parser's own held text, because Reset frees that before the copy
// is made. Text after a first zero byte is dropped, and one zero byte is then added as an end
// mark: "a=1" is held as four bytes.
void TExpressionParser::SetText(std::string_view text) {
  Reset();
  text = text.substr(0, text.find('\0'));
  text_.assign(text);
  text_.push_back('\0');
  hasText_ = true;
}

void TExpressionParser::Reset() {
  if (!hasText_) return;
  std::string().swap(text_);
  hasText_ = false;
  position_ = tokenStart_ = tokenEnd_ = mark_ = previousEnd_ = 0;
  class_ = ExpTokenClass::End;
  kind_ = 0;
}

void TExpressionParser::MarkStart() { mark_ = tokenStart_; }

// Copies from the mark up to, but not including, previousEnd_. Line breaks are removed without a
// space in their place, so "a", CR, LF, "+b" gives "a+b".
std::string TExpressionParser::MarkedText() const {
  std::string marked;
  for (size_t i = mark_; i < previousEnd_ && i < text_.size(); ++i) {
    if (text_[i] != '\r' && text_[i] != '\n') marked.push_back(text_[i]);
  }
  return marked;
}

void TExpressionParser::RaiseParseError(std::string_view message) const {
  ErrorContext context;
  context.table = tableName_;
  context.message = CutGbkText(message, kMaxShortString);
  RaiseErrorWithContext(errorCode_, context);
}

// The message must bring the opening quote itself, since only the closing one is added after the
// token: "found '" with token x ends as "found 'x' in SQL statement".
void TExpressionParser::RaiseExpected(std::string_view message) const {
  RaiseParseError(std::string(message) + TokenText() + "'" + " in " + context_);
}

// The context follows directly, so the message must end with its own space.
void TExpressionParser::RaiseNotAllowed(std::string_view message) const {
  RaiseParseError(std::string(message) + context_);
}

}  // namespace korvel
