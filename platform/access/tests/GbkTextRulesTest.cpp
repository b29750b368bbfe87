// Random GBK texts, with trail bytes that are ASCII letters and lone lead bytes:
// "=", ORDER BY and Like on a text column agree with C++ models of Jet's rules.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "platform/access/JetFunctions.h"
#include "platform/access/tests/AccessFixture.h"
#include "platform/dataset/TParams.h"
#include "platform/text/Gbk.h"

namespace platform::access::testing {
namespace {

// `lowerCase`: whether ASCII lower-case letters (also as trail bytes) may appear.
std::string RandomText(std::mt19937& random, int maxCharacters, bool lowerCase = true) {
  const std::string ascii = lowerCase ? "aAbBzZ09_%" : "ABZ09_%";
  const std::string letters = lowerCase ? "aAbB" : "AB";
  std::string text;
  const int length = static_cast<int>(random() % (maxCharacters + 1));
  for (int i = 0; i < length; ++i) {
    switch (random() % 4) {
      case 0: text += ascii[random() % ascii.size()]; break;
      case 1: {  // a GBK character whose trail byte is an ASCII letter
        text += static_cast<char>(0x81 + random() % 3);
        text += letters[random() % letters.size()];
        break;
      }
      case 2:
        text += static_cast<char>(0xB0 + random() % 2);
        text += static_cast<char>(0xA1 + random() % 2);
        break;
      default: text += (lowerCase ? "aB" : "AB")[random() % 2];
    }
  }
  if (random() % 6 == 0) text += static_cast<char>(0x81);  // a lone lead byte at the end
  return text;
}

// Characters as Jet sees them, ASCII letters upper-cased.
std::vector<std::string> Units(const std::string& text) {
  std::vector<std::string> units;
  for (size_t i = 0; i < text.size();) {
    const size_t width = IsGbkLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size() ? 2 : 1;
    units.push_back(GbkUpperAscii(text.substr(i, width)));
    i += width;
  }
  return units;
}

// Like by dynamic programming over characters: "%" any run, "_" one character.
bool ModelLike(const std::string& pattern, const std::string& text) {
  const std::vector<std::string> p = Units(pattern), t = Units(text);
  std::vector<std::vector<bool>> match(p.size() + 1, std::vector<bool>(t.size() + 1, false));
  match[0][0] = true;
  for (size_t i = 1; i <= p.size(); ++i) {
    for (size_t j = 0; j <= t.size(); ++j) {
      if (p[i - 1] == "%")
        match[i][j] = match[i - 1][j] || (j > 0 && match[i][j - 1]);
      else if (j > 0)
        match[i][j] = match[i - 1][j - 1] && (p[i - 1] == "_" || p[i - 1] == t[j - 1]);
    }
  }
  return match[p.size()][t.size()];
}

class GbkTextRules : public AccessFixture {
 protected:
  GbkTextRules() {
    connection.Execute("CREATE TABLE R (T varchar(40))");
    std::mt19937 random(20260415);
    for (int i = 0; i < 150; ++i) texts.push_back(RandomText(random, 6));
    for (int i = 0; i < 30; ++i) texts.push_back(GbkLowerAscii(texts[random() % texts.size()]));
    // Texts without lower-case letters, which compare by their bytes alone.
    std::mt19937 upper(20261215);
    for (int i = 0; i < 40; ++i) texts.push_back(RandomText(upper, 6, false));
    TParams parameters;
    parameters.CreateParam(ftString, "t", ptInput);
    for (const std::string& text : texts) {
      parameters[0].SetAsString(text);
      connection.Execute("INSERT INTO R (T) VALUES (:t)", &parameters);
    }
    for (int i = 0; i < 120; ++i) probes.push_back(RandomText(random, 4));
    for (int i = 0; i < 40; ++i) probes.push_back(RandomText(upper, 4, false));
  }
  int CountWhere(const std::string& condition, const std::string& value) {
    auto query = Query("SELECT Count(*) FROM R WHERE " + condition);
    query->Parameters()[0].SetAsString(value);
    query->Open();
    return query->Fields(0)->AsInteger();
  }
  std::vector<std::string> texts, probes;
};

TEST_F(GbkTextRules, EqualsIgnoresAsciiCaseOnly) {
  for (const std::string& probe : probes) {
    const std::string value = GbkLowerAscii(texts[probe.size() % texts.size()]);
    for (const std::string& v : {probe, value}) {
      const auto expected = std::count_if(texts.begin(), texts.end(),
                                          [&](const std::string& t) { return GbkCompareTextIgnoreAsciiCase(t, v) == 0; });
      EXPECT_EQ(CountWhere("T = :v", v), expected) << GbkToUtf8(v);
    }
  }
}

TEST_F(GbkTextRules, OrderByFollowsTheComparison) {
  auto query = Query("SELECT T FROM R ORDER BY T");
  query->Open();
  std::vector<std::string> ordered;
  for (; !query->Eof(); query->Next()) ordered.push_back(query->Fields(0)->AsString());
  ASSERT_EQ(ordered.size(), texts.size());
  for (size_t i = 1; i < ordered.size(); ++i)
    EXPECT_LE(GbkCompareTextIgnoreAsciiCase(ordered[i - 1], ordered[i]), 0) << i;
  std::vector<std::string> sortedTexts = texts, sortedOrdered = ordered;
  std::sort(sortedTexts.begin(), sortedTexts.end());
  std::sort(sortedOrdered.begin(), sortedOrdered.end());
  EXPECT_EQ(sortedOrdered, sortedTexts);
}

// The collation's shortcuts (texts without lower-case letters, texts without GBK
// characters) come to what the rule itself gives.
TEST_F(GbkTextRules, TheCollationComparesAsTheRule) {
  std::vector<std::string> all = texts;
  all.insert(all.end(), probes.begin(), probes.end());
  for (const char* ascii : {"", "a", "A", "ab", "AB", "abc", "a_", "A[", "A`", "z{", "Z~", "b0", "B9"}) all.push_back(ascii);
  const auto sign = [](int n) { return n < 0 ? -1 : n > 0 ? 1 : 0; };
  for (const std::string& a : all)
    for (const std::string& b : all)
      ASSERT_EQ(sign(CompareJetText(a, b)), sign(GbkCompareTextIgnoreAsciiCase(a, b))) << GbkToUtf8(a) << " / " << GbkToUtf8(b);
}

TEST_F(GbkTextRules, LikeMatchesCharactersWithoutAsciiCase) {
  std::mt19937 random(7);
  for (const std::string& probe : probes) {
    // Patterns from pieces of stored texts with wildcards put in between characters.
    std::string pattern;
    for (const std::string& unit : Units(texts[random() % texts.size()])) {
      const int choice = static_cast<int>(random() % 5);
      if (choice == 0) pattern += "%";
      if (choice == 1) pattern += "_";
      else pattern += (random() % 2 ? GbkLowerAscii(unit) : unit);
    }
    for (const std::string& p : {pattern, probe + "%", "%" + probe}) {
      const auto expected = std::count_if(texts.begin(), texts.end(), [&](const std::string& t) { return ModelLike(p, t); });
      EXPECT_EQ(CountWhere("T Like :p", p), expected) << GbkToUtf8(p);
    }
  }
}

}  // namespace
}  // namespace platform::access::testing
