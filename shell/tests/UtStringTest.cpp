// The shell's text routines and the password digest.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text/Gbk.h"
#include "shell/Ut_string.h"

namespace shell {
namespace {

using platform::Gbk;

TEST(UtString, MakeValidNameKeepsLettersDigitsAndGbk) {
  EXPECT_EQ(MakeValidName("PC-01"), "PC_01");
  EXPECT_EQ(MakeValidName(Gbk("办公室电脑")), Gbk("办公室电脑"));
  EXPECT_EQ(MakeValidName("my pc"), "my_pc");
  // The length argument carries the zero byte into the string; a plain literal would already end
  // at "AB" and the case would prove nothing. The name has to stop at that byte.
  EXPECT_EQ(MakeValidName(std::string("AB\0CD", 5)), "AB");
}

// The digest writes every byte b of password plus salt as b ^ (b >> 2), then all of them again as
// b ^ (b >> 4). For "a" and "1", 0x61 ^ 0x18 = 'y' and 0x31 ^ 0x0C = '=', then 0x61 ^ 0x06 = 'g'
// and 0x31 ^ 0x03 = '2'.
TEST(UtString, DigestWorkedByHand) {
  struct Case {
    std::string password, salt, digest;
  };
  const Case cases[] = {
      // '7' 0x37 -> 0x37^0x0D = ':' and 0x37^0x03 = '4', and so on for "708395".
      {"", "708395", ":<6?7843;0:6"},
      {"a", "1", "y=g2"},
      {"", "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(DigestPassword(c.password, c.salt), c.digest) << c.password << c.salt;
}

TEST(UtString, DigestTakesAnyLengthAndHasNoZeroByte) {
  std::string password;
  // Runs through the byte values 1 to 255 and starts again, so no input byte is zero.
  for (int i = 0; i < 1000; ++i) password += static_cast<char>(1 + i % 255);
  const std::string digest = DigestPassword(password, "708395");
  ASSERT_EQ(digest.size(), 2 * (password.size() + 6));
  EXPECT_EQ(digest.find('\0'), std::string::npos);
  // Each half keeps the highest set bit of its byte, so the digest can be undone.
  for (size_t i = 0; i < password.size(); ++i) {
    // Unsigned, because a negative char from 0x80 up would shift sign bits into the expected
    // value.
    const auto b = static_cast<unsigned char>(password[i]);
    EXPECT_EQ(static_cast<unsigned char>(digest[i]), b ^ (b >> 2));
  }
}

TEST(UtString, SplitStringKeepsEmptyParts) {
  struct Case {
    std::string text;
    std::vector<std::string> parts;
  };
  const Case cases[] = {
      {"a,,b", {"a", "", "b"}},
      {"", {""}},
      {"a,", {"a", ""}},
      {" a , b", {" a ", " b"}},
  };
  // Starts filled and is reused by every case, so a SplitString that appended instead of replacing
  // would fail.
  std::vector<std::string> list = {"left over"};
  for (const Case& c : cases) {
    SplitString(c.text, ",", list);
    EXPECT_EQ(list, c.parts) << c.text;
  }
  SplitString("x--y--", "--", list);
  EXPECT_EQ(list, (std::vector<std::string>{"x", "y", ""}));
}

TEST(UtString, DistinctListKeepsFirstUntrimmedEntry) {
  // Entries are compared trimmed but written as first met: "A01 " repeats "A01", while " A05"
  // keeps its blank.
  EXPECT_EQ(DistinctList("A01, A05,A01 ,A05"), "A01, A05");
  // The empty part counts as an entry too: its first occurrence stays, the two later ones go.
  EXPECT_EQ(DistinctList("a,,b,,"), "a,,b");
  EXPECT_EQ(DistinctList("A01"), "A01");
  EXPECT_EQ(DistinctList("a01,A01"), "a01,A01");
}

TEST(UtString, GbkCharacterCount) {
  EXPECT_EQ(GbkCharacterCount(Gbk("'离休'")), 4);
  EXPECT_EQ(GbkCharacterCount("'1950'"), 6);
  EXPECT_EQ(GbkCharacterCount(""), 0);
}

}  // namespace
}  // namespace shell
