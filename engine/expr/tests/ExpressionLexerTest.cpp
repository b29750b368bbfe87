/*
 * Checks how TExpressionParser cuts text into tokens, under both engine releases where they number
 * or split tokens differently. SetText only stores the text; NextToken then makes one token
 * current, and TokenKind, TokenText and IsKeyword look at that token. Tokens flattens a whole run
 * into one string for a single comparison. SetEngineRelease has to come before the reading, since
 * kinds and identifier letters depend on it. Further cases cover marked source text, how long the
 * text is held, and the errors for unclosed constructs.
 */
#include <gtest/gtest.h>

#include "engine/expr/tests/ExprTestSupport.h"
#include "platform/text/Gbk.h"

namespace korvel {
namespace {

using test::CatchEngineError;
using test::FakeOwner;

// Every token of `text` as "kind:text", separated by blanks, until the end.
std::string Tokens(const std::string& text) {
  FakeOwner owner = FakeOwner::Filter();
  TExpressionParser parser(&owner);
  parser.SetText(text);
  std::string result;
  // NextToken returns 0 at the end of the text, which ends the loop; the guard stops it after 50
  // tokens, so a lexer that fails to advance gives a wrong string instead of a hang.
  for (int guard = 0; guard < 50 && parser.NextToken() != 0; ++guard) {
    if (!result.empty()) result += " ";
    result += std::to_string(parser.TokenKind()) + ":" + parser.TokenText();
  }
  return result;
}

// Release 3.24 gives double-quoted strings their own kind 4, where 3.12 uses 3 for both quotes, so
// the later kinds move up by one: #65 is 4 then 5, 12 is 5 then 6. A single symbol has its
// character code as kind in both, such as 45 for "-".
struct TokenCase {
  std::string text;
  std::string r312;
  std::string r324;
};

class ExpressionLexerTest : public test::ExprFixture {
 protected:
  void ExpectTokens(const TokenCase& c) {
    SCOPED_TRACE(c.text);
    SetEngineRelease(EngineRelease::R312);
    EXPECT_EQ(Tokens(c.text), c.r312);
    SetEngineRelease(EngineRelease::R324);
    EXPECT_EQ(Tokens(c.text), c.r324);
  }
};

TEST_F(ExpressionLexerTest, TokenClassesAndTextsOfBothReleases) {
  const TokenCase cases[] = {
      {"A1_b", "1:A1_b", "1:A1_b"},
      {"[my col]", "2:my col", "2:my col"},
      {"'it''s'", "3:it's", "3:it's"},
      {"\"say \"\"hi\"\"\"", "3:say \"hi\"", "4:say \"hi\""},
      // Only the doubled delimiter collapses inside a string.
      {"'a\"\"b'", "3:a\"\"b", "3:a\"\"b"},
      {"\"a''b\"", "3:a''b", "4:a''b"},
      // In bracketed names both kinds collapse.
      {"[a''b\"\"c]", "2:a'b\"c", "2:a'b\"c"},
      {"#65", "4:#65", "5:#65"},
      {"12", "5:12", "6:12"},
      {"1.5E+3", "6:1.5E+3", "7:1.5E+3"},
      {"1.2.3", "6:1.2.3", "7:1.2.3"},
      {"12abc", "5:12 1:abc", "6:12 1:abc"},
      {".5", "6:.5", "7:.5"},
      {".5.3", "6:.5 6:.3", "7:.5 7:.3"},
      {"2-3", "5:2 45:- 5:3", "6:2 45:- 6:3"},
      {"1e", "6:1e", "7:1e"},
      {"a.b", "1:a 46:. 1:b", "1:a 46:. 1:b"},
      {"A<>1", "1:A 60:< 62:> 5:1", "1:A 60:< 62:> 6:1"},
      {"( ) , ; = ? \\ | *", "40:( 41:) 44:, 59:; 61:= 63:? 92:\\ 124:| 42:*",
       "40:( 41:) 44:, 59:; 61:= 63:? 92:\\ 124:| 42:*"},
      // "!", "$" and "@" continue identifiers in release 3.24 only.
      {"a$b c!d e@f", "1:a 36:$ 1:b 1:c 33:! 1:d 1:e 64:@ 1:f", "1:a$b 1:c!d 1:e@f"},
      {"$a", "36:$ 1:a", "36:$ 1:a"},
      {"/* a */ X /* b */ = /**/ 1", "1:X 61:= 5:1", "1:X 61:= 6:1"},
      {"\t\r\nX\x01", "1:X", "1:X"},
      {"", "", ""},
      {"  /* only a comment */ ", "", ""},
      // A zero byte ends the text.
      {std::string("A\0B", 3), "1:A", "1:A"},
  };
  for (const TokenCase& c : cases) ExpectTokens(c);
}

TEST_F(ExpressionLexerTest, GbkCharactersReadAsIdentifierLetters) {
  const std::string name = platform::Gbk("编号");
  const std::string unit = platform::Gbk("归口");
  ExpectTokens({name + "=1", "1:" + name + " 61:= 5:1", "1:" + name + " 61:= 6:1"});
  ExpectTokens({unit + "_2 " + name, "1:" + unit + "_2 1:" + name, "1:" + unit + "_2 1:" + name});
  // A trail byte that looks like "\", "[", "]" or "@" stays inside its character.
  const std::string tricky = "\x81\x5C\x81\x5D\x81\x40";
  ExpectTokens({tricky + "=1", "1:" + tricky + " 61:= 5:1", "1:" + tricky + " 61:= 6:1"});
  // The second character ends in byte 5D, the code of "]"; read byte by byte, the name would close
  // there.
  ExpectTokens({"[" + tricky + "]", "2:" + tricky, "2:" + tricky});
}

TEST_F(ExpressionLexerTest, KeywordsAreIdentifiersOnly) {
  FakeOwner owner = FakeOwner::Filter();
  TExpressionParser parser(&owner);
  parser.SetText("and 'AND' [AND]");
  parser.NextToken();
  EXPECT_TRUE(parser.IsKeyword("AND"));
  parser.NextToken();
  EXPECT_FALSE(parser.IsKeyword("AND"));
  parser.NextToken();
  EXPECT_FALSE(parser.IsKeyword("AND"));
}

TEST_F(ExpressionLexerTest, MarkedTextRunsToTheEndOfThePreviousTokenWithoutLineBreaks) {
  FakeOwner owner = FakeOwner::Sql();
  TExpressionParser parser(&owner);
  parser.SetText("SELECT a +\r\n b , c");
  parser.NextToken();
  parser.NextToken();
  // The mark is set with `a` current, so SELECT stays out. Parsing stops with the comma current,
  // and the marked text ends at `b`, without the blank before the comma. CR and LF go, while the
  // blank after them stays.
  parser.MarkStart();
  TExpToken* tree = parser.ParseExpression(0);
  EXPECT_TRUE(parser.IsToken(','));
  EXPECT_EQ(parser.MarkedText(), "a + b");
  FreeExpression(tree);
}

TEST_F(ExpressionLexerTest, TextIsHeldUntilReset) {
  FakeOwner owner = FakeOwner::Filter();
  TExpressionParser parser(&owner);
  EXPECT_EQ(parser.TextLength(), 0);
  EXPECT_EQ(parser.NextToken(), 0);
  parser.SetText("abc");
  // The length is one more than the three characters. SetText reads no token, so the kind is 0
  // until the first NextToken.
  EXPECT_EQ(parser.TextLength(), 4);
  EXPECT_EQ(parser.TokenKind(), 0);
  parser.Reset();
  EXPECT_EQ(parser.TextLength(), 0);
  parser.Reset();
}

struct MessageCase {
  std::string text;
  std::string message;
};

TEST_F(ExpressionLexerTest, UnclosedQuotesBracketsAndCommentsRaiseTheOwnersError) {
  // The quoted part is the raw source: an unclosed 'it''s keeps its doubled quote, which a closed
  // string would collapse.
  const MessageCase cases[] = {
      {"X = 'abc", "Missing single quote after 'abc' in filter expression"},
      {"X = \"abc", "Missing double quote after 'abc' in filter expression"},
      {"X = 'it''s", "Missing single quote after 'it''s' in filter expression"},
      {"[abc", "Missing right bracket after 'abc' in filter expression"},
      {"X = 1 /* open", "Missing ending comment slash and asterisk in filter expression"},
      {"X /* open *", "Missing ending comment slash and asterisk in filter expression"},
  };
  for (EngineRelease release : {EngineRelease::R312, EngineRelease::R324}) {
    SetEngineRelease(release);
    for (const MessageCase& c : cases) {
      SCOPED_TRACE(c.text);
      FakeOwner owner = FakeOwner::Filter();
      TExpressionParser parser(&owner);
      parser.SetText(c.text);
      EKORVELEngineError e = CatchEngineError([&] {
        // Ten calls are more than any of these texts needs to reach its unclosed part.
        for (int i = 0; i < 10; ++i) parser.NextToken();
      });
      EXPECT_EQ(e.ErrorCode, 10051);
      EXPECT_EQ(e.ErrorTable, "TB");
      EXPECT_EQ(e.ErrorMessage, c.message);
      EXPECT_EQ(std::string(e.what()),
                "KORVEL Engine Error # 10051 Filter error for the table 'TB' - " + c.message);
    }
  }
}

}  // namespace
}  // namespace korvel
