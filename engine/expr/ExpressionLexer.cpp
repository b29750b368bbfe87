// The scanner of TExpressionParser: blanks, comments and the token classes.

#include "engine/base/EngineCharClasses.h"
#include "engine/base/EngineRelease.h"
#include "engine/expr/TExpressionParser.h"
#include "platform/text/Gbk.h"

namespace korvel {
namespace {

bool IsDigit(unsigned char b) { return IsDigitChar(b); }
bool IsIdentifierStart(unsigned char b) { return IsIdentStartChar(b); }
// Release 3.24 also lets "!", "$" and "@" continue an identifier.
bool IsIdentifierPart(unsigned char b) {
  if (IsIdentChar(b)) return true;
  return IsRelease324() && (b == '!' || b == '$' || b == '@');
}
bool IsExponent(unsigned char b) { return b == 'E' || b == 'e'; }

// Bytes of the GBK character at `i`: a lead byte keeps its trail byte, so a trail
// byte that looks like "]", "\" or "@" never ends or splits a name.
size_t CharWidth(const std::string& text, size_t i) {
  return platform::IsGbkPairAt(text, i) ? 2 : 1;
}

// Every pair of the quote character becomes one.
std::string CollapseDoubled(std::string_view text, char quote) {
  std::string result;
  result.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    result.push_back(text[i]);
    // Skips the second quote of a pair, so three in a row become two and a lone one stays.
    if (text[i] == quote && i + 1 < text.size() && text[i + 1] == quote) ++i;
  }
  return result;
}

}  // namespace

uint8_t TokenKindCode(ExpTokenClass tokenClass) {
  // Before 3.24 both quoted classes share code 3, which puts the later classes one lower than in
  // 3.24. Code that must tell the two quotes apart has to look at the class, not the kind.
  bool r324 = IsRelease324();
  switch (tokenClass) {
    case ExpTokenClass::End: return 0;
    case ExpTokenClass::Identifier: return 1;
    case ExpTokenClass::BracketedName: return 2;
    case ExpTokenClass::SingleQuoted: return 3;
    case ExpTokenClass::DoubleQuoted: return r324 ? 4 : 3;
    case ExpTokenClass::CharCode: return r324 ? 5 : 4;
    case ExpTokenClass::Integer: return r324 ? 6 : 5;
    case ExpTokenClass::Real: return r324 ? 7 : 6;
    case ExpTokenClass::Symbol: break;
  }
  return 0;
}

void TExpressionParser::SetToken(ExpTokenClass tokenClass, uint8_t symbol) {
  class_ = tokenClass;
  // A symbol's kind is its own byte. Blanks are skipped before a symbol is taken, so that byte is
  // above 32 and cannot be mistaken for a class code from 0 to 7.
  kind_ = tokenClass == ExpTokenClass::Symbol ? symbol : TokenKindCode(tokenClass);
}

uint8_t TExpressionParser::NextToken() {
  if (!hasText_) {
    SetToken(ExpTokenClass::End);
    return kind_;
  }
  // Taken before the blanks are skipped, so it marks the end of the previous token itself and not
  // the start of this one.
  previousEnd_ = position_;
  SkipBlanksAndComments();
  tokenStart_ = position_;
  // Only the quoted and bracketed scanners move tokenEnd_ on. The other tokens end at position_,
  // which therefore must not move before their text has been read.
  tokenEnd_ = position_;
  unsigned char b = At(position_);
  // The position stays on the zero byte, so further calls keep giving End.
  if (b == 0) {
    SetToken(ExpTokenClass::End);
  } else if (IsIdentifierStart(b)) {
    ScanIdentifier();
  } else if (b == '#') {
    ++position_;
    while (IsDigit(At(position_))) ++position_;
    SetToken(ExpTokenClass::CharCode);
  } else if (b == '\'' || b == '"') {
    ScanQuoted(static_cast<char>(b));
  } else if (b == '[') {
    // A point starts a number only when a digit follows: ".5" is one token, while in "t.name" the
    // point is a symbol of its own.
    ScanBracketedName();
  } else if (IsDigit(b) || (b == '.' && IsDigit(At(position_ + 1)))) {
    ScanNumber();
  } else {
    ++position_;
    SetToken(ExpTokenClass::Symbol, b);
  }
  return kind_;
}

void TExpressionParser::SkipBlanksAndComments() {
  auto skipBlanks = [this] {
    while (At(position_) >= 1 && At(position_) <= 32) ++position_;
  };
  skipBlanks();
  while (At(position_) == '/' && At(position_ + 1) == '*') {
    size_t close = text_.find("*/", position_ + 2);
    if (close == std::string::npos) {
      RaiseNotAllowed("Missing ending comment slash and asterisk in ");
    }
    position_ = close + 2;
    skipBlanks();
  }
}

