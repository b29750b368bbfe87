#include "platform/system/InstanceLock.h"

#include <sys/stat.h>

#include <memory>
#include <string>
#include <system_error>

#include <gtest/gtest.h>

#include "platform/system/RuntimeFolder.h"
#include "platform/tests/ChildProcess.h"
#include "platform/tests/LingeringProgram.h"
#include "platform/tests/RuntimeFolderFixture.h"

using namespace platform;

namespace {

class InstanceLockTest : public RuntimeFolderFixture {};

// A child that holds the lock of `path` until it is let go or killed.
std::unique_ptr<ChildProcess> Holder(const std::string& path) {
  return std::make_unique<ChildProcess>([path] {
    static InstanceLock* lock = new InstanceLock(path);  // held until the child ends
    return lock->Held();
  });
}

TEST_F(InstanceLockTest, SecondInstanceOfOnePathIsRefusedUntilTheFirstEnds) {
  auto first = Holder("/opt/suite/Winzur20");
  ASSERT_TRUE(first->Ready());
  EXPECT_FALSE(InstanceLock("/opt/suite/Winzur20").Held());
  ChildProcess second([] { return InstanceLock("/opt/suite/Winzur20").Held(); });
  EXPECT_FALSE(second.Ready());
  first->Finish();
  EXPECT_TRUE(InstanceLock("/opt/suite/Winzur20").Held());
}

TEST_F(InstanceLockTest, KilledHolderBlocksNothing) {
  auto holder = Holder("/opt/suite/Winzur20");
  ASSERT_TRUE(holder->Ready());
  holder->Kill();
  InstanceLock again("/opt/suite/Winzur20");
  EXPECT_TRUE(again.Held());
}

// Paths that a name built by dropping separators, or by an escape that is not
// reversible, would give one lock: each pair must get two locks.
TEST_F(InstanceLockTest, DistinctPathsNeverShareALock) {
  const std::string longFolder(300, 'x');
  const std::pair<std::string, std::string> cases[] = {
      {"/opt/suite/Winzur20", "/opt/copy/Winzur20"},  // a copy in another folder
      {"/a/bc", "/ab/c"},
      {"/a%2Fb", "/a/b"},
      {"/a%252F", "/a%2F"},
      {"/" + longFolder + "/w", "/" + longFolder + "w"},
      {"/" + std::string(199, 'y') + "/w", "/" + std::string(199, 'y') + "+/w"},
  };
  for (const auto& [held, other] : cases) {
    auto holder = Holder(held);
    ASSERT_TRUE(holder->Ready()) << held;
    EXPECT_TRUE(InstanceLock(other).Held()) << held << " vs " << other;
    EXPECT_FALSE(InstanceLock(held).Held()) << held;
  }
}

TEST_F(InstanceLockTest, LockFileNamesAreEscapedAndSplitWhenLong) {
  EXPECT_EQ(InstanceLock::LockFileName("/opt/a%b/W"), "%2Fopt%2Fa%25b%2FW");
  std::string name = InstanceLock::LockFileName("/" + std::string(450, 'z'));
  EXPECT_EQ(name, "%2F" + std::string(197, 'z') + "+/" + std::string(200, 'z') + "+/" +
                      std::string(53, 'z'));
}

// A holder that started another program and was then killed: the program it
// started must not keep the lock (the descriptor is not inherited).
TEST_F(InstanceLockTest, ProgramsStartedByTheHolderDoNotKeepItsLock) {
  LingeringProgram started;
  ChildProcess holder([&] {
    static InstanceLock* lock = new InstanceLock("/opt/suite/Winzur20");
    return lock->Held() && started.Start();
  });
  ASSERT_TRUE(holder.Ready());
  holder.Kill();
  EXPECT_TRUE(InstanceLock("/opt/suite/Winzur20").Held());
}

TEST_F(InstanceLockTest, RefusesARuntimeFolderOpenToOthers) {
  std::string folder = RuntimeFolder();
  ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
  EXPECT_THROW(InstanceLock("/opt/suite/Winzur20"), std::system_error);
  ASSERT_EQ(::chmod(folder.c_str(), 0700), 0);
  EXPECT_TRUE(InstanceLock("/opt/suite/Winzur20").Held());
}

TEST(InstanceLockPath, ExecutablePathIsThisProgram) {
  std::string path = InstanceLock::ExecutablePath();
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path.front(), '/');
  EXPECT_NE(path.find("platform_tests"), std::string::npos);
}

}  // namespace
