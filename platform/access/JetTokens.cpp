/*
 * Cuts a statement's text into tokens in one pass from left to right. The reader skips blanks,
 * looks at the byte under its position and hands over to the scanner for that kind of token; the
 * scanners share that position and each moves it past what it took, which is what brings the loop
 * to its end. Quoted names lose their quotes on the way in, and TokenText puts double quotes back
 * on the way out.
 */
#include "platform/access/JetTokens.h"

#include "platform/access/SqlQuoting.h"
#include "platform/access/SqliteStatement.h"
#include "platform/text/Gbk.h"

namespace platform::access {
namespace {

bool IsWordByte(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '$' || c >= 0x80;
}
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

class Reader {
 public:
  explicit Reader(std::string_view sql) : sql_(sql) {}

  std::vector<JetToken> Run() {
    while (true) {
      // Every byte up to the space counts as a blank, so tabs, line breaks and other control bytes
      // separate tokens too.
      bool space = false;
      while (at_ < sql_.size() && static_cast<unsigned char>(sql_[at_]) <= ' ') ++at_, space = true;
      if (at_ >= sql_.size()) break;
      JetToken token = Next();
      token.spaceBefore = space;
      tokens_.push_back(std::move(token));
    }
    // The list is moved out, so a Reader serves for one Run.
    return std::move(tokens_);
  }

 private:
  // Past the end this gives 0, which is neither a digit, a word byte nor a quote, so scanners can
  // look ahead without testing the length first.
  unsigned char Peek(size_t ahead = 0) const {
    return at_ + ahead < sql_.size() ? static_cast<unsigned char>(sql_[at_ + ahead]) : 0;
  }

  JetToken Next() {
    const unsigned char c = Peek();
    if (c == '\'') return Enclosed('\'', '\'', JetTokenKind::Text);
    if (c == '"') return Enclosed('"', '"', JetTokenKind::QuotedName);
    if (c == '`') return Enclosed('`', '`', JetTokenKind::QuotedName);
    if (c == '[') return Enclosed('[', ']', JetTokenKind::QuotedName);
    // Digits are word bytes as well, so numbers must be tried before words. A point starts a
    // number only before a digit: ".5" is one token, while the point in "t.id" is a symbol.
    if (IsDigit(c) || (c == '.' && IsDigit(Peek(1)))) return Number();
    if (IsWordByte(c)) return Word();
    if (c == '?') return {JetTokenKind::Parameter, std::string(sql_.substr(at_++, 1))};
    // The pairs come before the single byte below, or "<=" would fall apart into "<" and "=".
    for (std::string_view two : {"<>", "<=", ">=", "!=", "==", "||"}) {
      if (sql_.substr(at_, 2) == two) {
        at_ += 2;
        return {JetTokenKind::Symbol, std::string(two)};
      }
    }
    return {JetTokenKind::Symbol, std::string(sql_.substr(at_++, 1))};
  }

  JetToken Word() {
    const size_t begin = at_;
    while (at_ < sql_.size() && IsWordByte(Peek())) at_ += IsGbkLeadPairAt(sql_, at_) ? 2 : 1;
    return {JetTokenKind::Word, std::string(sql_.substr(begin, at_ - begin))};
  }

  JetToken Number() {
    const size_t begin = at_;
    while (IsDigit(Peek()) || Peek() == '.') ++at_;
    // The exponent is taken only when a digit follows it: "2e-3" is one number, but "12em" gives
    // the number 12 and the word em.
    if ((Peek() == 'e' || Peek() == 'E') && (IsDigit(Peek(1)) || ((Peek(1) == '+' || Peek(1) == '-') && IsDigit(Peek(2))))) {
      at_ += 2;
      while (IsDigit(Peek())) ++at_;
    }
    return {JetTokenKind::Number, std::string(sql_.substr(begin, at_ - begin))};
  }

  // A quoted text or name; a doubled closing quote stands for one.
  JetToken Enclosed(char open, char close, JetTokenKind kind) {
    const size_t begin = at_++;
    std::string inner;
    while (true) {
      if (at_ >= sql_.size()) RaiseAccessError(std::string("Unclosed ") + open + " in the statement", sql_);
      const unsigned char c = Peek();
      // The second byte of a GBK pair can have the value of "]" or a back quote, so pairs are
      // stepped over whole. It is never a single quote, so texts need no such step.
      if (kind == JetTokenKind::QuotedName && IsGbkLeadPairAt(sql_, at_)) {
        inner.append(sql_.substr(at_, 2));
        at_ += 2;
        continue;
      }
      if (c == static_cast<unsigned char>(close)) {
        // Brackets have no doubled form: the first "]" outside a pair ends the name.
        if (close != ']' && Peek(1) == static_cast<unsigned char>(close)) {
          inner += close;
          at_ += 2;
          continue;
        }
        ++at_;
        break;
      }
      inner += static_cast<char>(c);
      ++at_;
    }
    if (kind == JetTokenKind::Text) return {kind, std::string(sql_.substr(begin, at_ - begin))};
    return {kind, inner};
  }

  std::string_view sql_;
  size_t at_ = 0;
  std::vector<JetToken> tokens_;
};

bool HasNonAscii(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 0x80) return true;
  return false;
}

}  // namespace

bool JetToken::Is(JetTokenKind k, std::string_view t) const {
  return kind == k && GbkSameTextIgnoreAsciiCase(text, t);
}

std::vector<JetToken> TokenizeJet(std::string_view sql) { return Reader(sql).Run(); }

// A plain ASCII word stays bare because it may be a keyword, which SQLite would read as a name
// once quoted.
std::string TokenText(const JetToken& token) {
  if (token.kind == JetTokenKind::QuotedName || (token.kind == JetTokenKind::Word && HasNonAscii(token.text)))
    return QuoteIdentifier(token.text);
  return token.text;
}

}  // namespace platform::access
