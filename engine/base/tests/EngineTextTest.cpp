/*
 * Checks the engine's text helpers, its character classes and the byte runs used on keys. Text
 * positions are counted in bytes from 1, with 0 for not found, while searching and trimming step
 * over a two-byte GBK character as a unit. The tests show this with characters whose second byte
 * equals the ASCII character looked for. The key tests compare the run counts with plain
 * byte-by-byte results, at all lengths up to 80 and at the upper limit of 254.
 */
#include "engine/base/EngineText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/base/EngineCharClasses.h"
#include "engine/base/EngineKeyBytes.h"
#include "platform/text/Gbk.h"

using namespace korvel;

TEST(EngineText, SplitsAndTakesTokens) {
  // The old entry shows that a split replaces the list's content and does not add to it.
  std::vector<std::string> parts{"old"};
  SplitBySpaces("a b  c", parts);
  // Two spaces in a row give an empty part between them, yet an empty text below gives no part at
  // all.
  EXPECT_EQ(parts, (std::vector<std::string>{"a", "b", "", "c"}));
  SplitBySpaces("", parts);
  EXPECT_TRUE(parts.empty());

  std::string text = "key=value=x";
  // Takes the text up to the first separator and removes both from the variable, so repeated calls
  // walk through the tokens. Without a separator the whole text is the token and the variable ends
  // empty.
  EXPECT_EQ(NextToken(text, "="), "key");
  EXPECT_EQ(text, "value=x");
  text = "plain";
  EXPECT_EQ(NextToken(text, "="), "plain");
  EXPECT_EQ(text, "");
}

TEST(EngineText, PadsCutsAndTrims) {
  EXPECT_EQ(PadLeft("7", 3, '0'), "007");
  // Padding does not cut: a text longer than the width comes back whole.
  EXPECT_EQ(PadLeft("1234", 3, '0'), "1234");
  EXPECT_EQ(LeftStr("abcdef", 2), "ab");
  EXPECT_EQ(RightStr("abcdef", 2), "ef");
  EXPECT_EQ(RightStr("ab", 5), "ab");
  EXPECT_EQ(LastPos("ab", "abcab"), 4u);
  EXPECT_EQ(LastPos("x", "abc"), 0u);
  std::string s = "xxabcxx";
  TrimCharLeft(s, 'x');
  EXPECT_EQ(s, "abcxx");
  TrimCharRight(s, 'x');
  EXPECT_EQ(s, "abc");
  s = "xxx";
  TrimChar(s, 'x');
  EXPECT_EQ(s, "");
}

TEST(EngineText, SearchAndReplaceKeepTwoByteCharactersWhole) {
  static const std::string trailA = "\x81\x41";  // a character whose trail byte is "A"
  EXPECT_EQ(StrPosition("b", "abcb"), 2u);
  EXPECT_EQ(StrPosition("", "abc"), 0u);
  // The "A" at byte 2 is the second half of a character, so the first real one is at byte 3.
  EXPECT_EQ(StrPosition("A", trailA + "A"), 3u);
  // Finds do not overlap: after a match the search goes on behind it, so five letters hold two
  // pairs.
  EXPECT_EQ(StrOccurrences("aa", "aaaaa"), 2u);
  EXPECT_EQ(StrOccurrences("A", trailA + trailA), 0u);
  EXPECT_EQ(StrOccurrences("", "abc"), 0u);
  EXPECT_EQ(StrReplaceAll("A", "b", trailA + "A"), trailA + "b");
  EXPECT_EQ(StrReplaceAll("ab", "xyz", "abcab"), "xyzcxyz");
  // Tells the length without building the text: 5 bytes plus 2 finds times 1 byte more is 7. With
  // an empty replacement, 5 - 2 * 2 leaves 1.
  EXPECT_EQ(ReplacedLength("ab", "xyz", "abcab"), 7u);
  EXPECT_EQ(StrReplaceAll("ab", "", "abcab"), "c");
  EXPECT_EQ(ReplacedLength("ab", "", "abcab"), 1u);
  EXPECT_EQ(StrReplaceAll("ab", "ab", "abab"), "abab");
  EXPECT_EQ(LastPos("A", "A" + trailA), 1u);
  const std::string chinese = platform::Gbk("退休干部");
  // Two characters of two bytes each come first, so the third starts at byte 5.
  EXPECT_EQ(StrPosition(platform::Gbk("干部"), chinese), 5u);
}

TEST(EngineText, TokensAndTrimsKeepTwoByteCharactersWhole) {
  static const std::string trailBar = "\x81\x7C";  // a character whose trail byte is "|"
  static const std::string trailA = "\x81\x41";    // a character whose trail byte is "A"
  std::string text = trailBar + "x|y";
  // The first "|" byte is the second half of a character, so the token runs on to the real
  // separator after "x".
  EXPECT_EQ(NextToken(text, "|"), trailBar + "x");
  EXPECT_EQ(text, "y");

  struct Case {
    std::string text, left, right;
  } cases[] = {
      {"AA" + trailA + "AA", trailA + "AA", "AA" + trailA},
      {trailA, trailA, trailA},
      {"A" + trailA, trailA, "A" + trailA},
      {"AAA", "", ""},
  };
  for (const Case& c : cases) {
    std::string left = c.text, right = c.text, both = c.text;
    TrimCharLeft(left, 'A');
    TrimCharRight(right, 'A');
    TrimChar(both, 'A');
    EXPECT_EQ(left, c.left);
    EXPECT_EQ(right, c.right);
    // Trimming the right-trimmed text on the left as well gives what trimming both ends at once
    // must give.
    TrimCharLeft(right, 'A');
    EXPECT_EQ(both, right);
  }
  // A lead byte equal to the character is no character of its own either.
  std::string lead = "\x81" "A\x81";
  // The first 0x81 leads a pair with the "A" after it, so nothing at the left end matches as a
  // single character.
  TrimCharLeft(lead, '\x81');
  EXPECT_EQ(lead, "\x81" "A\x81");
}

