/*
 * Runs the hand-over against a child process that plays the statistics window and a shell script
 * that plays its launcher. The window reports a close request as 'c' and acts on the test's reply,
 * while its exit status tells how it ended. The script leaves a marker file, which shows whether
 * AtEnd started it.
 */
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "platform/system/CloseRequest.h"
#include "platform/files/WinPath.h"
#include "tools/common/tests/StatisticsWindow.h"
#include "platform/tests/RuntimeFolderFixture.h"
#include "tools/common/CWindowOperator.h"

using namespace tools;
using tools::testing::StatisticsWindow;

namespace {

class HandoverTest : public platform::RuntimeFolderFixture {
 protected:
  void SetUp() override {
    RuntimeFolderFixture::SetUp();
    // A stand-in launcher that leaves a marker beside itself.
    folder_.WriteText("WinZUR", "#!/bin/sh\ntouch \"$(dirname \"$0\")/started\"\n");
    ::chmod(folder_.Linux("WinZUR").c_str(), 0755);
  }
  bool LauncherStarted() const {
    // The launcher runs as its own process, so its marker may come late: up to 500 looks 10 ms
    // apart, about 5 seconds.
    for (int i = 0; i < 500; ++i) {
      if (std::filesystem::exists(folder_.Linux("started"))) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  std::string ExeDir() const { return platform::IncludeTrailingBackslash(folder_.Win("")); }
  platform::TempTestFolder folder_;
};

TEST_F(HandoverTest, SwitchDecidesWhetherTheStatisticsProgramIsClosedAndRestarted) {
  struct Case {
    std::vector<std::string> arguments;
    bool handsOver;  // closes the statistics program and starts the launcher
  };
  const Case cases[] = {
      {{}, true},
      {{"DontCloseZUR"}, false},
      {{"dontclosezur"}, false},
      {{"DONTCLOSEZUR"}, false},
      {{"DONTCLOSEZUR", "x"}, true},
      {{"other"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.empty() ? std::string("none") : c.arguments[0]);
    // A marker left by an earlier case would pass for a launch in this one.
    std::filesystem::remove(folder_.Linux("started"));
    StatisticsWindow window;
    ASSERT_TRUE(window.Ready());
    StatisticsProgramHandover handover(c.arguments);
    EXPECT_EQ(handover.StartedByStatisticsProgram(), !c.handsOver);
    // AtStart blocks until the window has its answer, and this thread gives that answer, so the
    // call needs a thread of its own.
    auto start = std::async(std::launch::async, [&] { handover.AtStart(); });
    if (c.handsOver) {
      ASSERT_EQ(window.Read(), 'c');  // asked to close while the tool waits
      window.Tell('q');               // its user confirms
      start.get();
      EXPECT_EQ(window.Finish(), 0);
    } else {
      start.get();
      EXPECT_EQ(window.Finish(), 5);  // never asked
    }
    handover.AtEnd(ExeDir());
    if (c.handsOver) {
      EXPECT_TRUE(LauncherStarted());
    } else {
      EXPECT_FALSE(std::filesystem::exists(folder_.Linux("started")));
    }
  }
}

TEST_F(HandoverTest, DeclinedCloseLetsBothRun) {
  StatisticsWindow window;
  ASSERT_TRUE(window.Ready());
  StatisticsProgramHandover handover({});
  auto start = std::async(std::launch::async, [&] { handover.AtStart(); });
  ASSERT_EQ(window.Read(), 'c');
  window.Tell('k');  // its user declines the exit
  start.get();
  EXPECT_TRUE(CWindowOperator::FindWindowByName("Tmain", "Zursys"));
  // After 'k' the window went back to listening, so it ends with 5, as one let go without a
  // request does.
  EXPECT_EQ(window.Finish(), 5);
}

TEST_F(HandoverTest, NoStatisticsProgramRunning) {
  StatisticsProgramHandover handover({});
  handover.AtStart();  // nothing to close, returns at once
  handover.AtEnd(ExeDir());
  EXPECT_TRUE(LauncherStarted());
}

// The window is running, so the first result comes from the two empty names and not from its
// absence. One empty name leaves the other to decide.
TEST_F(HandoverTest, FindWindowByNameWithBothNamesEmptyFindsNothing) {
  StatisticsWindow window;
  ASSERT_TRUE(window.Ready());
  EXPECT_FALSE(CWindowOperator::FindWindowByName("", ""));
  EXPECT_TRUE(CWindowOperator::FindWindowByName("Tmain", ""));
  EXPECT_TRUE(CWindowOperator::FindWindowByName("", "Zursys"));
  EXPECT_FALSE(CWindowOperator::FindWindowByName("Tmain", "Other"));
}

}  // namespace