void TExpressionParser::ScanIdentifier() {
  while (IsIdentifierPart(At(position_))) position_ += CharWidth(text_, position_);
  SetToken(ExpTokenClass::Identifier);
}

void TExpressionParser::ScanQuoted(char quote) {
  size_t i = position_ + 1;
  for (;;) {
    if (At(i) == 0) {
      const char* message = quote == '\'' ? "Missing single quote after '" : "Missing double quote after '";
      RaiseParseError(std::string(message) + text_.substr(position_ + 1, i - position_ - 1) + "'" + " in " +
                      context_);
    }
    if (text_[i] == quote) {
      // A doubled quote belongs to the text and a single one ends it. Looking one byte ahead is
      // within bounds even at the last character, where a std::string yields its terminating zero.
      if (text_[i + 1] != quote) break;
      i += 2;
    } else {
      // Single steps suffice here, because a GBK trail byte is 0x40 or higher and so cannot look
      // like either quote character.
      ++i;
    }
  }
  position_ = tokenEnd_ = i + 1;
  SetToken(quote == '\'' ? ExpTokenClass::SingleQuoted : ExpTokenClass::DoubleQuoted);
}

void TExpressionParser::ScanBracketedName() {
  size_t i = position_ + 1;
  // A right bracket cannot be escaped: the first one that is not a trail byte ends the name.
  while (At(i) != ']') {
    if (At(i) == 0) {
      RaiseParseError("Missing right bracket after '" + text_.substr(position_ + 1, i - position_ - 1) + "'" +
                      " in " + context_);
    }
    i += CharWidth(text_, i);
  }
  position_ = tokenEnd_ = i + 1;
  SetToken(ExpTokenClass::BracketedName);
}

// An integer, or a real number once a point or an exponent follows the digits. A
// point may repeat (1.2.3 is one token that later fails as a number); a sign
// continues the number only right after "E" or "e". A number that starts with its
// point takes no second point.
void TExpressionParser::ScanNumber() {
  bool startsWithPoint = At(position_) == '.';
  if (startsWithPoint) ++position_;
  while (IsDigit(At(position_))) ++position_;
  unsigned char b = At(position_);
  // A number that starts with its point skips this exit and is Real even without an exponent.
  if (!startsWithPoint && b != '.' && !IsExponent(b)) {
    SetToken(ExpTokenClass::Integer);
    return;
  }
  for (;;) {
    b = At(position_);
    // In "1E+5" the sign follows the "E" and is taken; in "1.5+2" it follows a digit, so the token
    // ends at "1.5". Looking back one byte is possible because a digit or point has already been
    // consumed.
    bool sign = (b == '+' || b == '-') && IsExponent(At(position_ - 1));
    if (IsDigit(b) || IsExponent(b) || sign || (b == '.' && !startsWithPoint)) {
      ++position_;
    } else {
      break;
    }
  }
  SetToken(ExpTokenClass::Real);
}

std::string TExpressionParser::TokenText() const {
  switch (class_) {
    case ExpTokenClass::End:
      return std::string();
    case ExpTokenClass::SingleQuoted:
      // tokenEnd_ lies behind the closing quote, so both quotes are cut off by the 2. The seven
      // bytes 'it''s' leave five, which collapse to it's.
      return CollapseDoubled(std::string_view(text_).substr(tokenStart_ + 1, tokenEnd_ - tokenStart_ - 2), '\'');
    case ExpTokenClass::DoubleQuoted:
      return CollapseDoubled(std::string_view(text_).substr(tokenStart_ + 1, tokenEnd_ - tokenStart_ - 2), '"');
    case ExpTokenClass::BracketedName:
      // Doubled quotes of either sort collapse inside brackets too, first the single and then the
      // double ones.
      return CollapseDoubled(
          CollapseDoubled(std::string_view(text_).substr(tokenStart_ + 1, tokenEnd_ - tokenStart_ - 2), '\''), '"');
    default:
      return text_.substr(tokenStart_, position_ - tokenStart_);
  }
}

bool TExpressionParser::IsKeyword(std::string_view word) const {
  // A bracketed or quoted word is not a keyword, so [and] can serve as a name.
  if (class_ != ExpTokenClass::Identifier) return false;
  return platform::GbkSameTextIgnoreAsciiCase(std::string_view(text_).substr(tokenStart_, position_ - tokenStart_),
                                              word);
}

}  // namespace korvel
