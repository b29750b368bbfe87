#pragma once
// The tokens of a Jet SQL text, read GBK-aware: a lead byte and the byte after it are
// one character of a word (a trail byte that looks like "|" or "\" never ends it).
// Names written in brackets, double quotes or back quotes are quoted names; texts in
// single quotes keep their quotes and doubled quotes as written.

#include <string>
#include <string_view>
#include <vector>

namespace platform::access {

enum class JetTokenKind { Word, QuotedName, Text, Number, Parameter, Symbol };

struct JetToken {
  JetTokenKind kind;
  // Word, Number, Symbol: as written; QuotedName: the bare name; Text: with its quotes.
  std::string text;
  // Set when blanks (or a line break) stood before the token.
  bool spaceBefore = false;

  bool Is(JetTokenKind k, std::string_view t) const;
  // A word that equals `keyword` ignoring ASCII case.
  bool IsWord(std::string_view keyword) const { return Is(JetTokenKind::Word, keyword); }
  bool IsSymbol(std::string_view symbol) const { return kind == JetTokenKind::Symbol && text == symbol; }
  // The name a Word or QuotedName stands for.
  bool IsName() const { return kind == JetTokenKind::Word || kind == JetTokenKind::QuotedName; }
};

// Raises EDatabaseError (quoting `sql`) on an unclosed quote or bracket.
std::vector<JetToken> TokenizeJet(std::string_view sql);

// The SQLite text of a token: a name with non-ASCII bytes or quoted in the source
// comes out in double quotes, everything else as written.
std::string TokenText(const JetToken& token);

}  // namespace platform::access
