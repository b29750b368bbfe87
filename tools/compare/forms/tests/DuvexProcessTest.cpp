// The real Duvex program in an installation folder, started as the statistics
// program's menu or a user starts it: the statistics program is asked to close before
// Duvex's application exists and its launcher starts after Duvex ended, unless the one
// argument "DontCloseZUR" (any case) says the statistics program started it.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "platform/tests/RuntimeFolderFixture.h"
#include "tools/common/tests/InstalledToolFixture.h"
#include "tools/common/tests/StatisticsWindow.h"
#include "tools/cover_register/ToolsInstallation.h"

namespace {

using tools::testing::StatisticsWindow;

class DuvexProcessTest : public tools::testing::InstalledToolFixture {
 protected:
  void SetUp() override {
    InstalledToolFixture::SetUp();
    Install("Duvex", DUVEX_PROGRAM);
  }
};

TEST_F(DuvexProcessTest, ClosesAndRestartsTheStatisticsProgramUnlessStartedByIt) {
  const struct {
    std::vector<std::string> arguments;
    bool handsOver;
  } cases[] = {
      {{}, true}, {{"DontCloseZUR"}, false}, {{"dontclosezur"}, false}, {{"DontCloseZUR", "x"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.empty() ? std::string("none") : c.arguments[0]);
    std::filesystem::remove(install_.Linux("started"));
    StatisticsWindow window;
    ASSERT_TRUE(window.Ready());
    const pid_t tool = Start(c.arguments);
    if (c.handsOver) {
      ASSERT_EQ(window.Read(), 'c');  // asked before Duvex's application exists
      window.Tell('q');
      EXPECT_EQ(window.Finish(), 0);
    }
    ::kill(tool, SIGTERM);  // ends the program at the year manager
    EXPECT_EQ(Finish(tool), 0);
    if (c.handsOver) {
      EXPECT_TRUE(LauncherStarted());
    } else {
      EXPECT_EQ(window.Finish(), 5);  // never asked
      EXPECT_FALSE(std::filesystem::exists(install_.Linux("started")));
    }
  }
}

}  // namespace
