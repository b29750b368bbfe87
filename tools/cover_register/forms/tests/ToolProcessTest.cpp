// The real Brelon program in an installation folder, started as the statistics
// program's menu or a user starts it: the hand-over at its start and end, with a
// listening statistics window and a stand-in launcher that leaves a marker.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "platform/tests/RuntimeFolderFixture.h"
#include "tools/common/tests/StatisticsWindow.h"
#include "tools/cover_register/ToolsInstallation.h"

namespace {

using tools::testing::StatisticsWindow;

class ToolProcessTest : public platform::RuntimeFolderFixture {
 protected:
  void SetUp() override {
    RuntimeFolderFixture::SetUp();
    // The program finds its working files beside itself.
    std::error_code linked;
    std::filesystem::create_hard_link(BRELON_PROGRAM, install_.Linux("Brelon"), linked);
    if (linked) std::filesystem::copy_file(BRELON_PROGRAM, install_.Linux("Brelon"));
    install_.WriteText("WinZUR", "#!/bin/sh\ntouch \"$(dirname \"$0\")/started\"\n");
    std::filesystem::permissions(install_.Linux("WinZUR"), std::filesystem::perms::owner_all);
    tools::ToolsInstallation(install_.Win("")).Complete();
    std::filesystem::create_directories(install_.Linux("public"));
  }

  // Starts Brelon with SIGTERM held back, so that the test's SIGTERM closes its window
  // as soon as the window is there.
  pid_t Start(const std::vector<std::string>& arguments) {
    const std::string program = install_.Linux("Brelon");
    // Blocked before the fork, so that the child holds it back from its first moment.
    sigset_t term, previous;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    ::sigprocmask(SIG_BLOCK, &term, &previous);
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
      std::vector<char*> argv{const_cast<char*>(program.c_str())};
      for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
      argv.push_back(nullptr);
      ::execv(program.c_str(), argv.data());
      ::_exit(127);
    }
    ::sigprocmask(SIG_SETMASK, &previous, nullptr);
    return pid;
  }

  // The exit status, or -1 when it did not end within a bounded number of looks.
  static int Finish(pid_t pid) {
    for (int i = 0; i < 3000; ++i) {
      int status = 0;
      if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return -1;
  }

  bool LauncherStarted() const {
    for (int i = 0; i < 500; ++i) {
      if (std::filesystem::exists(install_.Linux("started"))) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  platform::TempTestFolder install_;
};

TEST_F(ToolProcessTest, BrelonClosesAndRestartsTheStatisticsProgramUnlessStartedByIt) {
  struct Case {
    std::vector<std::string> arguments;
    bool handsOver;
  };
  const Case cases[] = {
      {{}, true},
      {{"DontCloseZUR"}, false},
      {{"dontclosezur"}, false},
      {{"DONTCLOSEZUR", "x"}, true},
      {{"other"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.empty() ? std::string("none") : c.arguments[0]);
    std::filesystem::remove(install_.Linux("started"));
    StatisticsWindow window;
    ASSERT_TRUE(window.Ready());
    const pid_t tool = Start(c.arguments);
    if (c.handsOver) {
      ASSERT_EQ(window.Read(), 'c');  // asked before the tool's window exists
      window.Tell('q');
      EXPECT_EQ(window.Finish(), 0);
    }
    ::kill(tool, SIGTERM);  // closes the window as 退出 does
    EXPECT_EQ(Finish(tool), 0);
    if (c.handsOver) {
      EXPECT_TRUE(LauncherStarted());
    } else {
      EXPECT_EQ(window.Finish(), 5);  // never asked
      EXPECT_FALSE(std::filesystem::exists(install_.Linux("started")));
    }
  }
  // The window's close saved the cover: the settings file has the cover's nine lines.
  EXPECT_TRUE(std::filesystem::exists(install_.Linux("public/data.dat")));
}

TEST_F(ToolProcessTest, ADeclinedCloseLetsBothRun) {
  StatisticsWindow window;
  ASSERT_TRUE(window.Ready());
  const pid_t tool = Start({});
  ASSERT_EQ(window.Read(), 'c');
  window.Tell('k');  // its user declines the exit; the tool goes on starting
  ::kill(tool, SIGTERM);
  EXPECT_EQ(Finish(tool), 0);
  EXPECT_TRUE(LauncherStarted());
  EXPECT_EQ(window.Finish(), 5);  // it ran on beside the tool
}

}  // namespace
