#include "platform/access/JetExpressions.h"

#include <algorithm>

#include "platform/access/SqliteStatement.h"

namespace platform::access {
namespace {

// Words and symbols that end an additive expression: "+" never reaches across them.
bool IsBoundary(const JetToken& t) {
  static constexpr std::string_view kWords[] = {
      "SELECT", "FROM", "WHERE", "AND", "OR", "NOT", "AS", "ON", "ORDER", "BY", "GROUP", "HAVING", "IN",
      "LIKE", "IS", "BETWEEN", "SET", "VALUES", "INTO", "UPDATE", "DELETE", "INSERT", "JOIN", "INNER",
      "LEFT", "RIGHT", "OUTER", "FULL", "CROSS", "DISTINCT", "UNION", "ALL", "ASC", "DESC", "CASE", "WHEN",
      "THEN", "ELSE", "END", "EXISTS", "ESCAPE", "TABLE", "ADD", "COLUMN", "PRIMARY", "KEY", "DEFAULT",
      "CONSTRAINT", "UNIQUE", "INDEX", "DROP", "CREATE", "ALTER", "REFERENCES", "CHECK", "COLLATE"};
  if (t.kind == JetTokenKind::Word)
    return std::any_of(std::begin(kWords), std::end(kWords), [&](std::string_view w) { return t.IsWord(w); });
  if (t.kind != JetTokenKind::Symbol) return false;
  return t.text == "," || t.text == "=" || t.text == "<>" || t.text == "<" || t.text == ">" || t.text == "<=" ||
         t.text == ">=" || t.text == "!=" || t.text == "==" || t.text == ";";
}

// Functions the translation runs: Jet's own (registered with SQLite) and the
// aggregates, which SQLite has with Jet's meaning.
bool IsKnownFunction(const JetToken& t) {
  for (std::string_view name : {"MID", "CINT", "CLNG", "COUNT", "SUM", "MAX", "MIN", "AVG"})
    if (t.IsWord(name)) return true;
  return false;
}

// A token after which a "-" or "+" is binary.
bool EndsOperand(const JetToken& t) {
  return t.kind == JetTokenKind::Word || t.kind == JetTokenKind::QuotedName || t.kind == JetTokenKind::Text ||
         t.kind == JetTokenKind::Number || t.kind == JetTokenKind::Parameter || t.IsSymbol(")");
}

class Rewriter {
 public:
  Rewriter(const std::vector<JetToken>& tokens, std::string_view statement) : t_(tokens), statement_(statement) {}

  // Boundaries as they are; every run between them as an additive expression.
  std::string Range(size_t begin, size_t end) {
    std::string out;
    size_t run = begin;
    for (size_t i = begin; i < end; ++i) {
      if (t_[i].IsSymbol("(")) {
        i = Close(i, end);
        continue;
      }
      if (!IsBoundary(t_[i])) continue;
      // LEFT and RIGHT join tables, and are Jet functions too.
      if ((t_[i].IsWord("LEFT") || t_[i].IsWord("RIGHT")) && i + 1 < end && t_[i + 1].IsSymbol("("))
        RaiseAccessError("The Jet function " + t_[i].text + " is not supported", statement_);
      Append(out, Additive(run, i), run);
      Append(out, TokenText(t_[i]), i);
      run = i + 1;
    }
    Append(out, Additive(run, end), run);
    return out;
  }

 private:
  void Append(std::string& out, const std::string& piece, size_t firstToken) {
    if (piece.empty()) return;
    if (!out.empty() && (t_[firstToken].spaceBefore || NeedsBlank(out.back(), piece.front()))) out += ' ';
    out += piece;
  }
  // Two words run together, and "--", "/*" or "*/" would start or end a comment.
  static bool NeedsBlank(char before, char after) {
    auto wordy = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '"' || c == '\''; };
    return (wordy(before) && wordy(after)) || (before == '-' && after == '-') || (before == '/' && after == '*') ||
           (before == '*' && after == '/');
  }

  size_t Close(size_t open, size_t end) {
    int depth = 0;
    for (size_t i = open; i < end; ++i) {
      if (t_[i].IsSymbol("(")) ++depth;
      if (t_[i].IsSymbol(")") && --depth == 0) return i;
    }
    RaiseAccessError("A bracket is not closed", statement_);
  }

  // Terms joined by binary "+" and "-", left to right; each "+" becomes JETPLUS.
  std::string Additive(size_t begin, size_t end) {
    std::string result;
    size_t termBegin = begin;
    std::string pendingOperator;
    for (size_t i = begin; i <= end; ++i) {
      const bool atEnd = i == end;
      if (!atEnd && t_[i].IsSymbol("(")) {
        i = Close(i, end);
        continue;
      }
      const bool binary = !atEnd && (t_[i].IsSymbol("+") || t_[i].IsSymbol("-")) && i > termBegin &&
                          EndsOperand(t_[i - 1]);
      if (!atEnd && !binary) continue;
      const std::string term = Term(termBegin, i);
      if (pendingOperator.empty())
        result = term;
      else if (pendingOperator == "+")
        result = "JETPLUS(" + result + ", " + term + ")";
      else
        result = result + " - " + term;
      if (!atEnd) pendingOperator = t_[i].text;
      termBegin = i + 1;
    }
    return result;
  }

  // A run without binary "+"/"-": tokens as they are, bracket contents rewritten,
  // function names checked.
  std::string Term(size_t begin, size_t end) {
    std::string out;
    for (size_t i = begin; i < end; ++i) {
      const JetToken& t = t_[i];
      if (t.IsSymbol("(")) {
        const size_t close = Close(i, end);
        Append(out, "(" + Range(i + 1, close) + ")", i);
        i = close;
        continue;
      }
      if (t.kind == JetTokenKind::Word && i + 1 < end && t_[i + 1].IsSymbol("(") && !IsKnownFunction(t) &&
          !FollowsTableKeyword(i))
        RaiseAccessError("The Jet function " + t.text + " is not supported", statement_);
      Append(out, TokenText(t), i);
    }
    return out;
  }

  // "INTO t (columns)" and the like: a name before a bracket that is no function.
  bool FollowsTableKeyword(size_t i) const {
    if (i == 0) return false;
    for (std::string_view w : {"INTO", "TABLE", "ON", "IN", "EXISTS", "VALUES", "KEY", "UNIQUE", "INDEX"})
      if (t_[i - 1].IsWord(w) || t_[i].IsWord(w)) return true;
    return false;
  }

  const std::vector<JetToken>& t_;
  std::string_view statement_;
};

}  // namespace

std::string RewriteJetExpressions(const std::vector<JetToken>& tokens, size_t begin, size_t end,
                                  std::string_view statement) {
  return Rewriter(tokens, statement).Range(begin, end);
}

}  // namespace platform::access
