/*
 * Checks that a password's hash accepts that password and refuses others, that stored clear texts
 * are not taken for hashes, and that ignoring case is left to the caller.
 */
#include "platform/system/PasswordHash.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/text/Gbk.h"

using namespace platform;

namespace {

TEST(PasswordHashTest, HashVerifiesOnlyItsOwnPassword) {
  const std::string password = Gbk("口令846");
  const std::string hash = HashPassword(password);
  EXPECT_TRUE(IsPasswordHash(hash));
  EXPECT_LT(hash.size(), 128u);
  EXPECT_EQ(hash.find(password), std::string::npos);
  EXPECT_TRUE(VerifyPassword(hash, password));
  EXPECT_FALSE(VerifyPassword(hash, Gbk("口令847")));
  EXPECT_FALSE(VerifyPassword(hash, ""));
  // A random salt: the same password never gives the same text twice.
  EXPECT_NE(HashPassword(password), hash);
}

TEST(PasswordHashTest, ClearTextsAreNotHashes) {
  // Two of these begin like a hash, one cut short and one far too long, so the prefix alone must
  // not be enough.
  for (const std::string& stored : {std::string("846"), std::string(), std::string("$argon2i"),
                                   std::string("$argon2id$") + std::string(200, 'x')}) {
    SCOPED_TRACE(stored);
    EXPECT_FALSE(IsPasswordHash(stored));
    EXPECT_FALSE(VerifyPassword(stored, stored));
  }
}

// Both sides have to be upper-cased: the hash is of "ABC", so the raw "aBC" fails.
TEST(PasswordHashTest, UpperCasingBeforehandMakesTheCheckCaseBlind) {
  const std::string hash = HashPassword(GbkUpperAscii("Abc"));
  EXPECT_TRUE(VerifyPassword(hash, GbkUpperAscii("aBC")));
  EXPECT_FALSE(VerifyPassword(hash, "aBC"));
}

}  // namespace
