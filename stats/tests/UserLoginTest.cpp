/*
 * Checks the two steps of a login: building the filter that finds a user by name, and comparing
 * the typed password with the stored one, which may be a hash or clear text.
 */
#include "stats/UserLogin.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/system/PasswordHash.h"
#include "platform/text/Gbk.h"

using namespace stats;
using platform::Gbk;

namespace {

TEST(UserLoginTest, FilterFindsTheNameInUpperOrLowerCaseWithQuotesDoubled) {
  EXPECT_EQ(UserNameFilter("Ccc"), Gbk("(用户名=\"CCC\") or (用户名=\"ccc\")"));
  EXPECT_EQ(UserNameFilter("a\"b"), Gbk("(用户名=\"A\"\"B\") or (用户名=\"a\"\"b\")"));
  // The two typed quotes become four behind the opening one, so ) OR (1=1 stays part of the quoted
  // name and does not become a condition.
  EXPECT_EQ(UserNameFilter("\"\") or (1=1"),
            Gbk("(用户名=\"\"\"\"\") OR (1=1\") or (用户名=\"\"\"\"\") or (1=1\")"));
  // A GBK character whose trail byte is an ASCII letter is left whole.
  EXPECT_EQ(UserNameFilter("\x81\x41"), Gbk("(用户名=\"") + "\x81\x41" + Gbk("\") or (用户名=\"") + "\x81\x41\")");
}

TEST(UserLoginTest, PasswordsCompareWithoutCase) {
  const std::string hash = StoredPassword("Abc");
  EXPECT_TRUE(platform::IsPasswordHash(hash));
  struct Case {
    std::string stored, typed;
    PasswordCheck check;
  };
  // A stored text that is no hash is compared as clear text, also without case, and an empty one
  // matches only an empty entry.
  const Case cases[] = {
      {hash, "abc", PasswordCheck::Matches},
      {hash, "ABC", PasswordCheck::Matches},
      {hash, "abd", PasswordCheck::Wrong},
      {hash, "", PasswordCheck::Wrong},
      {"846", "846", PasswordCheck::MatchesClearText},
      {"xY", "XY", PasswordCheck::MatchesClearText},
      {"846", "847", PasswordCheck::Wrong},
      {"", "", PasswordCheck::MatchesClearText},
      {"", "x", PasswordCheck::Wrong},
  };
  for (const Case& c : cases) EXPECT_EQ(CheckPassword(c.stored, c.typed), c.check) << c.stored << " / " << c.typed;
}

}  // namespace