TEST(EngineText, CleansLineBreaksAndDoubledQuotes) {
  std::string s = "a\r\nb\nc\r";
  StripLineBreaks(s);
  EXPECT_EQ(s, "abc");
  // A quote of 0 halves doubled quotes of both kinds, a given one just its own kind. Pairs are
  // taken from left to right and results are not looked at again: four single quotes become two,
  // not one.
  struct Case {
    const char* text;
    char quote;
    const char* result;
  } cases[] = {
      {"it''s", 0, "it's"},     {"say \"\"hi\"\"", 0, "say \"hi\""}, {"''start", 0, "'start"},
      {"''''", 0, "''"},        {"'\"", 0, "'\""},                 {"a''b\"\"c", '\'', "a'b\"\"c"},
      {"a''b\"\"c", '"', "a''b\"c"},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    UndoubleQuotes(text, c.quote);
    EXPECT_EQ(text, c.result) << c.text;
  }
}

TEST(EngineCharClasses, NameAndWordCharacters) {
  EXPECT_TRUE(IsIdentStartChar('_'));
  EXPECT_TRUE(IsIdentStartChar(128));
  EXPECT_TRUE(IsIdentStartChar(254));
  // Bytes 128 to 254 can be part of a two-byte character and so may start a name; 255 cannot.
  EXPECT_FALSE(IsIdentStartChar(255));
  EXPECT_FALSE(IsIdentStartChar('1'));
  EXPECT_TRUE(IsIdentChar('1'));
  for (char c : std::string("*+,-./:;<=>\\`")) EXPECT_TRUE(IsDefaultSpacePunctuation(static_cast<unsigned char>(c))) << c;
  EXPECT_FALSE(IsDefaultSpacePunctuation('?'));

  std::vector<std::string> stopWords;
  CharSet256 include, space;
  GetTextIndexDefaults(stopWords, include, space);
  ASSERT_EQ(stopWords.size(), 22u);
  EXPECT_EQ(stopWords.front(), "A");
  EXPECT_EQ(stopWords.back(), "WILL");
  // The sets are indexed by byte value. Control byte 1 separates words, but byte 0 does not.
  EXPECT_TRUE(space[1] && space[' '] && space['*'] && space['`'] && !space[0] && !space['a']);
  EXPECT_TRUE(include['a'] && include['0'] && include['_'] && include[200] && !include[255] && !include['*']);
}

TEST(EngineKeyBytes, RunsStopAtTheCountAndAt254) {
  const uint8_t a[] = {1, 2, 3, 4}, b[] = {1, 2, 9, 4};
  // The count ends at the first difference, 3 against 9; the equal fourth byte no longer matters.
  EXPECT_EQ(CommonPrefixLength(a, b, 4), 2u);
  EXPECT_EQ(CommonPrefixLength(a, a, 3), 3u);
  std::vector<uint8_t> zeros(300, 0), ones(300, 1);
  EXPECT_EQ(CommonPrefixLength(ones.data(), ones.data(), 300), 254u);
  // The pointer is to the last byte and the count runs back from it, so the buffer has to start at
  // least `count` bytes earlier or the run meet a non-zero byte first.
  EXPECT_EQ(TrailingZeroCount(zeros.data() + 299, 300), 254u);
  const uint8_t key[] = {5, 0, 0, 0};
  EXPECT_EQ(TrailingZeroCount(key + 3, 4), 3u);
  EXPECT_EQ(TrailingZeroCount(key + 3, 2), 2u);
  // The fill has a limit too, one higher than that of the runs: it clears 255 bytes, up to index
  // 254, and leaves the rest.
  ZeroFill(ones.data(), 300);
  EXPECT_EQ(ones[254], 0);
  EXPECT_EQ(ones[255], 1);
}

// The runs are counted eight bytes at a time: every place of the first difference or
// of the last non-zero byte, at every count, gives what counting byte by byte gives.
TEST(EngineKeyBytes, RunsCountedByWordsEqualRunsCountedByBytes) {
  std::vector<uint8_t> a(80, 7);
  // The last round, with `differs` equal to the size, changes nothing and so covers equal buffers
  // and a key of zeros alone.
  for (size_t differs = 0; differs <= a.size(); ++differs) {
    std::vector<uint8_t> b = a;
    if (differs < b.size()) b[differs] = 8;
    std::vector<uint8_t> key(a.size(), 0);
    if (differs < key.size()) key[differs] = 3;
    for (size_t count = 0; count <= a.size(); ++count) {
      EXPECT_EQ(CommonPrefixLength(a.data(), b.data(), count), std::min(differs, count)) << differs << " " << count;
      // Counted back from the last byte: the zeros after the one at `differs`.
      const size_t zeros = differs < key.size() ? key.size() - 1 - differs : key.size();
      EXPECT_EQ(TrailingZeroCount(key.data() + key.size() - 1, count), std::min(zeros, count))
          << differs << " " << count;
    }
  }
}
