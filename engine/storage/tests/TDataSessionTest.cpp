/*
 * Checks a session's defaults, password list and folders, and then the start and end of the engine
 * with its default session. The working directory and the engine's state belong to the whole
 * process, so the tests that change them set their own starting point.
 */
#include "engine/storage/TDataSession.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include "engine/base/EKORVELEngineError.h"

using namespace korvel;

TEST(TDataSession, DefaultsAndProgressStep) {
  TDataSession s;
  EXPECT_EQ(s.ProgressSteps(), 20);
  EXPECT_FALSE(s.ForceBufferFlush());
  EXPECT_FALSE(s.StrictChangeDetection());
  EXPECT_EQ(s.LockRetryCount(), 15);
  EXPECT_EQ(s.LockWaitTime(), 100);
  EXPECT_EQ(s.LockProtocol(), 0);
  EXPECT_EQ(s.RecordBufferBytes, 16384);
  EXPECT_EQ(s.BlobBufferBytes, 32768);
  struct {
    uint16_t steps, percent;
  } cases[] = {{0, 100}, {3, 33}, {20, 5}, {200, 0}};
  for (auto c : cases) {
    s.SetProgressSteps(c.steps);
    EXPECT_EQ(s.ProgressPercentStep(), c.percent) << c.steps;
  }
}

TEST(TDataSession, PasswordsAreExactAndUnique) {
  TDataSession s;
  s.AddPassword("");
  EXPECT_TRUE(s.Passwords().empty());
  s.AddPassword("Secret");
  uint64_t version = s.PasswordListVersion();
  s.AddPassword("Secret");
  EXPECT_EQ(s.Passwords().size(), 1u);
  // The version stays the same when a password is already known, so it only signals real changes.
  EXPECT_EQ(s.PasswordListVersion(), version);
  EXPECT_TRUE(s.HasPassword("Secret"));
  EXPECT_FALSE(s.HasPassword("secret"));
  s.AddPassword("b");
  s.RemovePassword("Secret");
  EXPECT_EQ(s.Passwords(), std::vector<std::string>{"b"});
  s.RemoveAllPasswords();
  EXPECT_TRUE(s.Passwords().empty());
}

TEST(TDataSession, FoldersKeepWindowsFormWithTrailingBackslash) {
  char original[4096];
  // Kept so that the last line can restore the folder for later tests.
  ASSERT_NE(::getcwd(original, sizeof original), nullptr);
  ASSERT_EQ(::chdir("/tmp"), 0);
  TDataSession s;
  ASSERT_EQ(::chdir("/"), 0);
  EXPECT_EQ(s.CurrentDir(), "\\tmp\\");  // captured at creation, not now
  s.SetPrivateDir("  \\data\\priv ");
  EXPECT_EQ(s.GetPrivateDir(), "\\data\\priv\\");
  s.SetPrivateDir("");
  EXPECT_EQ(s.GetPrivateDir(), s.CurrentDir());
  ASSERT_EQ(::chdir(original), 0);
}

TEST(EngineLifecycle, DefaultSessionNeedsInitialisation) {
  // Starts from an engine that is down, whatever ran before.
  FinalizeEngine();
  try {
    DefaultSession();
    FAIL() << "no exception";
  } catch (const EKORVELEngineError& e) {
    EXPECT_EQ(e.ErrorCode, 10758);
    EXPECT_STREQ(e.what(), "KORVEL Engine Error # 10758 The database engine is not initialized");
  }
  InitializeEngine();
  TDataSession* first = DefaultSession();
  InitializeEngine();  // a second start changes nothing
  EXPECT_EQ(DefaultSession(), first);
  TDataSession other;
  SetDefaultSession(&other);
  EXPECT_EQ(DefaultSession(), &other);
  // The local session is about to go out of scope, so the engine's own one is put back before the
  // engine ends.
  SetDefaultSession(first);
  FinalizeEngine();
  EXPECT_FALSE(EngineInitialized());
  EXPECT_THROW(DefaultSession(), EKORVELEngineError);
}
