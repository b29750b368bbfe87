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
#include "tools/common/tests/StatisticsWindow.h"
#include "tools/cover_register/ToolsInstallation.h"

namespace {

using tools::testing::StatisticsWindow;

class DuvexProcessTest : public platform::RuntimeFolderFixture {
 protected:
  void SetUp() override {
    RuntimeFolderFixture::SetUp();
    std::error_code linked;
    std::filesystem::create_hard_link(DUVEX_PROGRAM, install_.Linux("Duvex"), linked);
    if (linked) std::filesystem::copy_file(DUVEX_PROGRAM, install_.Linux("Duvex"));
    // The stand-in launcher of the statistics program leaves a marker.
    install_.WriteText("WinZUR", "#!/bin/sh\ntouch \"$(dirname \"$0\")/started\"\n");
    std::filesystem::permissions(install_.Linux("WinZUR"), std::filesystem::perms::owner_all);
    tools::ToolsInstallation(install_.Win("")).Complete();
    std::filesystem::create_directories(install_.Linux("public"));
  }

  // Starts Duvex with SIGTERM held back until its window is there.
  pid_t Start(const std::vector<std::string>& arguments) {
    const std::string program = install_.Linux("Duvex");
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
